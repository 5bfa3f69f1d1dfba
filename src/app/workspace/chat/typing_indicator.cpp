/*
 * A looping animation from 0 to 1 asks for a repaint on each new value, and paintEvent reads that
 * value back and lets dotColor derive the shade of each dot from it. The animation starts in the
 * constructor and is stopped only in the destructor.
 */
#include "workspace/chat/typing_indicator.h"

#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace quendral {

namespace {

const QColor kDim(0x2A, 0x2A, 0x3E);
const QColor kLit(0x63, 0x66, 0xF1);

int lerpChannel(int from, int to, double t)
{
    return std::clamp(int(std::lround(from + (to - from) * t)), 0, 255);
}

} // namespace

TypingIndicator::TypingIndicator(QWidget *parent) : QWidget(parent), _controller(new QVariantAnimation(this))
{
    setFixedSize(sizeHint());
    _controller->setStartValue(0.0);
    _controller->setEndValue(1.0);
    _controller->setDuration(kCycleMs);
    _controller->setLoopCount(-1);
    connect(_controller, &QVariantAnimation::valueChanged, this, [this] { update(); });
    _controller->start();
}

TypingIndicator::~TypingIndicator()
{
    _controller->stop();
}

// Dot i lags by 0.2 of the cycle and goes from half lit to fully lit at t = 0.5 and back. At v =
// 0.5, dot 0 has f = 1.0, dot 1 has t = 0.3 and f = 0.8, dot 2 has t = 0.1 and f = 0.6.
QColor TypingIndicator::dotColor(int i, double v)
{
    const double t = std::clamp(v - 0.2 * i, 0.0, 1.0);
    const double x = std::abs(2 * t - 1);
    const double f = 0.5 + 0.5 * (1 - x);
    return QColor(lerpChannel(kDim.red(), kLit.red(), f), lerpChannel(kDim.green(), kLit.green(), f),
                  lerpChannel(kDim.blue(), kLit.blue(), f));
}

double TypingIndicator::value() const
{
    return _controller->currentValue().toDouble();
}

bool TypingIndicator::isRunning() const
{
    return _controller->state() == QAbstractAnimation::Running;
}

void TypingIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double v = value();
    for (int i = 0; i < 3; ++i) {
        painter.setBrush(dotColor(i, v));
        painter.drawEllipse(QRectF(2 + i * 10, (height() - 6) / 2.0, 6, 6));
    }
}

} // namespace quendral
