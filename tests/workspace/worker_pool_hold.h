#pragma once

#include "services/worker_pool.h"

#include <QSemaphore>
#include <QThreadPool>

#include <memory>

namespace wstest {

// Keeps every thread of the worker pool busy, so that work handed to it (the library's file
// copies) waits until release(). The tasks share their semaphores with the hold, and the hold
// ends only once every task has returned: a task scheduled late never blocks on a semaphore of
// a later hold, nor keeps a pool thread for ever.
struct PoolHold {
    struct Shared {
        QSemaphore started;
        QSemaphore gate;
        QSemaphore finished;
    };
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    int threads = quendral::workerPool().maxThreadCount();
    bool released = false;
    PoolHold()
    {
        for (int i = 0; i < threads; ++i)
            quendral::workerPool().start([shared = shared] {
                shared->started.release();
                shared->gate.acquire();
                shared->finished.release();
            });
        shared->started.acquire(threads);
    }
    PoolHold(const PoolHold &) = delete;
    PoolHold &operator=(const PoolHold &) = delete;
    ~PoolHold()
    {
        release();
        shared->finished.acquire(threads);
    }
    void release()
    {
        if (!released)
            shared->gate.release(threads);
        released = true;
    }
};

} // namespace wstest
