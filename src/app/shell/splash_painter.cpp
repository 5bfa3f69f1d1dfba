/*
 * Turns an animation value into the draw operations of one splash frame and paints them. frame()
 * is plain arithmetic on time, canvas size and text measures, so it needs no painter; paint()
 * supplies the real font measures and executes the list in order, which makes the order of the
 * operations the stacking order. The title is typed until 0.5, a black bar sweeps over it until
 * 0.65, and then the bar grows to the whole canvas while a caption fades in.
 */
#include "splash_painter.h"

#include "app_theme.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quendral {

namespace {

qreal lerp(qreal from, qreal to, qreal k)
{
    return from + (to - from) * k;
}

} // namespace

// The metrics have to come from titleFont() for the same width, or the title is off centre and the
// bar does not fit it.
std::vector<SplashPainter::Op> SplashPainter::frame(qreal t, qreal width, qreal height, const Metrics &metrics)
{
    std::vector<Op> ops;
    // On a canvas 1000 wide the font size is 120, the cursor 9.6 wide and the bar's padding 18.
    const qreal fontSize = 0.12 * width;
    const qreal spacing = 0.08 * fontSize;
    const qreal w = metrics.width(title);
    const qreal h = metrics.height;
    const qreal x = width / 2 - w / 2;
    const qreal y = height / 2 - h / 2;

    const qreal u = std::clamp(t / 0.5, 0.0, 1.0);
    // Rounds up: at t = 0.25, u is 0.5 and ceil(5.5) = 6 of the 11 letters show.
    const QString typed = title.left(qsizetype(std::ceil(title.size() * u)));

    const qreal pad = 0.15 * fontSize;
    const QRectF barBox(x - pad, y - pad, w + 2 * pad, h + 2 * pad);

    if (t < 0.65) {
        // The cursor blinks in steps of an eighth: shown from 0 to 0.125 and from 0.25 to 0.375,
        // hidden between and after.
        if (u < 1 && int(std::floor(8 * t)) % 2 == 0)
            ops.push_back({Op::Kind::cursor, QRectF(x + metrics.width(typed) + 2, y, spacing, h), {}, {}, 1.0});
        const Op text{Op::Kind::text, {}, QPointF(x, y), typed, 1.0};
        if (t >= 0.5) {
            // The bar widens from the left, fast at first: at t = 0.575 the curve gets 0.5 and
            // returns 0.875, so 87.5% of the width is covered.
            const qreal s = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(std::clamp((t - 0.5) / 0.15, 0.0, 1.0));
            const Op bar{Op::Kind::bar, QRectF(barBox.left(), barBox.top(), barBox.width() * s, barBox.height()), {}, {}, 1.0};
            if (s > 0)
                ops.push_back(bar);
            ops.push_back(text);
            if (s > 0)
                ops.push_back(bar);
        } else {
            ops.push_back(text);
        }
        return ops;
    }

    const qreal g = std::clamp((t - 0.65) / 0.35, 0.0, 1.0);
    // Starts slowly: at t = 0.825, g is 0.5 and k is 0.125, so each edge of the bar has gone an
    // eighth of its way to the canvas border.
    const qreal k = QEasingCurve(QEasingCurve::InCubic).valueForProgress(g);
    ops.push_back({Op::Kind::bar,
                   QRectF(QPointF(lerp(barBox.left(), 0, k), lerp(barBox.top(), 0, k)),
                          QPointF(lerp(barBox.right(), width, k), lerp(barBox.bottom(), height, k))),
                   {}, {}, 1.0});
    if (g > 0.3)
        ops.push_back({Op::Kind::caption, QRectF(0, 0, width, height), {}, caption,
                       0.6 * std::clamp((g - 0.3) / 0.7, 0.0, 1.0)});
    return ops;
}

QFont SplashPainter::titleFont(qreal width)
{
    QFont font(QStringLiteral("Courier"));
    font.setStyleHint(QFont::Monospace);
    font.setBold(true);
    // Qt refuses a pixel size of zero, which a canvas without width would give.
    font.setPixelSize(std::max(1, int(std::lround(0.12 * width))));
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.08 * 0.12 * width);
    return font;
}

QFont SplashPainter::captionFont(qreal width)
{
    const qreal size = 0.35 * 0.12 * width;
    QFont font(QStringLiteral("Courier"));
    font.setStyleHint(QFont::Monospace);
    font.setWeight(QFont::Medium);
    font.setPixelSize(std::max(1, int(std::lround(size))));
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4 * size);
    return font;
}

SplashPainter::Metrics SplashPainter::metricsFor(const QFont &font)
{
    const QFontMetricsF fm(font);
    // The font metrics are captured by value, so the function stays usable after this call
    // returns.
    return {[fm](const QString &text) { return fm.horizontalAdvance(text); }, fm.height()};
}

void SplashPainter::paint(QPainter &painter, qreal t, const QSizeF &size)
{
    painter.fillRect(QRectF(QPointF(0, 0), size), theme::splashBackground);
    const QFont font = titleFont(size.width());
    const QFontMetricsF fm(font);
    for (const Op &op : frame(t, size.width(), size.height(), metricsFor(font))) {
        switch (op.kind) {
        case Op::Kind::cursor:
            painter.fillRect(op.rect, Qt::white);
            break;
        case Op::Kind::bar:
            painter.fillRect(op.rect, Qt::black);
            break;
        case Op::Kind::text:
            painter.setFont(font);
            painter.setPen(Qt::white);
            // Qt draws text at a point from its baseline, while origin is the top left, hence the
            // ascent.
            painter.drawText(op.origin + QPointF(0, fm.ascent()), op.text);
            break;
        case Op::Kind::caption: {
            painter.setFont(captionFont(size.width()));
            QColor color(Qt::white);
            color.setAlphaF(float(op.opacity));
            painter.setPen(color);
            painter.drawText(op.rect, Qt::AlignCenter, op.text);
            break;
        }
        }
    }
}

} // namespace quendral
