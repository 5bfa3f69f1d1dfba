#pragma once

#include <QImage>
#include <QRect>

namespace quendral::test {

// The share of the pixels inside box (cut to the page) that are black, as export burns them in.
inline double blackShare(const QImage &page, const QRect &box)
{
    const QRect area = box.intersected(page.rect());
    if (area.isEmpty())
        return 0;
    qint64 black = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(page.pixel(x, y)) < 50)
                ++black;
    return double(black) / double(qint64(area.width()) * area.height());
}

} // namespace quendral::test
