/*
 * Keeps the onboarding flag in QSettings, opening a fresh settings object through the factory for
 * each read or write.
 */
#include "onboarding_store.h"

#include <stdexcept>

namespace quendral {

OnboardingStore::OnboardingStore(Settings settings) : m_settings(std::move(settings))
{
    if (!m_settings)
        m_settings = [] { return std::make_unique<QSettings>(); };
}

OnboardingStore &OnboardingStore::instance()
{
    static OnboardingStore store;
    return store;
}

QCoro::Task<bool> OnboardingStore::hasCompleted()
{
    std::unique_ptr<QSettings> settings = m_settings();
    // A key that was never written reads as false.
    co_return settings->value(key, false).toBool();
}

QCoro::Task<> OnboardingStore::markCompleted()
{
    std::unique_ptr<QSettings> settings = m_settings();
    settings->setValue(key, true);
    // setValue() reports no write error; sync() forces the write, and status() then tells whether
    // it succeeded.
    settings->sync();
    if (settings->status() != QSettings::NoError)
        throw std::runtime_error("The onboarding flag could not be stored.");
    co_return;
}

QCoro::Task<bool> hasCompletedOnboarding()
{
    co_return co_await OnboardingStore::instance().hasCompleted();
}

} // namespace quendral
