#pragma once

#include <QCoroTask>
#include <QSettings>

#include <functional>
#include <memory>

namespace quendral {

// The stored "has_completed_onboarding" flag.
class OnboardingStore {
public:
    using Settings = std::function<std::unique_ptr<QSettings>()>;

    // The application's preference store by default.
    explicit OnboardingStore(Settings settings = {});
    static OnboardingStore &instance();

    QCoro::Task<bool> hasCompleted();
    // Stores true and waits until it is on disk; throws std::runtime_error when it is not.
    QCoro::Task<> markCompleted();

    static inline const QString key = QStringLiteral("has_completed_onboarding");

private:
    Settings m_settings;
};

QCoro::Task<bool> hasCompletedOnboarding();

} // namespace quendral
