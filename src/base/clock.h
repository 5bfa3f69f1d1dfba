#pragma once

#include "base_export.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>

#include <chrono>
#include <functional>

namespace quendral {

// Wall-clock time, injectable so tests can pin it.
class QUENDRAL_BASE_EXPORT Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // A monotonic reading for measuring durations.
    virtual qint64 monotonicMs() const = 0;

    static Clock &system();
};

// Timers, injectable so tests never sleep through real limits.
class QUENDRAL_BASE_EXPORT Delay {
public:
    virtual ~Delay() = default;

    // Runs fn on the context's thread after the given time, unless the context is gone by then.
    virtual void schedule(std::chrono::milliseconds after, QObject *context, std::function<void()> fn) = 0;

    // Suspends the calling coroutine for the given time.
    QCoro::Task<> wait(std::chrono::milliseconds after);

    static Delay &system();
};

} // namespace quendral
