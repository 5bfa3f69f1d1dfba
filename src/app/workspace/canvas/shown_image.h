#pragma once

#include <QImage>
#include <QSize>

namespace quendral {

// A page image as it is drawn into a box of a given size. Shrinking a page several times over
// with the painter's bilinear filter drops most of the pixels and breaks letters up; this
// keeps a copy area-averaged to the box's device pixels instead, made again only when the
// box or the image changes.
class ShownImage {
public:
    // The copy of source for a box of deviceSize pixels: source itself when it is no larger.
    const QImage &forBox(const QImage &source, QSize deviceSize);
    void clear();

private:
    QImage m_copy;
    qint64 m_sourceKey = 0;
    QSize m_size;
};

} // namespace quendral
