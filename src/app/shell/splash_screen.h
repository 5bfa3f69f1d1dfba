#pragma once

#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace quendral {

// The 4.2 s start animation; calls onComplete once at its end. No controls, no skipping.
class QuendralSplashScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDurationMs = 4200;

    explicit QuendralSplashScreen(std::function<void()> onComplete, QWidget *parent = nullptr);

    QVariantAnimation *animation() const { return m_controller; }
    qreal value() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVariantAnimation *m_controller;
    std::function<void()> m_onComplete;
    bool m_started = false;
};

} // namespace quendral
