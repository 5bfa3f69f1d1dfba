/*
 * Draws a three-quarter arc and turns it with a timer that runs between the show and hide events.
 * Each 40 ms tick adds 12 degrees, so a full turn takes 30 ticks, about 1.2 seconds.
 */
#include "shell/library/library_spinner.h"

#include "shell/app_theme.h"

#include <QPainter>

namespace quendral {

LibrarySpinner::LibrarySpinner(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(40, 40);
    m_timer.setInterval(40);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 12) % 360;
        update();
    });
}

void LibrarySpinner::paintArc(QPainter &painter, const QRectF &box, int angle)
{
    const qreal side = 32;
    const QRectF arc(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    QPen pen(theme::primary, 3.5);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // QPainter measures in sixteenths of a degree, counter-clockwise, so the negated angle turns
    // the arc clockwise.
    painter.drawArc(arc, -angle * 16, 270 * 16);
}

void LibrarySpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintArc(painter, rect(), m_angle);
}

void LibrarySpinner::showEvent(QShowEvent *)
{
    m_timer.start();
}

void LibrarySpinner::hideEvent(QHideEvent *)
{
    m_timer.stop();
}

} // namespace quendral
