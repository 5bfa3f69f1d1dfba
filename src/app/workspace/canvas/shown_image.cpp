/*
 * Keeps one shrunken copy of an image and reuses it while the source's cache key and the target
 * size stay the same.
 */
#include "workspace/canvas/shown_image.h"

namespace quendral {

const QImage &ShownImage::forBox(const QImage &source, QSize deviceSize)
{
    // One side being larger is enough to scale: 1000 x 500 for a box of 800 x 600 becomes exactly
    // 800 x 600.
    if (source.isNull() || deviceSize.isEmpty() ||
        (source.width() <= deviceSize.width() && source.height() <= deviceSize.height()))
        return source;
    if (m_sourceKey != source.cacheKey() || m_size != deviceSize) {
        // Qt's smooth scaling averages every source pixel under each target pixel.
        m_copy = source.scaled(deviceSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_sourceKey = source.cacheKey();
        m_size = deviceSize;
    }
    return m_copy;
}

void ShownImage::clear()
{
    m_copy = QImage();
    m_sourceKey = 0;
    m_size = QSize();
}

} // namespace quendral
