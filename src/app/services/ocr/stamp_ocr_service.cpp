/*
 * Finds the coloured ink on a page, redraws each patch of it as black on white at cropScale, has
 * the vision channel read that picture and maps the words and lines back to page pixels.
 * detectStamps drives the pass: the page scan and each PNG encoding run on the worker pool, while
 * the crops are read one after another. Within the scan, a cheap ink count decides whether the
 * costlier region search runs. The same isInk test serves the count, the search and the redrawing,
 * so a change to it moves all three. A std::exception anywhere in the pass ends it with an empty
 * result, not with the elements gathered so far.
 */
#include "stamp_ocr_service.h"

#include "services/log_categories.h"
#include "services/page_image_reader.h"
#include "base/temp_folder.h"
#include "services/worker_pool.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QtConcurrent>

#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <vector>

namespace quendral {

namespace {

// What a scan hands back from the worker thread. Failures travel as text in error, and
// detectStamps looks at error before it uses the crops.
struct ScanOutcome {
    QList<StampOcrService::StampCrop> crops;
    // The converted page had no bytes to search. This ends the pass as empty, not as an error.
    bool noPixels = false;
    qint64 workerMs = 0;
    QString error;
};

// Judges by pixel format, and for indexed images by the colour table, without visiting pixels. An
// RGB image holding nothing but greys gives false here and is left to hasInkPixels.
bool isGrey(const QImage &image)
{
    switch (image.format()) {
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        return true;
    default:
        return image.format() == QImage::Format_Indexed8 && image.isGrayscale();
    }
}

// Whether the page has at least `enough` ink pixels, read in its own pixel format where that
// is a 32-bit RGB one (what Qt's JPEG reader gives) or 8-bit RGB (what the host's OCR decodes);
// unknown (nullopt) for other formats. A page with fewer has no region big enough to keep, and
// is spared the conversion and the search.
std::optional<bool> hasInkPixels(const QImage &image, qint64 enough)
{
    // RGB888 has three bytes a pixel in the order red, green, blue. The 32-bit formats are read as
    // whole QRgb values, so the byte order of the machine does not matter.
    const bool packed = image.format() == QImage::Format_RGB888;
    if (!packed && image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        return std::nullopt;
    qint64 found = 0;
    for (int y = 0; y < image.height(); ++y) {
        const uchar *line = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            bool ink = false;
            if (packed) {
                const uchar *p = line + size_t(x) * 3;
                ink = StampOcrService::isInk(p[0], p[1], p[2]);
            } else {
                const QRgb p = reinterpret_cast<const QRgb *>(line)[x];
                ink = StampOcrService::isInk(uchar(qRed(p)), uchar(qGreen(p)), uchar(qBlue(p)));
            }
            // Stops at the pixel that reaches the count, so a page with much ink costs a part of
            // the scan. Only a page with too little is read to its end.
            if (ink && ++found >= enough)
                return true;
        }
    }
    return false;
}

// The page's pixels as the worker's input, without copying them: converted in place when the
// image is ours alone.
StampOcrService::ScanInput scanInputOf(QImage &image)
{
    // RGBA8888 puts red, green, blue and alpha in that byte order on every platform, which is what
    // the region search and the cropping index by hand.
    image.convertTo(QImage::Format_RGBA8888);
    // The input's rgba borrows the image's memory: the image has to stay alive and unchanged for
    // as long as the input is in use.
    StampOcrService::ScanInput input;
    input.width = image.width();
    input.height = image.height();
    // Four bytes a pixel leave no gap at the end of a row.
    input.rgba = QByteArray::fromRawData(reinterpret_cast<const char *>(image.constBits()),
                                         qsizetype(input.width) * 4 * input.height);
    return input;
}

// Runs on a worker thread and turns every exception into outcome.error, so the awaiting coroutine
// gets a plain value. A null image means the page is decoded from imagePath here.
ScanOutcome scanPage(const QString &imagePath, QImage image)
{
    ScanOutcome outcome;
    try {
        if (image.isNull()) {
            PageImageRead read = readPageImage(imagePath);
            if (!read.ok())
                throw std::runtime_error(read.error.toStdString());
            image = std::move(read.image);
        }
        // Started after the file is decoded, so workerMs covers the ink count, the conversion and
        // the search, not the reading.
        QElapsedTimer worker;
        worker.start();
        // Grey pixels are never ink: a grey page has no stamp to find.
        if (!isGrey(image) && hasInkPixels(image, StampOcrService::minimumInk).value_or(true)) {
            const StampOcrService::ScanInput input = scanInputOf(image);
            if (input.rgba.isEmpty()) {
                outcome.noPixels = true;
                return outcome;
            }
            // The crops own their bytes, so they outlive the borrowed input and the page image.
            outcome.crops = StampOcrService::_findAndCropStamps(input);
        }
        outcome.workerMs = worker.elapsed();
    } catch (const std::exception &e) {
        outcome.error = QString::fromUtf8(e.what());
    } catch (...) {
        outcome.error = QStringLiteral("Unknown failure of the stamp scan.");
    }
    return outcome;
}

// Returns an empty string on success and the error text otherwise. The size must match exactly,
// since QImage reads the buffer by the given width and height without checking it.
QString encodePng(const QByteArray &rgba, int width, int height, const QString &path)
{
    if (width <= 0 || height <= 0 || rgba.size() != qsizetype(width) * height * 4)
        return QStringLiteral("PNG encoding failed.");
    QByteArray png;
    {
        // Wraps rgba without copying it.
        const QImage image(reinterpret_cast<const uchar *>(rgba.constData()), width, height, qsizetype(width) * 4,
                           QImage::Format_RGBA8888);
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    if (png.isEmpty())
        return QStringLiteral("PNG encoding failed.");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
    // The flush brings out a write error while it can still be reported. Left to the file's
    // destructor, it would go unseen.
    if (file.write(png) != png.size() || !file.flush())
        return QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
    return {};
}

} // namespace

StampOcrService::StampOcrService() = default;

StampOcrService::StampOcrService(VisionOcrChannel channel, TempFolder tempFolder)
    : visionChannel(std::move(channel)), tempFolder(std::move(tempFolder))
{
}

// The spread between the strongest and the weakest channel measures colour; the weakest one alone
// tells pale tints from ink. For (200, 40, 50) the spread is 160 and the low 40, to be compared
// with inkSpread and inkDarkness. Black print has a spread of 0, however dark it is.
bool StampOcrService::isInk(uchar red, uchar green, uchar blue)
{
    const int high = std::max({red, green, blue});
    const int low = std::min({red, green, blue});
    return high - low > inkSpread && low < inkDarkness;
}

// Goes through the page once, row by row, and gives each horizontal run of ink to the first region
// within reach. Boxes have exclusive right and bottom edges. Regions are never joined: two that
// grow towards each other stay two boxes. pixelCount counts ink alone, not the box's area.
QList<StampOcrService::InkRegion> StampOcrService::_findColoredRegions(const QByteArray &rgba, int width, int height)
{
    QList<InkRegion> regions;
    if (width <= 0 || height <= 0 || rgba.size() < qsizetype(width) * height * 4)
        return regions;
    const auto *pixels = reinterpret_cast<const uchar *>(rgba.constData());
    // Regions that can still take a run, in creation order. maxY only grows, so a region that
    // falls out of reach stays out: skipping it keeps the first-fit result and keeps noisy
    // colour scans from going quadratic.
    std::vector<qsizetype> reachable;
    for (int y = 0; y < height; ++y) {
        const uchar *row = pixels + qsizetype(y) * width * 4;
        // The list is pruned once a row, at its first run of ink; rows without ink skip the work.
        bool pruned = false;
        int x = 0;
        while (x < width) {
            const uchar *p = row + qsizetype(x) * 4;
            if (!isInk(p[0], p[1], p[2])) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < width) {
                const uchar *q = row + qsizetype(x) * 4;
                if (!isInk(q[0], q[1], q[2]))
                    break;
                ++x;
            }
            const int end = x;
            if (!pruned) {
                // The same vertical limit as in the match below. With maxY 10 the last ink row is
                // 9, so a run on row 10 + rowGap still joins, across rowGap blank rows.
                std::erase_if(reachable, [&](qsizetype i) { return regions[i].maxY + rowGap < y; });
                pruned = true;
            }
            bool taken = false;
            for (const qsizetype i : reachable) {
                InkRegion &region = regions[i];
                // Sideways, a gap of fewer than runSlack pixels on either side still joins.
                if (start < region.maxX + runSlack && end > region.minX - runSlack && y <= region.maxY + rowGap) {
                    region.minX = std::min(region.minX, start);
                    region.maxX = std::max(region.maxX, end);
                    // minY needs no update, since rows come from top to bottom.
                    region.maxY = std::max(region.maxY, y + 1);
                    region.pixelCount += end - start;
                    taken = true;
                    break;
                }
            }
            if (!taken) {
                regions.append(InkRegion{start, y, end, y + 1, end - start});
                // Indexes are kept rather than pointers, because appending to regions may move its
                // elements.
                reachable.push_back(regions.size() - 1);
            }
        }
    }

    QList<InkRegion> kept;
    for (const InkRegion &region : std::as_const(regions)) {
        // All three limits must hold: specks fail on the pixel count, thin coloured rules on width
        // or height.
        if (region.pixelCount >= minimumInk && region.width() >= minimumWidth && region.height() >= minimumHeight)
            kept.append(region);
    }
    return kept;
}

// Copies one region, with a margin cut off at the page's edges, into a picture of pure black ink
// on white. Gives nullopt for an empty box or a buffer shorter than the page's size calls for.
std::optional<StampOcrService::StampCrop> StampOcrService::_buildInkCrop(const QByteArray &rgba, int width, int height,
                                                                          const InkRegion &region)
{
    const int left = std::max(0, region.minX - cropMargin);
    const int top = std::max(0, region.minY - cropMargin);
    const int right = std::min(width, region.maxX + cropMargin);
    const int bottom = std::min(height, region.maxY + cropMargin);
    if (right - left <= 0 || bottom - top <= 0 || rgba.size() < qsizetype(width) * height * 4)
        return std::nullopt;

    StampCrop crop;
    crop.width = cropScale * (right - left);
    crop.height = cropScale * (bottom - top);
    // The origin is the corner after margin and clamping, not the region's own minimum.
    // mapCropRectToPage needs exactly this point to get back to the page.
    crop.originX = left;
    crop.originY = top;
    const qsizetype cropRow = qsizetype(crop.width) * 4;
    // Filling with 0xFF makes every pixel white and opaque; the loop below then clears only the
    // colour bytes, so alpha stays 255.
    crop.rgba = QByteArray(cropRow * crop.height, char(0xFF));

    const auto *pixels = reinterpret_cast<const uchar *>(rgba.constData());
    auto *out = reinterpret_cast<uchar *>(crop.rgba.data());
    for (int y = top; y < bottom; ++y) {
        const uchar *row = pixels + qsizetype(y) * width * 4;
        for (int x = left; x < right; ++x) {
            const uchar *p = row + qsizetype(x) * 4;
            // Whatever is not ink stays white, including black print that the stamp lies over.
            if (!isInk(p[0], p[1], p[2]))
                continue;
            // Each ink pixel becomes a square of cropScale by cropScale. At a scale of 3, the
            // pixel 5 right of and 2 below the corner would fill columns 15 to 17 and rows 6 to 8.
            for (int dy = 0; dy < cropScale; ++dy) {
                uchar *block = out + (qsizetype(cropScale) * (y - top) + dy) * cropRow
                               + qsizetype(cropScale) * (x - left) * 4;
                for (int dx = 0; dx < cropScale; ++dx) {
                    block[dx * 4 + 0] = 0;
                    block[dx * 4 + 1] = 0;
                    block[dx * 4 + 2] = 0;
                }
            }
        }
    }
    return crop;
}

QList<StampOcrService::StampCrop> StampOcrService::_findAndCropStamps(const ScanInput &input)
{
    QList<StampCrop> crops;
    const QList<InkRegion> regions = _findColoredRegions(input.rgba, input.width, input.height);
    for (const InkRegion &region : regions) {
        if (auto crop = _buildInkCrop(input.rgba, input.width, input.height, region))
            crops.append(std::move(*crop));
    }
    return crops;
}

// Undoes the crop's scaling and offset, and for turned text also moves the box's centre around the
// crop's centre. The returned box itself is unrotated; the caller stores the angle beside it. Note
// that cropHeight comes before cropWidth: both are doubles, so swapped arguments would compile.
PageRect StampOcrService::mapCropRectToPage(const PageRect &rect, double cropHeight, double cropWidth, double originX,
                                            double originY, double scale, double angle)
{
    if (angle == 0)
        return {rect.left / scale + originX, rect.top / scale + originY, rect.right / scale + originX,
                rect.bottom / scale + originY};
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double cx = cropWidth / 2;
    const double cy = cropHeight / 2;
    // Example: a crop 200 wide and 100 high, scale 2, origin (10, 20), a quarter turn, and a box
    // centred at (150, 50). Then dx is 50 and dy 0, the turned centre is (100, 100) in the crop,
    // and (60, 70) on the page.
    const double dx = rect.centerX() - cx;
    const double dy = rect.centerY() - cy;
    const double centreX = (dx * c - dy * s + cx) / scale + originX;
    const double centreY = (dx * s + dy * c + cy) / scale + originY;
    const double halfWidth = rect.width() / scale / 2;
    const double halfHeight = rect.height() / scale / 2;
    return {centreX - halfWidth, centreY - halfHeight, centreX + halfWidth, centreY + halfHeight};
}

// Encodes and writes on the worker pool, and turns the returned error text into an exception. The
// parameters are taken by value so that the coroutine owns them while suspended.
QCoro::Task<> StampOcrService::_saveRgbaAsPng(QByteArray rgba, int width, int height, QString path)
{
    // Held in a local: GCC 12 destroys temporaries of a co_await expression too early.
    QFuture<QString> encoding = QtConcurrent::run(
        &workerPool(), [rgba = std::move(rgba), width, height, path]() { return encodePng(rgba, width, height, path); });
    const QString error = co_await encoding;
    if (!error.isEmpty())
        throw std::runtime_error(error.toStdString());
}

// The null image makes the scan decode the file itself.
QCoro::Task<StampElements> StampOcrService::detectStamps(QString imagePath) const
{
    QCoro::Task<StampElements> detecting = detectStamps(std::move(imagePath), QImage());
    co_return co_await std::move(detecting);
}

QCoro::Task<StampElements> StampOcrService::detectStamps(QString imagePath, QImage decoded) const
{
    // Copied into the frame: the service may be gone before the pass ends.
    const VisionOcrChannel channel = visionChannel;
    const TempFolder temp = tempFolder;
    QElapsedTimer total;
    total.start();
    StampElements found;
    try {
        // The image is moved all the way into scanPage: another holder of its pixels would make
        // the conversion there copy the page.
        QFuture<ScanOutcome> scanning = QtConcurrent::run(
            &workerPool(), [imagePath, image = std::move(decoded)]() mutable { return scanPage(imagePath, std::move(image)); });
        ScanOutcome scan = co_await scanning;
        if (!scan.error.isEmpty())
            throw std::runtime_error(scan.error.toStdString());
        if (scan.noPixels)
            co_return StampElements{};
        qCDebug(lcOcr).noquote() << QStringLiteral("Stamp OCR: %1 crop(s) found in %2 ms.")
                                        .arg(scan.crops.size())
                                        .arg(scan.workerMs);
        if (scan.crops.isEmpty()) {
            qCDebug(lcOcr).noquote()
                << QStringLiteral("Stamp OCR: no colored-ink regions (%1 ms total).").arg(total.elapsed());
            co_return StampElements{};
        }

        for (qsizetype i = 0; i < scan.crops.size(); ++i) {
            // Unique, exclusively created names: two passes at once never share a crop file.
            const QString path = temp.createFile(QStringLiteral("quendral_stamp_"), QStringLiteral("_%1.png").arg(i));
            // Takes the crop out of the list, so its pixels are freed at the end of this round
            // instead of staying until the last crop is read.
            const StampCrop crop = std::exchange(scan.crops[i], StampCrop{});
            try {
                QElapsedTimer cropTimer;
                cropTimer.start();
                // The file has to be complete before the channel is given its path.
                co_await _saveRgbaAsPng(crop.rgba, crop.width, crop.height, path);
                const OcrResult result = co_await channel.extractText(path);
                qCDebug(lcOcr).noquote() << QStringLiteral("Stamp OCR region %1: %2 words (%3 ms).")
                                                .arg(i)
                                                .arg(result.words.size())
                                                .arg(cropTimer.elapsed());
                // From degrees to radians: 90 becomes about 1.571. Without a reported angle the
                // exact 0 selects the unrotated mapping.
                const double theta = result.textAngle ? *result.textAngle * std::numbers::pi / 180 : 0.0;
                const int k = int(found.lines.size());
                const auto toPage = [&](const PageRect &rect) {
                    return mapCropRectToPage(rect, crop.height, crop.width, crop.originX, crop.originY, cropScale,
                                             theta);
                };
                for (const OcrElement &word : result.words) {
                    // The copy keeps charStart, charEnd and confidence: they stay valid because
                    // the line's text is carried over unchanged.
                    OcrElement mapped = word;
                    mapped.rect = toPage(word.rect);
                    if (word.lineIndex)
                        mapped.lineIndex = *word.lineIndex + k;
                    mapped.angle = theta;
                    found.words.append(std::move(mapped));
                }
                for (const OcrElement &line : result.lines) {
                    OcrElement mapped;
                    mapped.text = line.text;
                    mapped.rect = toPage(line.rect);
                    mapped.angle = theta;
                    found.lines.append(std::move(mapped));
                }
            } catch (...) {
                // The crop file goes on failure too; the exception then reaches the outer handler,
                // which drops the elements found so far.
                QFile::remove(path);
                throw;
            }
            QFile::remove(path);
        }
    } catch (const std::exception &e) {
        qCDebug(lcOcr).noquote() << QStringLiteral("Stamp OCR failed (non-fatal): ") + QString::fromUtf8(e.what());
        co_return StampElements{};
    }
    qCDebug(lcOcr).noquote() << QStringLiteral("Stamp OCR: %1 word(s), %2 line(s) from stamps (%3 ms total).")
                                    .arg(found.words.size())
                                    .arg(found.lines.size())
                                    .arg(total.elapsed());
    // Line indexes here count from the first stamp line; OcrService::mergeStamps moves them past
    // the page's own lines.
    co_return found;
}

} // namespace quendral
