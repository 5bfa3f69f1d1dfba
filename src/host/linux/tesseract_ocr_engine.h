#pragma once

#include "host/ocr_reply_builder.h"
#include "ink_box_fitter.h"
#include "ocr_page_frame.h"
#include "page_bands.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tesseract {
class TessBaseAPI;
}

namespace quendral {

// One Tesseract instance (LSTM engine, automatic page segmentation) and, when its data is
// installed, one for orientation and script detection, loaded when a page first needs it. Not thread-safe: one job at a time.
// Initialising takes a while, so an engine is kept and reused for many jobs.
//
// A page is read upright whichever way it lies in its image. It is read as it stands first;
// only when it does not read well does orientation detection name the likely turn, and when the
// page does not read well that way either the other turns are read too and the best reading is
// kept (see readsBetter). Small type is read enlarged (see LetterHeight), and lines of small
// letters the page's read left out are read again on their own (see readUnreadInk). Boxes are always in
// the image's own pixels.
//
// Given a PartRunner, a page is cut into bands of whole lines (PageBands) that engines of their
// own read side by side, when cores are free; the words are those of the page read whole. Small
// type read enlarged is read whole.
class TesseractOcrEngine {
public:
    // Runs the parts of a page on other engines beside the calling one.
    class PartRunner {
    public:
        virtual ~PartRunner() = default;
        // Into how many parts a page may be cut now: 1 when no core would read them.
        virtual int parts() = 0;
        // Runs part(engine, i) for every i below `count`, the caller's engine taking parts too, and
        // returns when all have run; rethrows the first part's failure.
        virtual void run(TesseractOcrEngine &caller, int count,
                         const std::function<void(TesseractOcrEngine &, int)> &part) = 0;
        // A page has been cut into parts that `helpers` engines beside the caller's will read
        // soon: they may be loaded ahead. Called from any thread.
        virtual void prepare(int helpers) { (void)helpers; }
    };

    TesseractOcrEngine();
    ~TesseractOcrEngine();
    TesseractOcrEngine(const TesseractOcrEngine &) = delete;
    TesseractOcrEngine &operator=(const TesseractOcrEngine &) = delete;

    // Loads the first of the languages whose data is installed, else "eng". False when
    // neither loads.
    bool init(const QStringList &languages);
    const QString &language() const { return m_language; }
    // Called between the words it recognises, on the reading thread: a pause there holds the
    // reading back (see WindowActivity).
    void setBetweenWords(std::function<void()> hook) { m_betweenWords = std::move(hook); }

    struct Reading {
        // Each with its non-empty words (text joined by one space), every word boxed around
        // its own ink in the image's pixels.
        QList<RecognisedLine> lines;
        // Degrees clockwise by which the page's text is turned in the image: 0, 90, 180, 270.
        int orientation = 0;
        // False when no turn of the page read well: its text may be turned and unread.
        bool orientationKnown = false;
        // Orientation detection ran and named a turn: the page did not read well upright.
        bool orientationGuessed = false;
        // How many times its own size the image was read at: above 1 for small type.
        double enlargement = 1;
    };
    // Throws std::runtime_error when Tesseract fails. `parts`, when given, reads the page in
    // parts side by side.
    Reading read(const QImage &image, PartRunner *parts = nullptr);
    QList<RecognisedLine> recognise(const QImage &image) { return read(image).lines; }

    // What Tesseract itself reports, before the boxes are fitted: the pixels it read (the
    // page in its frame), its lines and, word for word, its boxes and baselines, all in the
    // frame's pixels.
    struct Layout {
        QImage pixels;
        // Of the image read, enlarged when its type is small: `pixels` and the boxes below are
        // in the enlarged image's frame.
        OcrPageFrame frame;
        // The page image's own size, which fitToInk brings the boxes back to.
        QSize imageSize;
        QList<RecognisedLine> lines;
        QList<QList<InkWord>> words;
        // Letters and digits read, each weighted by its word's confidence (0 to 1).
        double score = 0;
        // Of all letters and digits read, the share in words read with confidence.
        double confidentShare = 0;
        // Of them, the share in blocks whose text Tesseract found turned or written top to bottom.
        double sidewaysShare = 0;
        bool orientationKnown = false;
        bool orientationGuessed = false;
        // The boxes of what looks like letters on `pixels` (LetterHeight::lettersOf), when they
        // were found on the very same pixels before the read.
        std::optional<std::vector<QRect>> letters;
    };
    Layout recogniseLayout(const QImage &image);
    // Off: every image is read at its own pixels (for measuring what enlarging costs and gives).
    static std::atomic<bool> enlargeSmallText;
    // Off: lines of small letters no word accounts for are not read a second time (for measuring
    // what that costs and gives).
    static std::atomic<bool> rereadUnreadInk;
    // Reads the regions of small letters that no word of the layout accounts for (UnreadInk) on
    // their own, enlarged to the height Tesseract reads best; their words that overlap none of
    // the layout's join it, line by line, in reading order. Only on a page that read well at a
    // known turn.
    void readUnreadInk(Layout &layout);
    // The layout's lines with every word's box fitted to its ink, in the page image's pixels.
    static QList<RecognisedLine> fitToInk(const Layout &layout);

    // The steps of recogniseLayout, for measuring them. The quarter turns clockwise that make
    // the padded page (OcrPageFrame::pad, no margin) upright, by orientation detection; none when it has
    // no data or finds no answer.
    std::optional<int> detectOrientation(const QImage &padded);
    // `bands`, when given, are those PageBands::cut made of the frame's pixels.
    Layout recogniseInFrame(const QImage &padded, const OcrPageFrame &frame,
                            const std::optional<QList<PageBands::Band>> &bands = std::nullopt);
    // Enough text read with confidence to take the turn it was read at as the page's.
    static bool readsWell(const Layout &layout);
    // Which of two readings of a page at different turns to keep.
    static bool readsBetter(const Layout &candidate, const Layout &kept);
    // What a reading read, less what it read in blocks found sideways.
    static double uprightness(const Layout &layout);

    // Tesseract's names for the user's profile languages, most wanted first.
    static QStringList profileLanguages();
    // "de-DE" -> "deu", "zh-Hant-TW" -> "chi_tra"; empty when the locale names no language.
    static QString tesseractLanguage(const QString &localeName);

    // Decodes an image file with its EXIF orientation applied, a JPEG page without one straight
    // into 8-bit grey or RGB (see readJpegPage); throws std::runtime_error with the reader's
    // message.
    static QImage readImage(const QString &path);

private:
    // What one band of a page reads, its boxes in the page's pixels.
    struct BandReading {
        QList<RecognisedLine> lines;
        QList<QList<InkWord>> words;
        double characters = 0; // letters and digits
        double confident = 0;  // of them, in words read with confidence
        double sideways = 0;   // of them, in blocks turned or written top to bottom
        double score = 0;
    };
    BandReading readBand(const QImage &pixels, QPoint offset);
    // The flattened page padded, and the bands of it upright when it is cut.
    struct Upright {
        QImage padded;
        int margin = 0;
        std::optional<QList<PageBands::Band>> bands;
    };
    // The page at the turns that read it best (see recogniseLayout), from its flattened pixels.
    Layout recogniseTurns(const QImage &flat, std::optional<Upright> cut = std::nullopt);
    // A box in the pixels read as a box in the page image's own.
    static QRect backToImage(const Layout &layout, const QRect &inReadPixels);

    std::unique_ptr<tesseract::TessBaseAPI> m_api;
    bool loadOrientationData();

    std::unique_ptr<tesseract::TessBaseAPI> m_osd;
    bool m_osdTried = false;
    QString m_language;
    PartRunner *m_parts = nullptr; // during read()
    std::function<void()> m_betweenWords;
};

} // namespace quendral
