#pragma once

#include "services/ocr/ocr_result.h"
#include "services/ocr/vision_ocr_channel.h"
#include "base/temp_folder.h"

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QList>

#include <memory>
#include <optional>

namespace quendral {

// What the stamp pass gives for one page: lines and words in page-image pixels. Every word's
// lineIndex names an entry of these lines.
struct StampElements {
    QList<OcrElement> lines;
    QList<OcrElement> words;
};

// Reads coloured ink (stamps) a second time on its own: finds the coloured-ink regions of a
// page, cuts each out as black ink on white at twice the size, has the host recognise each
// crop through the vision OCR channel and maps the words back onto the page. The pixel work
// runs in a background worker on a copy of the pixels. Keeps no state: concurrent passes are
// fine. The pass never fails: any failure gives the empty result and a log line.
class StampOcrService {
public:
    // RGBA pixels, 4 bytes per pixel (red, green, blue, alpha), rows without gaps.
    struct ScanInput {
        QByteArray rgba;
        int width = 0;
        int height = 0;
    };
    // Page pixels; min inclusive, max exclusive.
    struct InkRegion {
        int minX = 0;
        int minY = 0;
        int maxX = 0;
        int maxY = 0;
        qint64 pixelCount = 0;
        int width() const { return maxX - minX; }
        int height() const { return maxY - minY; }
        friend bool operator==(const InkRegion &, const InkRegion &) = default;
    };
    struct StampCrop {
        QByteArray rgba;
        int width = 0;
        int height = 0;
        double originX = 0; // page position of the crop's top-left corner before scaling
        double originY = 0;
    };

    static constexpr int inkSpread = 60;
    static constexpr int inkDarkness = 235;
    static constexpr int runSlack = 20;
    static constexpr int rowGap = 8;
    static constexpr qint64 minimumInk = 1500;
    static constexpr int minimumWidth = 120;
    static constexpr int minimumHeight = 30;
    static constexpr int cropMargin = 40;
    static constexpr int cropScale = 2;

    // On the application module's messenger, crops in the process's temporary folder.
    StampOcrService();
    // Crops are written to tempFolder (the owner's) and removed once recognised.
    explicit StampOcrService(VisionOcrChannel channel, TempFolder tempFolder = TempFolder::instance());

    QCoro::Task<StampElements> detectStamps(QString imagePath) const;
    // The same on pixels already decoded from that file (a null image: the file is read).
    QCoro::Task<StampElements> detectStamps(QString imagePath, QImage decoded) const;

    // The page rectangle of a box of a crop whose text was recognised level after turning the
    // crop by `angle` (radians): the box keeps its size (divided by the scale) and is centred on
    // the page point of its centre. Unrotated boxes, so a black-out is turned only once.
    static PageRect mapCropRectToPage(const PageRect &rect, double cropHeight, double cropWidth, double originX,
                                      double originY, double scale, double angle);

    // Encodes the pixels as PNG into the file at path (created or replaced) off the UI thread.
    static QCoro::Task<> _saveRgbaAsPng(QByteArray rgba, int width, int height, QString path);

    // The background worker's steps.
    static bool isInk(uchar red, uchar green, uchar blue);
    static QList<StampCrop> _findAndCropStamps(const ScanInput &input);
    static QList<InkRegion> _findColoredRegions(const QByteArray &rgba, int width, int height);
    static std::optional<StampCrop> _buildInkCrop(const QByteArray &rgba, int width, int height,
                                                  const InkRegion &region);

    VisionOcrChannel visionChannel;
    TempFolder tempFolder = TempFolder::instance();
};

} // namespace quendral
