/*
 * Keeps the counts that decide when pages render and are recognised, and stores recognitions until
 * the scan takes them. It starts no work itself: callers must report each start and finish, or the
 * budget drifts.
 */
#include "workspace/intake_scheduler.h"

#include <algorithm>

namespace quendral {

void IntakeScheduler::reset()
{
    m_jobs.clear();
    m_nextRecognition = 0;
    m_recognitionsRunning = 0;
    m_rendersRunning = 0;
    m_rendersWaiting = 0;
    m_pagesTaken = 0;
}

void IntakeScheduler::renderStarted()
{
    ++m_rendersRunning;
    --m_rendersWaiting;
}

std::optional<int> IntakeScheduler::nextRecognition(int arrived)
{
    if (m_nextRecognition >= arrived || m_rendersWaiting != 0 || inFlight() >= m_parallelism)
        return std::nullopt;
    return m_nextRecognition++;
}

void IntakeScheduler::recognitionStarted(Job job, int page)
{
    ++m_recognitionsRunning;
    m_jobs.insert_or_assign(page, std::move(job));
}

void IntakeScheduler::scanStarted()
{
    m_pagesTaken = 0;
    m_nextRecognition = 0;
}

QCoro::Task<RecognisedPage> IntakeScheduler::takeJob(int page)
{
    // A page the scan starts itself may lie beyond the mark, which then moves past it. The page
    // must have a job, as at() throws otherwise.
    m_nextRecognition = std::max(m_nextRecognition, page + 1);
    QCoro::Task<RecognisedPage> task = std::move(m_jobs.at(page).task);
    m_jobs.erase(page);
    return task;
}

int IntakeScheduler::pagesDone() const
{
    int done = m_pagesTaken;
    for (const auto &[page, job] : m_jobs) {
        // Earlier pages are already in the taken count. With 2 taken and pages 3 and 4 finished,
        // the result is 4.
        if (page >= m_pagesTaken && *job.finished)
            ++done;
    }
    return done;
}

} // namespace quendral
