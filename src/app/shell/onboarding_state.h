#pragma once

#include <QColor>
#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

namespace quendral {

class OnboardingStore;

struct SlideData {
    QString icon;
    QString title;
    QString body;
    QColor color;
};

// The four introduction slides.
const std::vector<SlideData> &onboardingSlides();

// The onboarding's logic: the slide shown, the button's text, and the stored completion.
class OnboardingState : public QObject {
    Q_OBJECT
public:
    // The application's store when none is given.
    explicit OnboardingState(std::function<void()> onComplete, OnboardingStore *store = nullptr,
                             QObject *parent = nullptr);

    int currentSlide() const { return m_currentSlide; }
    bool onLastSlide() const;
    QString buttonText() const;
    void setCurrentSlide(int index);
    // "Next" moves on; on the last slide the button completes the onboarding.
    void pressButton();

    // Stores the flag, then calls onComplete. A failed store is reported; onComplete is not
    // called and the button tries again.
    QCoro::Task<> _completeOnboarding();

Q_SIGNALS:
    void slideChanged(int index);

private:
    std::function<void()> m_onComplete;
    OnboardingStore *m_store;
    int m_currentSlide = 0;
    bool m_completing = false;
};

} // namespace quendral
