#pragma once

#include "base/clock.h"

#include <QCoroTask>
#include <QSettings>

#include <functional>
#include <memory>

namespace quendral {

// Keeps the time of the very first launch ("review_first_launch_ms").
class ReviewService {
public:
    using Store = std::function<std::unique_ptr<QSettings>()>;

    static ReviewService &instance();

    // The application's preference store by default.
    explicit ReviewService(Store store = {}, Clock &clock = Clock::system());

    // Stores the current time unless a first launch is already recorded. Never fails.
    QCoro::Task<> recordFirstLaunchIfNeeded();

    static inline const QString firstLaunchKey = QStringLiteral("review_first_launch_ms");

private:
    Store m_store;
    Clock &m_clock;
};

} // namespace quendral
