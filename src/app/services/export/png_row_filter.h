#pragma once

#include <QImage>
#include <QtGlobal>

namespace quendral {

// The rows of an image as PNG filters them for a Flate stream with PNG predictors: each row
// is its filter type byte and the filtered bytes. The filter is chosen per row as libpng
// chooses it: the one whose bytes, read as signed, sum to the least in magnitude.
// Format_RGB888 (3 bytes a pixel), Format_Grayscale8 or Format_Mono (1 byte a step).
class PngRowFilter {
public:
    explicit PngRowFilter(const QImage &image);

    // Bytes of one row's pixels, without the filter type byte.
    qsizetype rowBytes() const { return m_rowBytes; }
    qsizetype filteredRowBytes() const { return m_rowBytes + 1; }

    // Writes row y filtered to out, which holds filteredRowBytes().
    void filter(int y, uchar *out) const;

private:
    const QImage &m_image;
    qsizetype m_rowBytes;
    int m_step;
};

} // namespace quendral
