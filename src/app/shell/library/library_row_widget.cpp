/*
 * Paints one library entry as a card and turns mouse and keyboard input into open, share and
 * delete requests, leaving the library itself alone. Everything but the share button is painted by
 * hand. m_offset, zero or negative, is how far the card is pulled to the left: a drag sets it, the
 * slide-back animation brings it to zero, and painting shifts the card by it over a red band.
 * Press, move and release tell a click from a swipe through m_pressed and m_dragging.
 */
#include "shell/library/library_row_widget.h"

#include "shell/app_theme.h"
#include "shell/library/library_colours.h"
#include "shell/library/library_icons.h"

#include <QContextMenuEvent>
#include <QImageReader>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace quendral {

namespace {
constexpr int kMargin = 12;
const QRect kThumbBox(kMargin + 12, 12, 56, 72);
} // namespace

LibraryRowWidget::LibraryRowWidget(LibraryListModel::Row row, QWidget *parent) : QWidget(parent), m_row(std::move(row))
{
    setObjectName(QStringLiteral("libraryRow"));
    setAccessibleName(m_row.title);
    setFixedHeight(rowHeight);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    if (!m_row.thumbnailPath.isEmpty()) {
        QImageReader reader(m_row.thumbnailPath);
        reader.setAutoTransform(true);
        // Small as it is drawn: a large or hostile file must not be decoded whole.
        const QSize size = reader.size();
        // Scaled to cover twice the thumbnail box, 112 by 144, which keeps detail on a dense
        // screen. An image of 1000 by 2000 is read as 112 by 224, while one of 50 by 60 is not
        // enlarged. If reading fails the image is null and the document icon is painted.
        if (size.isValid() && size.width() > 0 && size.height() > 0)
            reader.setScaledSize(size.scaled(kThumbBox.size() * 2, Qt::KeepAspectRatioByExpanding).boundedTo(size));
        m_thumbnail = reader.read();
    }
    m_share = new QToolButton(this);
    m_share->setObjectName(QStringLiteral("share"));
    m_share->setText(QStringLiteral("⤴"));
    m_share->setToolTip(QStringLiteral("Share"));
    m_share->setAccessibleName(QStringLiteral("Share"));
    m_share->setAutoRaise(true);
    // A click on the button leaves the focus where it is, and Tab stops once per row.
    m_share->setFocusPolicy(Qt::NoFocus);
    m_share->setFixedSize(40, 40);
    m_share->setStyleSheet(QStringLiteral("QToolButton { color: %1; font-size: 20px; border: none; }")
                               .arg(theme::primary.name()));
    connect(m_share, &QToolButton::clicked, this, &LibraryRowWidget::shareRequested);

    m_slideBack.setDuration(200);
    m_slideBack.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_slideBack, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setOffset(value.toDouble()); });
}

// Clamps at zero, so the card moves only to the left. The button is a child widget that the
// painter's translation does not reach, so it is moved here: in a row 400 wide its left edge rests
// at 340, and at 310 with an offset of -30.
void LibraryRowWidget::setOffset(double offset)
{
    m_offset = std::min(0.0, offset);
    m_share->move(int(width() - kMargin - 8 - m_share->width() + m_offset), (height() - m_share->height()) / 2);
    update();
}

void LibraryRowWidget::resizeEvent(QResizeEvent *)
{
    // The offset is unchanged, but the button has to be placed again for the new width.
    setOffset(m_offset);
}

void LibraryRowWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(kMargin, 4, -kMargin, -4);
    // Painted before the translation below, so the band stays in place while the card slides off
    // it. At rest it is skipped, and no red shows round the card's smooth corners.
    if (m_offset < 0) {
        QPainterPath band;
        band.addRoundedRect(card, 12, 12);
        painter.fillPath(band, library_colours::red);
        library_icons::paintTrash(painter, QRectF(card.right() - 44, card.center().y() - 12, 22, 24), Qt::white);
    }
    painter.translate(m_offset, 0);
    QPainterPath path;
    path.addRoundedRect(card, 12, 12);
    painter.fillPath(path, theme::surface);
    if (hasFocus())
        painter.strokePath(path, QPen(theme::primary, 1.5));

    QPainterPath thumbClip;
    thumbClip.addRoundedRect(kThumbBox, 6, 6);
    if (!m_thumbnail.isNull()) {
        painter.save();
        painter.setClipPath(thumbClip);
        // The image covers the box and is centred, and the clip cuts what stands out. An image of
        // 112 by 224 becomes 56 by 112, losing 20 at the top and 20 at the bottom of the 72 high
        // box.
        const QSizeF covered = QSizeF(m_thumbnail.size()).scaled(kThumbBox.size(), Qt::KeepAspectRatioByExpanding);
        QRectF target(QPointF(0, 0), covered);
        target.moveCenter(QRectF(kThumbBox).center());
        painter.drawImage(target, m_thumbnail);
        painter.restore();
    } else {
        painter.fillPath(thumbClip, QColor(0xFF0E0E12));
        library_icons::paintDocument(painter, QRectF(kThumbBox).adjusted(16, 22, -16, -22), theme::outline);
    }

    // QRect::right() is one less than the true edge: 24 + 56 - 1 = 79, so the text starts at 93.
    // In a row 400 wide it ends at 328, short of the button at 340.
    const int left = kThumbBox.right() + 14;
    const int right = width() - kMargin - 60;
    QFont titleFont = font();
    titleFont.setPixelSize(15);
    titleFont.setWeight(QFont::DemiBold);
    painter.setFont(titleFont);
    painter.setPen(Qt::white);
    // The lower bound keeps the width for eliding positive when the row is very narrow.
    const QString title = QFontMetrics(titleFont).elidedText(m_row.title, Qt::ElideRight, std::max(20, right - left));
    painter.drawText(QRect(left, 14, right - left, 22), Qt::AlignLeft | Qt::AlignVCenter, title);

    QFont small = font();
    small.setPixelSize(12);
    painter.setFont(small);
    painter.setPen(theme::muted);
    painter.drawText(QRect(left, 38, right - left, 18), Qt::AlignLeft | Qt::AlignVCenter, m_row.dateLine);
    const int countWidth = QFontMetrics(small).horizontalAdvance(m_row.pageCount);
    painter.drawText(QRect(left, 60, countWidth + 2, 20), Qt::AlignLeft | Qt::AlignVCenter, m_row.pageCount);

    QFont chipFont = small;
    chipFont.setPixelSize(11);
    chipFont.setWeight(QFont::DemiBold);
    // Leaves 8 pixels on each side of the text. The chip starts after the measured page count, so
    // a longer count pushes it to the right.
    const int chipWidth = QFontMetrics(chipFont).horizontalAdvance(m_row.chipText) + 16;
    const QRectF chip(left + countWidth + 10, 61, chipWidth, 18);
    QColor fill = m_row.chipColour;
    // Only this copy is faded to 15 percent; the chip's text is drawn in the full colour.
    fill.setAlphaF(0.15f);
    QPainterPath chipPath;
    chipPath.addRoundedRect(chip, 9, 9);
    painter.fillPath(chipPath, fill);
    painter.setFont(chipFont);
    painter.setPen(m_row.chipColour);
    painter.drawText(chip, Qt::AlignCenter, m_row.chipText);
}

void LibraryRowWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    // A running slide-back would go on writing m_offset against the new drag.
    m_slideBack.stop();
    m_pressed = true;
    m_dragging = false;
    m_pressPoint = event->position();
}

void LibraryRowWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    const double dx = event->position().x() - m_pressPoint.x();
    // A tremble of up to 8 pixels still counts as a click. Once past that the press stays a drag
    // even when the pointer returns, so a swipe can be called off without opening the document.
    if (!m_dragging && std::abs(dx) > 8)
        m_dragging = true;
    if (m_dragging)
        setOffset(dx);
}

void LibraryRowWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed || event->button() != Qt::LeftButton)
        return;
    m_pressed = false;
    if (!m_dragging) {
        Q_EMIT openRequested();
        return;
    }
    m_dragging = false;
    // Read before the animation starts, as that writes m_offset. A drag to the right has left the
    // offset at 0, so it does not ask for deletion.
    const bool past = -m_offset > swipeThreshold * width();
    // The row never leaves by the drag: it slides back, and goes only when the list is read
    // again after a confirmed deletion.
    m_slideBack.setStartValue(m_offset);
    m_slideBack.setEndValue(0.0);
    m_slideBack.start();
    if (past)
        Q_EMIT deleteRequested();
}

void LibraryRowWidget::keyPressEvent(QKeyEvent *event)
{
    // Repeats from a held key are passed over, so one long press asks for deletion once.
    if (event->key() == Qt::Key_Delete && !event->isAutoRepeat()) {
        Q_EMIT deleteRequested();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Q_EMIT openRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

void LibraryRowWidget::contextMenuEvent(QContextMenuEvent *event)
{
    auto *menu = new QMenu(this);
    // popup() returns at once, so the menu cannot live on the stack; it is deleted when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *remove = menu->addAction(QStringLiteral("Delete"));
    connect(remove, &QAction::triggered, this, &LibraryRowWidget::deleteRequested);
    menu->popup(event->globalPos());
}

} // namespace quendral
