/*
 * Holds the slide texts and decides what a move or a button press does. setCurrentSlide() is the
 * one place where the index changes, and it tells the view through slideChanged. On the last slide
 * pressButton() starts a coroutine that stores the completion and only then calls the callback, so
 * the application does not move on with the flag unsaved.
 */
#include "onboarding_state.h"

#include "guarded_zone.h"
#include "onboarding_store.h"

#include <QPointer>

#include <algorithm>

namespace quendral {

// Built on the first call and kept for the rest of the program, so references to it stay valid.
// The list must not be empty, as its size minus one serves as the last index.
const std::vector<SlideData> &onboardingSlides()
{
    static const std::vector<SlideData> slides{
        {QStringLiteral("⊘"), QStringLiteral("On-Device Processing"),
         QStringLiteral("Text extraction (OCR) and redaction happen entirely on your device. Your documents are "
                        "never uploaded."),
         QColor(0xFF3F51B5)},
        {QStringLiteral("✎"), QStringLiteral("You Direct the Redaction"),
         QStringLiteral("Tell Quendral AI exactly what to black out — names, phone numbers, addresses, or any word "
                        "you choose. Click \"Redact\" and type a command like \"Redact all names\" or \"Redact "
                        "Jonathan\". You're always in control."),
         QColor(0xFF673AB7)},
        {QStringLiteral("▬"), QStringLiteral("Physical Redaction"),
         QStringLiteral("Our canvas engine physically burns black bars into the pixel layers of your documents, "
                        "destroying the underlying text data. The exported PDF is a flattened image — nothing to "
                        "scrape or undo."),
         QColor(0xFFF44336)},
        {QStringLiteral("⊡"), QStringLiteral("Your Library Stays Here"),
         QStringLiteral("Scan history is kept on this computer, in a folder only your user account can read. It is "
                        "not encrypted. No telemetry, no analytics. Your documents never leave your device."),
         QColor(0xFF009688)},
    };
    return slides;
}

OnboardingState::OnboardingState(std::function<void()> onComplete, OnboardingStore *store, QObject *parent)
    : QObject(parent), m_onComplete(std::move(onComplete)), m_store(store ? store : &OnboardingStore::instance())
{
}

bool OnboardingState::onLastSlide() const
{
    return m_currentSlide == int(onboardingSlides().size()) - 1;
}

QString OnboardingState::buttonText() const
{
    return onLastSlide() ? QStringLiteral("Enter Quendral AI") : QStringLiteral("Next");
}

void OnboardingState::setCurrentSlide(int index)
{
    // With four slides, -1 becomes 0 and 4 becomes 3. A move past an end thus lands on the current
    // slide and emits nothing.
    index = std::clamp(index, 0, int(onboardingSlides().size()) - 1);
    if (index == m_currentSlide)
        return;
    m_currentSlide = index;
    Q_EMIT slideChanged(index);
}

void OnboardingState::pressButton()
{
    if (onLastSlide())
        startGuarded(_completeOnboarding());
    else
        setCurrentSlide(m_currentSlide + 1);
}

QCoro::Task<> OnboardingState::_completeOnboarding()
{
    // A second press while the flag is still being stored ends here, so onComplete is not called
    // twice for one completion.
    if (m_completing)
        co_return;
    m_completing = true;
    // The object may be destroyed while the store is awaited, so members are touched afterwards
    // only if this pointer is still set.
    QPointer<OnboardingState> self(this);
    try {
        co_await m_store->markCompleted();
    } catch (...) {
        if (self)
            self->m_completing = false;
        throw;
    }
    if (!self)
        co_return;
    // Reset before the callback, which comes last because it may lead to this object's removal.
    m_completing = false;
    if (m_onComplete)
        m_onComplete();
}

} // namespace quendral
