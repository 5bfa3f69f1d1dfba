/*
 * Filters image rows one at a time for PNG-style prediction. For each row all five filters are
 * scored in a dry run over the same byte visitor that later writes the output, so score and result
 * cannot disagree. Filters read the original pixels of the row and the one above, never filtered
 * output, so rows can be requested in any order.
 */
#include "png_row_filter.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace quendral {

namespace {

// The values serve both as the type byte written before each row and as the index into the scores.
enum FilterType : uchar { none = 0, sub = 1, up = 2, average = 3, paeth = 4 };

// The loops below read only the image's rows and keep no state from byte to byte, so the
// compiler vectorises them; a row is scored five times and written once.
inline uchar paethOf(int a, int b, int c)
{
    // These are the distances from the estimate a + b - c to a, b and c, with the estimate
    // cancelled out. For a = 10, b = 20, c = 10 they are 10, 0 and 10, so b is chosen. Ties must
    // prefer a, then b, or a decoder would predict another byte.
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    return uchar(pa <= pb && pa <= pc ? a : (pb <= pc ? b : c));
}

inline int magnitude(uchar filtered) { return std::abs(int(static_cast<signed char>(filtered))); }

// Differences wrap modulo 256, which a decoder undoes by adding: 3 - 5 is stored as 254, and
// magnitude scores it as 2.
template <FilterType type> inline uchar filteredByte(int x, int a, int b, int c)
{
    if constexpr (type == none)
        return uchar(x);
    else if constexpr (type == sub)
        return uchar(x - a);
    else if constexpr (type == up)
        return uchar(x - b);
    else if constexpr (type == average)
        return uchar(x - ((a + b) >> 1));
    else
        return uchar(x - paethOf(a, b, c));
}

// Visits the filtered bytes of a row in order; a and c are 0 left of the first pixel.
template <FilterType type, typename Visit>
inline void eachFiltered(const uchar *row, const uchar *above, qsizetype bytes, int step, Visit visit)
{
    for (qsizetype i = 0; i < step && i < bytes; ++i)
        visit(i, filteredByte<type>(row[i], 0, above[i], 0));
    for (qsizetype i = step; i < bytes; ++i)
        visit(i, filteredByte<type>(row[i], row[i - step], above[i], above[i - step]));
}

template <FilterType type> long scoreOf(const uchar *row, const uchar *above, qsizetype bytes, int step)
{
    long score = 0;
    eachFiltered<type>(row, above, bytes, step, [&score](qsizetype, uchar value) { score += magnitude(value); });
    return score;
}

template <FilterType type> void writeFiltered(const uchar *row, const uchar *above, qsizetype bytes, int step, uchar *out)
{
    out[0] = type;
    eachFiltered<type>(row, above, bytes, step, [out](qsizetype i, uchar value) { out[i + 1] = value; });
}

const uchar *zeroRow(qsizetype bytes)
{
    // One buffer per thread, grown when a longer row needs it, so concurrent filtering shares
    // nothing. A later, longer request on the same thread may move it.
    thread_local std::vector<uchar> zeros;
    if (qsizetype(zeros.size()) < bytes)
        zeros.assign(std::size_t(bytes), 0);
    return zeros.data();
}

} // namespace

// Keeps a reference to the image, which must outlive this object. Row bytes exclude scan line
// padding; a 1-bit row of 10 pixels takes (10 + 7) / 8 = 2 bytes.
PngRowFilter::PngRowFilter(const QImage &image)
    : m_image(image),
      m_rowBytes(image.format() == QImage::Format_Mono ? (qsizetype(image.width()) + 7) / 8
                                                       : qsizetype(image.width()) * (image.depth() / 8)),
      m_step(image.format() == QImage::Format_RGB888 ? 3 : 1)
{
    Q_ASSERT(image.format() == QImage::Format_RGB888 || image.format() == QImage::Format_Grayscale8
             || image.format() == QImage::Format_Mono);
}

void PngRowFilter::filter(int y, uchar *out) const
{
    const uchar *row = m_image.constScanLine(y);
    const uchar *above = y > 0 ? m_image.constScanLine(y - 1) : zeroRow(m_rowBytes);
    const std::array<long, 5> scores{
        scoreOf<none>(row, above, m_rowBytes, m_step), scoreOf<sub>(row, above, m_rowBytes, m_step),
        scoreOf<up>(row, above, m_rowBytes, m_step), scoreOf<average>(row, above, m_rowBytes, m_step),
        scoreOf<paeth>(row, above, m_rowBytes, m_step)};
    FilterType best = none;
    for (uchar type = sub; type <= paeth; ++type) {
        // The strict comparison leaves ties with the lower type, so an all-zero first row stays
        // unfiltered.
        if (scores[type] < scores[best])
            best = FilterType(type);
    }
    switch (best) {
    case none:
        return writeFiltered<none>(row, above, m_rowBytes, m_step, out);
    case sub:
        return writeFiltered<sub>(row, above, m_rowBytes, m_step, out);
    case up:
        return writeFiltered<up>(row, above, m_rowBytes, m_step, out);
    case average:
        return writeFiltered<average>(row, above, m_rowBytes, m_step, out);
    case paeth:
        return writeFiltered<paeth>(row, above, m_rowBytes, m_step, out);
    }
}

} // namespace quendral
