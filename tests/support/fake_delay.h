#pragma once

#include "base/clock.h"

#include <QPointer>

#include <vector>

namespace quendral {

// A Delay that only moves when the test says so.
class FakeDelay final : public Delay {
public:
    void schedule(std::chrono::milliseconds after, QObject *context, std::function<void()> fn) override;

    // Moves time forward, running every callback that falls due, in order of due time, and
    // after each one the events it posted (so woken coroutines resume before time moves on).
    void advance(std::chrono::milliseconds by);

    std::chrono::milliseconds now() const { return m_now; }
    std::size_t pending() const { return m_timers.size(); }

private:
    struct Timer {
        std::chrono::milliseconds due;
        quint64 order;
        QPointer<QObject> context;
        std::function<void()> fn;
    };
    std::chrono::milliseconds m_now{0};
    quint64 m_nextOrder = 0;
    std::vector<Timer> m_timers;
};

// A Clock a test sets by hand.
class FakeClock final : public Clock {
public:
    QDateTime current = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
    qint64 monotonic = 0;
    QDateTime now() const override { return current; }
    qint64 monotonicMs() const override { return monotonic; }
};

} // namespace quendral
