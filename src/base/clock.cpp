/*
 * Supplies the process-wide system clock and timer, each built on first use, and a coroutine wait
 * on top of schedule().
 */
#include "clock.h"

#include "latch.h"

#include <QElapsedTimer>
#include <QTimer>

#include <memory>

namespace quendral {

namespace {

class SystemClock final : public Clock {
public:
    // Monotonic readings count from this start, so only differences between them mean anything.
    SystemClock() { m_timer.start(); }
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    qint64 monotonicMs() const override { return m_timer.elapsed(); }

private:
    QElapsedTimer m_timer;
};

class SystemDelay final : public Delay {
public:
    void schedule(std::chrono::milliseconds after, QObject *context, std::function<void()> fn) override
    {
        QTimer::singleShot(after, context, std::move(fn));
    }
};

} // namespace

Clock &Clock::system()
{
    static SystemClock clock;
    return clock;
}

Delay &Delay::system()
{
    static SystemDelay delay;
    return delay;
}

QCoro::Task<> Delay::wait(std::chrono::milliseconds after)
{
    // The coroutine frame owns the latch, which is also the timer's context: destroying the frame
    // drops the pending callback.
    auto latch = std::make_unique<Latch>();
    Latch *gate = latch.get();
    schedule(after, gate, [gate] { gate->open(); });
    co_await latch->wait();
}

} // namespace quendral
