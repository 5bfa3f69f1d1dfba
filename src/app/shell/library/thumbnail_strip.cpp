/*
 * Paints a sideways-scrolling row of thumbnails and turns clicks into page changes on the model. A
 * loaded file or a model change scrolls to a new current page and requests the images in view; a
 * finished thumbnail only drops its cached image and repaints. All scrolling goes through
 * setOffset, which clamps the offset and requests what came into view. Painting, hit testing and
 * requests share the geometry of itemRect, which includes that offset.
 */
#include "shell/library/thumbnail_strip.h"

#include "shell/app_theme.h"
#include "shell/library/document_viewer_model.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

namespace quendral {

namespace {
// The gap lies on both sides of an item, so one step is 48 + 2 * 3 = 54 pixels.
constexpr int kStep = ThumbnailStrip::itemWidth + 2 * ThumbnailStrip::itemGap;
constexpr int kItemHeight = 60;
} // namespace

ThumbnailStrip::ThumbnailStrip(DocumentViewerModel &model, QWidget *parent) : QWidget(parent), m_model(&model)
{
    setObjectName(QStringLiteral("thumbnailStrip"));
    setFixedHeight(bandHeight);
    connect(m_model, &DocumentViewerModel::fileLoaded, this, [this] {
        m_decoded.clear();
        // With -1, followCurrent acts even if the new file opens at the same page index as the old
        // one.
        m_followed = -1;
        followCurrent();
        requestVisible();
        update();
    });
    connect(m_model, &DocumentViewerModel::changed, this, [this] {
        followCurrent();
        requestVisible();
        update();
    });
    connect(m_model, &DocumentViewerModel::thumbRendered, this, [this](int index) {
        m_decoded.remove(index);
        update();
    });
}

int ThumbnailStrip::contentWidth() const
{
    return m_model->totalPages() * kStep;
}

QRect ThumbnailStrip::itemRect(int index) const
{
    // A row narrower than the strip is centred: three pages take 162 pixels, so in a 300 pixel
    // strip the first item starts at 69 + 3 = 72.
    const int left = std::max(0, (width() - contentWidth()) / 2);
    return QRect(left + index * kStep + itemGap - m_offset, (bandHeight - kItemHeight) / 2, itemWidth, kItemHeight);
}

int ThumbnailStrip::indexAt(const QPoint &point) const
{
    for (int index = 0; index < m_model->totalPages(); ++index)
        if (itemRect(index).contains(point))
            return index;
    return -1;
}

void ThumbnailStrip::setOffset(int offset)
{
    const int most = std::max(0, contentWidth() - width());
    const int next = std::clamp(offset, 0, most);
    if (next == m_offset)
        return;
    m_offset = next;
    requestVisible();
    update();
}

void ThumbnailStrip::followCurrent()
{
    const int current = m_model->currentPage();
    // Acts only when the page has changed, so other model changes don't undo the user's own
    // scrolling.
    if (current == m_followed)
        return;
    m_followed = current;
    const QRect item = itemRect(current);
    // Brings the item just inside the edge, one gap away: with offset 100 and left at -20, the
    // offset becomes 77 and left becomes 3.
    if (item.left() < 0)
        setOffset(m_offset + item.left() - itemGap);
    else if (item.right() > width())
        setOffset(m_offset + item.right() - width() + itemGap);
}

void ThumbnailStrip::requestVisible()
{
    // A hidden strip asks for nothing; showEvent catches up.
    if (!isVisible())
        return;
    for (int index = 0; index < m_model->totalPages(); ++index) {
        const QRect item = itemRect(index);
        if (item.right() >= 0 && item.left() <= width())
            m_model->requestThumb(index);
    }
}

void ThumbnailStrip::resizeEvent(QResizeEvent *)
{
    // A wider strip lowers the largest allowed offset, so the present one is clamped again.
    // setOffset returns early if nothing changes, hence the separate request for items the new
    // width reveals.
    setOffset(m_offset);
    requestVisible();
}

void ThumbnailStrip::showEvent(QShowEvent *)
{
    requestVisible();
}

void ThumbnailStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), theme::background);
    painter.setPen(QPen(theme::outlineFaint, 1));
    painter.drawLine(0, 0, width(), 0);
    const int current = m_model->currentPage();
    for (int index = 0; index < m_model->totalPages(); ++index) {
        const QRect item = itemRect(index);
        if (item.right() < 0 || item.left() > width())
            continue;
        QPainterPath clip;
        clip.addRoundedRect(item, 6, 6);
        QImage image;
        if (m_model->thumbSlot(index) == DocumentViewerModel::Slot::image) {
            image = m_decoded.value(index);
            // Decoded on first paint and kept, so scrolling doesn't decode the JPEG again.
            if (image.isNull()) {
                const std::optional<RenderedImage> rendered = m_model->thumbImage(index);
                image = QImage::fromData(rendered->jpeg, "JPEG");
                m_decoded.insert(index, image);
            }
        }
        const bool isCurrent = index == current;
        if (!image.isNull()) {
            painter.save();
            painter.setClipPath(clip);
            // Fills the whole item and lets the clip cut the excess: a 60 x 80 image in a 48 x 60
            // item becomes 48 x 64 and loses 2 pixels at top and bottom.
            const QSizeF covered = QSizeF(image.size()).scaled(item.size(), Qt::KeepAspectRatioByExpanding);
            QRectF target(QPointF(0, 0), covered);
            target.moveCenter(QRectF(item).center());
            painter.drawImage(target, image);
            painter.restore();
        } else {
            QFont font = painter.font();
            font.setPixelSize(11);
            painter.setFont(font);
            painter.setPen(isCurrent ? theme::primary : theme::muted);
            painter.drawText(item, Qt::AlignCenter, QString::number(index + 1));
        }
        painter.setPen(isCurrent ? QPen(theme::primary, 2) : QPen(theme::outlineFaint, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(clip);
    }
}

void ThumbnailStrip::wheelEvent(QWheelEvent *event)
{
    // Touchpads report pixels, plain wheels only angles: a step of 120 scrolls 60 pixels. An
    // upright wheel scrolls sideways too, through the fallback to y.
    const QPoint delta = !event->pixelDelta().isNull() ? event->pixelDelta() : event->angleDelta() / 2;
    setOffset(m_offset - (delta.x() != 0 ? delta.x() : delta.y()));
    event->accept();
}

void ThumbnailStrip::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    m_dragged = false;
    m_pressPoint = event->position().toPoint();
    m_pressOffset = m_offset;
}

void ThumbnailStrip::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    const int dx = event->position().toPoint().x() - m_pressPoint.x();
    // Once past 4 pixels the press stays a drag, even if the pointer returns, so its release
    // doesn't count as a click.
    if (std::abs(dx) > 4)
        m_dragged = true;
    // Measured from the offset at the press, so clamping at an end adds up no error.
    if (m_dragged)
        setOffset(m_pressOffset - dx);
}

void ThumbnailStrip::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed || event->button() != Qt::LeftButton)
        return;
    m_pressed = false;
    if (m_dragged)
        return;
    const int index = indexAt(event->position().toPoint());
    if (index >= 0)
        m_model->_goToPage(index);
}

} // namespace quendral
