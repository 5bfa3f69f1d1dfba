#include "pixel_budget.h"

#include <algorithm>
#include <limits>

#include <unistd.h>

namespace quendral {

PixelBudget::PixelBudget(qint64 capacity) : m_capacity(std::max<qint64>(0, capacity)) {}

PixelBudget::Lease::Lease(Lease &&other) noexcept : m_budget(other.m_budget), m_amount(other.m_amount)
{
    other.m_budget = nullptr;
}

PixelBudget::Lease::~Lease()
{
    if (m_budget)
        m_budget->release(m_amount);
}

PixelBudget::Lease PixelBudget::acquire(qint64 amount)
{
    std::unique_lock lock(m_mutex);
    m_freed.wait(lock, [&] { return fits(amount); });
    m_inFlight += amount;
    return Lease(this, amount);
}

std::optional<PixelBudget::Lease> PixelBudget::tryAcquire(qint64 amount)
{
    std::lock_guard lock(m_mutex);
    if (!fits(amount))
        return std::nullopt;
    m_inFlight += amount;
    return Lease(this, amount);
}

qint64 PixelBudget::inFlight() const
{
    std::lock_guard lock(m_mutex);
    return m_inFlight;
}

void PixelBudget::release(qint64 amount)
{
    {
        std::lock_guard lock(m_mutex);
        m_inFlight -= amount;
    }
    m_freed.notify_all();
}

qint64 PixelBudget::forThisMachine()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return std::numeric_limits<qint64>::max();
    return qint64(pages) * qint64(pageSize) / 4;
}

} // namespace quendral
