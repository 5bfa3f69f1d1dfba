#include "review_service.h"

namespace quendral {

ReviewService &ReviewService::instance()
{
    static ReviewService service;
    return service;
}

ReviewService::ReviewService(Store store, Clock &clock) : m_store(std::move(store)), m_clock(clock)
{
    if (!m_store)
        m_store = [] { return std::make_unique<QSettings>(); };
}

QCoro::Task<> ReviewService::recordFirstLaunchIfNeeded()
{
    try {
        std::unique_ptr<QSettings> settings = m_store();
        if (settings && !settings->contains(firstLaunchKey)) {
            settings->setValue(firstLaunchKey, m_clock.now().toMSecsSinceEpoch());
            settings->sync();
        }
    } catch (...) {
        // A missing record only means the review prompt counts from a later start.
    }
    co_return;
}

} // namespace quendral
