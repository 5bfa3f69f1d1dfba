#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace quendral {

class OnboardingState;
class OnboardingStore;
class SlideIndicator;

// Four slides shown until the user has left them once through "Enter Quendral AI". A drag to
// either side moves between slides; arrow keys too, also while the button holds the focus.
class OnboardingScreen : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingScreen(std::function<void()> onComplete, OnboardingStore *store = nullptr,
                              QWidget *parent = nullptr);

    OnboardingState &state() const { return *m_state; }
    QPushButton *button() const { return m_button; }
    QStackedWidget *pager() const { return m_pager; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showSlide(int index);
    // Turns the slides for an arrow key; false for any other key.
    bool turnFor(const QKeyEvent *event);

    OnboardingState *m_state;
    QStackedWidget *m_pager;
    SlideIndicator *m_indicator;
    QPushButton *m_button;
    qreal m_pressX = 0;
};

} // namespace quendral
