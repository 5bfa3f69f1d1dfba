#pragma once

#include "services/worker_pool.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace quendral {

// Runs fn on the program's worker pool and resumes the caller on its own thread with fn's
// result, or rethrows whatever fn threw (QtConcurrent itself only carries QException).
// fn must own everything it touches: give it copies, never pointers into caller state.
// The closures are named locals: GCC 12 destroys some temporaries of a co_await expression
// twice, so none with a destructor that matters is built inside one.
template <typename Fn> QCoro::Task<std::invoke_result_t<Fn &>> runInWorker(Fn fn)
{
    using T = std::invoke_result_t<Fn &>;
    if constexpr (std::is_void_v<T>) {
        auto job = [fn = std::move(fn)]() mutable {
            try {
                fn();
            } catch (...) {
                return std::current_exception();
            }
            return std::exception_ptr();
        };
        QFuture<std::exception_ptr> future = QtConcurrent::run(&workerPool(), std::move(job));
        const std::exception_ptr error = co_await future;
        if (error)
            std::rethrow_exception(error);
    } else {
        struct Outcome {
            std::optional<T> value;
            std::exception_ptr error;
        };
        auto job = [fn = std::move(fn)]() mutable {
            Outcome out;
            try {
                out.value.emplace(fn());
            } catch (...) {
                out.error = std::current_exception();
            }
            return out;
        };
        QFuture<Outcome> future = QtConcurrent::run(&workerPool(), std::move(job));
        Outcome outcome = co_await future;
        if (outcome.error)
            std::rethrow_exception(outcome.error);
        co_return std::move(*outcome.value);
    }
}

} // namespace quendral
