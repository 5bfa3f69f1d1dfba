#pragma once

#include "clock.h"
#include "latch.h"

#include <QCoroTask>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace quendral {

namespace detail {

template <typename T> struct TimeoutState : Latch {
    std::optional<T> value;
    std::exception_ptr error;
    bool finished = false;
};

template <> struct TimeoutState<void> : Latch {
    std::exception_ptr error;
    bool finished = false;
};

template <typename T>
QCoro::Task<> runInto(QCoro::Task<T> work, std::shared_ptr<TimeoutState<T>> state)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(work);
        else
            state->value.emplace(co_await std::move(work));
    } catch (...) {
        state->error = std::current_exception();
    }
    state->finished = true;
    state->open();
}

template <typename T>
QCoro::Task<bool> waitAtMost(std::shared_ptr<TimeoutState<T>> state, QCoro::Task<T> work,
                             std::chrono::milliseconds limit, Delay &delay)
{
    // The runner is not awaited: dropping its task leaves the work running to its end, while
    // only this wait gives up at the limit.
    [[maybe_unused]] auto runner = runInto<T>(std::move(work), state);
    if (!state->finished) {
        std::weak_ptr<TimeoutState<T>> weak = state;
        delay.schedule(limit, state.get(), [weak] {
            if (auto s = weak.lock())
                s->open();
        });
        co_await state->wait();
    }
    if (state->finished && state->error)
        std::rethrow_exception(state->error);
    co_return state->finished;
}

} // namespace detail

// Waits for work at most `limit`. Yields its result, or nothing when the limit came first; the
// work itself is not stopped and runs on to its end. The work's exception is rethrown.
template <typename T>
QCoro::Task<std::optional<T>> withTimeout(QCoro::Task<T> work, std::chrono::milliseconds limit,
                                          Delay &delay = Delay::system())
{
    auto state = std::make_shared<detail::TimeoutState<T>>();
    const bool finished = co_await detail::waitAtMost<T>(state, std::move(work), limit, delay);
    if (!finished)
        co_return std::nullopt;
    co_return std::move(state->value);
}

// The same for work without a result: true when it finished within the limit.
inline QCoro::Task<bool> withTimeout(QCoro::Task<void> work, std::chrono::milliseconds limit,
                                     Delay &delay = Delay::system())
{
    auto state = std::make_shared<detail::TimeoutState<void>>();
    co_return co_await detail::waitAtMost<void>(state, std::move(work), limit, delay);
}

} // namespace quendral
