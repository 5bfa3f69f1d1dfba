#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace quendral {

// Three dots that light up one after another while a reply is being prepared.
class TypingIndicator final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCycleMs = 1200;

    explicit TypingIndicator(QWidget *parent = nullptr);
    ~TypingIndicator() override;

    // Dot i (0, 1, 2 from the left) at the animation value v (0 to 1).
    static QColor dotColor(int i, double v);
    double value() const;
    bool isRunning() const;

    QSize sizeHint() const override { return QSize(30, 10); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVariantAnimation *_controller;
};

} // namespace quendral
