/*
 * Plays the splash once and reports its end. The first paint draws value 0 and starts the
 * animation through the event loop; each new value schedules a repaint through SplashPainter, and
 * the finish runs the completion callback.
 */
#include "splash_screen.h"

#include "splash_painter.h"

#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

namespace quendral {

QuendralSplashScreen::QuendralSplashScreen(std::function<void()> onComplete, QWidget *parent)
    : QWidget(parent), m_controller(new QVariantAnimation(this)), m_onComplete(std::move(onComplete))
{
    // Qt then leaves the background alone, so paintEvent() has to cover the whole widget;
    // SplashPainter::paint() fills it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_controller->setStartValue(0.0);
    m_controller->setEndValue(1.0);
    m_controller->setDuration(kDurationMs);
    m_controller->setEasingCurve(QEasingCurve::Linear);
    connect(m_controller, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(m_controller, &QVariantAnimation::finished, this, [this] {
        // Moved to a local first, so a second finish finds nothing to call and the callback
        // outlives a screen deleted by it.
        if (auto done = std::exchange(m_onComplete, {}))
            done();
    });
}

qreal QuendralSplashScreen::value() const
{
    return m_controller->state() == QAbstractAnimation::Stopped && !m_started ? 0.0
                                                                              : m_controller->currentValue().toReal();
}

void QuendralSplashScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    SplashPainter::paint(painter, value(), size());
    if (!m_started) {
        // From the frame after the first one drawn, so the whole sequence is seen.
        m_started = true;
        QTimer::singleShot(0, m_controller, [controller = m_controller] { controller->start(); });
    }
}

} // namespace quendral
