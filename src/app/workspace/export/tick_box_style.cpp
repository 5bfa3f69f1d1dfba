/*
 * Draws check boxes with a ring when off and a filled box with a dark check mark when on, by
 * replacing a single primitive of the Fusion style. Every other primitive goes to Fusion
 * unchanged. Each call of the factory function makes a new style, which lives as long as the
 * object passed in.
 */
#include "workspace/export/tick_box_style.h"

#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace quendral {

namespace {

// The sheets' panel, and the box drawn on it: both colours read at more than 7:1 on the panel.
const QColor kPanel(0x1E, 0x29, 0x3B);
const QColor kTickRing(0xCB, 0xD5, 0xE1);
const QColor kTickFill(0xA5, 0xB4, 0xFC);

class TickBoxStyle final : public QProxyStyle {
public:
    TickBoxStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        if (element != PE_IndicatorCheckBox) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The pen is 2 wide and centred on the outline, so an inset of 1 keeps the stroke inside
        // the option's rectangle: 16 by 16 leaves a box of 14 by 14.
        const QRectF box = QRectF(option->rect).adjusted(1, 1, -1, -1);
        const bool on = option->state & State_On;
        // A box that cannot be ticked keeps a fainter ring.
        const QColor ring = option->state & State_Enabled ? kTickRing : QColor(0x64, 0x74, 0x8B);
        painter->setPen(QPen(on ? kTickFill : ring, 2));
        painter->setBrush(on ? QBrush(kTickFill) : QBrush(Qt::NoBrush));
        painter->drawRoundedRect(box, 3, 3);
        if (on) {
            QPainterPath tick;
            // The three points are fractions of the box, so the mark scales with the indicator.
            tick.moveTo(box.left() + box.width() * 0.22, box.top() + box.height() * 0.52);
            tick.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.72);
            tick.lineTo(box.left() + box.width() * 0.78, box.top() + box.height() * 0.30);
            painter->setPen(QPen(kPanel, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter->setBrush(Qt::NoBrush);
            painter->drawPath(tick);
        }
        painter->restore();
    }
};

} // namespace

QStyle *tickBoxStyle(QObject *owner)
{
    auto *style = new TickBoxStyle;
    // QWidget::setStyle does not take ownership, so this parent is what deletes the style.
    style->setParent(owner);
    return style;
}

} // namespace quendral
