/*
 * Turns a page image into pixels for recognition and maps boxes found there back again. The static
 * steps run in order: flatten settles the format and makes the ink dark, pad takes that result and
 * reports the margin it added, and turn rotates the padded image. A frame built from the image's
 * size, that margin and the turns keeps no pixels, only the numbers with which toImage undoes the
 * turn first and the margin second.
 */
#include "ocr_page_frame.h"

#include "grey_histogram.h"

#include <QPainter>
#include <QTransform>

#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace quendral {

namespace {

// Opaque pixels this light, covering less than half the image, are light ink on a transparent
// ground rather than a page.
constexpr int lightInk = 160;
// Ink within this many pixels of the edge, this far from the background, touches it.
constexpr int edgeDepth = 3;
constexpr int edgeContrast = 80;

// Samples every second pixel of every second row. Of 1000 samples, 400 opaque ones with a median
// grey of 200 mean light ink; 500 opaque ones do not, as half the image already counts as a page.
bool inkIsLight(const QImage &argb)
{
    std::array<int, 256> histogram{};
    int opaque = 0;
    int sampled = 0;
    for (int y = 0; y < argb.height(); y += 2) {
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); x += 2) {
            ++sampled;
            if (qAlpha(line[x]) < 128)
                continue;
            ++opaque;
            ++histogram[size_t(qGray(line[x]))];
        }
    }
    return opaque > 0 && 2 * opaque < sampled && histogramMedian(histogram, opaque) > lightInk;
}

} // namespace

// The mask keeps the turns within 0 to 3: 5 becomes 1, and -1 becomes 3.
OcrPageFrame::OcrPageFrame(QSize imageSize, int margin, int quarterTurns)
    : m_imageSize(imageSize), m_margin(margin), m_quarterTurns(quarterTurns & 3)
{
}

QImage OcrPageFrame::turn(const QImage &padded) const
{
    return m_quarterTurns == 0 ? padded : padded.transformed(QTransform().rotate(degrees()));
}

QRect OcrPageFrame::toImage(const QRect &inFrame) const
{
    const QSize padded = m_imageSize + QSize(2 * m_margin, 2 * m_margin);
    // trueMatrix adds the shift that moves the rotated image back to (0, 0), as transformed does
    // in turn. For a 100 x 50 image, margin 25 and one turn, the frame's box at (10, 30) sized 20
    // x 5 comes from (30, 70) sized 5 x 20 in the padded image. Less the margin that is (5, 45),
    // and the cut to the image leaves 5 x 5.
    const QTransform toFrame = QImage::trueMatrix(QTransform().rotate(degrees()), padded.width(), padded.height());
    // Quarter turns map pixel edges onto pixel edges: the box is exact.
    const QRectF inPadded = toFrame.inverted().mapRect(QRectF(inFrame));
    return inPadded.translated(-m_margin, -m_margin).toAlignedRect().intersected(QRect(QPoint(0, 0), m_imageSize));
}

QImage OcrPageFrame::flatten(const QImage &image)
{
    if (image.hasAlphaChannel()) {
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        const bool light = inkIsLight(argb);
        QImage flat(image.size(), QImage::Format_RGB888);
        flat.fill(light ? Qt::black : Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, argb);
        painter.end();
        if (light)
            flat.invertPixels();
        return flat;
    }
    // The colour count is tested first, so isGrayscale runs only on images with a colour table; a
    // 32-bit image whose pixels are all grey still becomes RGB.
    const bool grey = image.format() == QImage::Format_Grayscale8 || image.format() == QImage::Format_Grayscale16
                      || (image.colorCount() > 0 && image.isGrayscale());
    return image.convertToFormat(grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
}

QImage OcrPageFrame::pad(const QImage &flat, int *added)
{
    if (added)
        *added = 0;
    // Anything but 8-bit grey is read as three bytes a pixel, so the input must come from flatten.
    const int channels = flat.format() == QImage::Format_Grayscale8 ? 1 : 3;
    const int w = flat.width();
    const int h = flat.height();
    std::array<std::array<int, 256>, 3> histograms{};
    int count = 0;
    const auto sample = [&](int x, int y) {
        const uchar *pixel = flat.constScanLine(y) + size_t(x) * size_t(channels);
        for (int c = 0; c < channels; ++c)
            ++histograms[size_t(c)][pixel[c]];
        ++count;
    };
    for (int x = 0; x < w; ++x) {
        sample(x, 0);
        sample(x, h - 1);
    }
    // The corners were counted with the top and bottom rows, so the sides leave them out.
    for (int y = 1; y + 1 < h; ++y) {
        sample(0, y);
        sample(w - 1, y);
    }
    std::array<uchar, 3> background{};
    for (int c = 0; c < channels; ++c)
        background[size_t(c)] = uchar(histogramMedian(histograms[size_t(c)], count));

    // Ink at the edge: a pixel of the outermost rows and columns far from the background.
    bool inkAtEdge = false;
    const auto farFromBackground = [&](int x, int y) {
        const uchar *pixel = flat.constScanLine(y) + size_t(x) * size_t(channels);
        for (int c = 0; c < channels; ++c)
            if (std::abs(int(pixel[c]) - int(background[size_t(c)])) > edgeContrast)
                return true;
        return false;
    };
    // Goes inwards ring by ring and stops at the first hit. The clamps keep the coordinates inside
    // images narrower or lower than edgeDepth.
    for (int i = 0; i < edgeDepth && !inkAtEdge; ++i) {
        for (int x = 0; x < w && !inkAtEdge; ++x)
            inkAtEdge = farFromBackground(x, std::min(i, h - 1)) || farFromBackground(x, std::max(0, h - 1 - i));
        for (int y = 0; y < h && !inkAtEdge; ++y)
            inkAtEdge = farFromBackground(std::min(i, w - 1), y) || farFromBackground(std::max(0, w - 1 - i), y);
    }
    if (!inkAtEdge)
        return flat;
    const int margin = edgeMargin;
    if (added)
        *added = margin;
    QImage padded(w + 2 * margin, h + 2 * margin, flat.format());
    if (padded.isNull())
        return padded;
    // One row of background, copied into the margins.
    const size_t paddedBytes = size_t(padded.width()) * size_t(channels);
    std::vector<uchar> ground(paddedBytes);
    for (size_t at = 0; at < paddedBytes; at += size_t(channels))
        std::memcpy(&ground[at], background.data(), size_t(channels));
    const size_t marginBytes = size_t(margin) * size_t(channels);
    // Only the pixels' own bytes: QImage pads its rows to four bytes, so 101 RGB pixels take 303
    // bytes of a 304-byte row.
    const size_t rowBytes = size_t(w) * size_t(channels);
    for (int y = 0; y < padded.height(); ++y) {
        uchar *line = padded.scanLine(y);
        if (y < margin || y >= margin + h) {
            std::memcpy(line, ground.data(), paddedBytes);
            continue;
        }
        std::memcpy(line, ground.data(), marginBytes);
        std::memcpy(line + marginBytes, flat.constScanLine(y - margin), rowBytes);
        std::memcpy(line + marginBytes + rowBytes, ground.data(), marginBytes);
    }
    return padded;
}

} // namespace quendral
