/*
 * Draws the black-outs of a page in a fixed order, so that later ones lie on top of earlier ones.
 * Box rectangles go through the mapping into canvas coordinates, while currentRect is used as it
 * comes and must already be in them. The helpers set pen and brush without putting them back, so
 * paintRedactionOverlay saves and restores the painter around them.
 */
#include "workspace/canvas/redaction_overlay_painter.h"

#include "workspace/canvas/manual_redaction_canvas_state.h"

#include <QPainter>
#include <QPainterPath>

namespace quendral {

namespace {

constexpr double kRadius = 2.0;

QColor withOpacity(QRgb rgb, double opacity)
{
    // The opacity replaces the alpha byte of rgb: 0xFFEF4444 with 0.35 ends up at an alpha of
    // about 89 of 255.
    QColor colour = QColor::fromRgba(rgb);
    colour.setAlphaF(float(opacity));
    return colour;
}

const QColor &blackOut()
{
    static const QColor colour = QColor::fromRgba(0xFF0A0A0B);
    return colour;
}

void paintFilled(QPainter &painter, const QRectF &rect, const QColor &fill)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect, kRadius, kRadius);
}

void paintOutline(QPainter &painter, const QRectF &rect, const QColor &colour, double width)
{
    painter.setPen(QPen(colour, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect, kRadius, kRadius);
}

} // namespace

void paintRedactionOverlay(QPainter &painter, const ManualRedactionCanvasState &state, const CanvasMapping &mapping,
                           const std::optional<QRectF> &currentRect)
{
    if (!mapping.isValid())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);

    for (const Redaction &box : state.detected()) {
        QRectF rect = mapping.toCanvasRect(box.rect);
        // Saved for each box, or the turn of one box would carry over to the next.
        painter.save();
        if (box.angle != 0) {
            // The unrotated box turned about its centre.
            painter.translate(rect.center());
            painter.rotate(qRadiansToDegrees(box.angle));
            // The origin now lies at the box's centre, so a 40 x 20 box runs from (-20, -10) to
            // (20, 10).
            rect = QRectF(-rect.width() / 2, -rect.height() / 2, rect.width(), rect.height());
        }
        // Tested before isActive(), so a removed box is never filled.
        if (box.state == RedactionState::removed)
            paintOutline(painter, rect, withOpacity(0xFFEF4444, 0.35), 1.0);
        else if (box.isActive())
            paintFilled(painter, rect, blackOut());
        else
            paintOutline(painter, rect, withOpacity(0xFF6366F1, 0.40), 1.5);
        painter.restore();
    }

    for (const Redaction &box : state.drawn()) {
        const QRectF rect = mapping.toCanvasRect(box.rect);
        if (box.state == RedactionState::removed)
            paintOutline(painter, rect, withOpacity(0xFFEF4444, 0.35), 1.0);
        else
            paintFilled(painter, rect, blackOut());
    }

    // A rectangle left over after the drawing has ended is not shown.
    if (currentRect && state.isDrawing()) {
        painter.setPen(QPen(QColor::fromRgba(0xFFF44336), 1.5));
        painter.setBrush(withOpacity(0xFF0A0A0B, 0.70));
        painter.drawRoundedRect(*currentRect, kRadius, kRadius);
    }
    painter.restore();
}

} // namespace quendral
