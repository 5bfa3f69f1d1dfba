#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPromise>

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

namespace quendral {

// Runs jobs one after another, in the order given, on the global thread pool. The queue is
// shared with the job that drains it, so dropping the worker while a job runs frees nothing
// in use, and nothing ever waits for a running job.
class SerialWorker {
public:
    SerialWorker();

    // Fire and forget; runs after every job given earlier.
    void post(std::function<void()> job);

    // fn's result on the caller's thread, or its exception rethrown. fn owns what it touches.
    template <typename Fn> QCoro::Task<std::invoke_result_t<Fn &>> run(Fn fn)
    {
        using T = std::invoke_result_t<Fn &>;
        struct Outcome {
            std::optional<T> value;
            std::exception_ptr error;
        };
        auto promise = std::make_shared<QPromise<Outcome>>();
        QFuture<Outcome> future = promise->future();
        promise->start();
        auto job = [promise, fn = std::move(fn)]() mutable {
            Outcome out;
            try {
                out.value.emplace(fn());
            } catch (...) {
                out.error = std::current_exception();
            }
            promise->addResult(std::move(out));
            promise->finish();
        };
        enqueue(m_queue, std::move(job));
        Outcome outcome = co_await future;
        if (outcome.error)
            std::rethrow_exception(outcome.error);
        co_return std::move(*outcome.value);
    }

private:
    struct Queue {
        std::mutex mutex;
        std::deque<std::function<void()>> jobs;
        bool draining = false;
    };
    static void enqueue(const std::shared_ptr<Queue> &queue, std::function<void()> job);
    static void drain(const std::shared_ptr<Queue> &queue);

    std::shared_ptr<Queue> m_queue;
};

} // namespace quendral
