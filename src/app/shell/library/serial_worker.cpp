/*
 * Runs queued jobs in order on the shared pool without owning a thread. Queueing starts a drainer
 * only when none is active, so at most one runs per queue.
 */
#include "shell/library/serial_worker.h"

#include "services/worker_pool.h"

#include <QtConcurrent/QtConcurrentRun>

namespace quendral {

SerialWorker::SerialWorker() : m_queue(std::make_shared<Queue>()) {}

void SerialWorker::post(std::function<void()> job)
{
    enqueue(m_queue, std::move(job));
}

void SerialWorker::enqueue(const std::shared_ptr<Queue> &queue, std::function<void()> job)
{
    {
        std::lock_guard lock(queue->mutex);
        queue->jobs.push_back(std::move(job));
        if (queue->draining)
            return;
        queue->draining = true;
    }
    auto drainer = [queue] { drain(queue); };
    // The future is not kept: the drainer reports through each job's own promise.
    (void)QtConcurrent::run(&workerPool(), std::move(drainer));
}

void SerialWorker::drain(const std::shared_ptr<Queue> &queue)
{
    for (;;) {
        std::function<void()> job;
        {
            std::lock_guard lock(queue->mutex);
            if (queue->jobs.empty()) {
                // Cleared under the lock that found the queue empty, so a job added right
                // afterwards starts a new drainer and is not stranded.
                queue->draining = false;
                return;
            }
            job = std::move(queue->jobs.front());
            queue->jobs.pop_front();
        }
        // Runs outside the lock, so other threads can queue jobs meanwhile.
        job();
    }
}

} // namespace quendral
