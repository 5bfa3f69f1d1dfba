/*
 * Keeps callbacks in an unsorted list and runs them, earliest first, as advance() moves the time.
 */
#include "fake_delay.h"

#include <QCoreApplication>

#include <algorithm>

namespace quendral {

void FakeDelay::schedule(std::chrono::milliseconds after, QObject *context, std::function<void()> fn)
{
    m_timers.push_back({m_now + after, m_nextOrder++, context, std::move(fn)});
}

void FakeDelay::advance(std::chrono::milliseconds by)
{
    const auto target = m_now + by;
    for (;;) {
        auto next = std::min_element(m_timers.begin(), m_timers.end(), [](const Timer &a, const Timer &b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        if (next == m_timers.end() || next->due > target)
            break;
        // Moved out and erased first: a callback that schedules another may reallocate m_timers.
        Timer timer = std::move(*next);
        m_timers.erase(next);
        m_now = timer.due;
        // A destroyed context, or a null one, drops its callback.
        if (timer.context)
            timer.fn();
        // Let what the callback woke run before time moves on, as an event loop would.
        QCoreApplication::sendPostedEvents();
    }
    // Time reaches the target even when nothing was due.
    m_now = target;
}

} // namespace quendral
