#include "page_pipeline.h"

#include "pdf_write_exception.h"

#include <QThread>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace quendral {

namespace {

// Page images are made on every core: at the window's own priority they would keep its thread
// waiting for a core on a busy machine. Once for each of the pipeline's threads (setpriority on
// a thread id sets that thread's nice value alone, on Linux).
void lowerPageMakerThread()
{
#ifdef Q_OS_LINUX
    constexpr int kNiceness = 10;
    thread_local bool lowered = false;
    if (lowered)
        return;
    lowered = true;
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, 0);
    if (errno == 0 && now < 19)
        setpriority(PRIO_PROCESS, gettid(), std::min(19, now + kNiceness));
#endif
}

} // namespace

PagePipeline::PagePipeline(QList<Maker> makers, std::shared_ptr<const std::atomic_bool> cancelled, int threads,
                           int window)
    : m_makers(std::move(makers)), m_cancelled(std::move(cancelled))
{
    const int threadCount = threads > 0 ? threads : std::max(1, QThread::idealThreadCount());
    m_window = window > 0 ? window : threadCount + 2;
    m_pool.setMaxThreadCount(threadCount);
    std::lock_guard lock(m_mutex);
    while (m_nextToStart < m_makers.size() && m_nextToStart < m_window)
        startNext();
}

PagePipeline::~PagePipeline()
{
    {
        // Nothing new starts once the owner has stopped taking pages.
        std::lock_guard lock(m_mutex);
        m_nextToStart = int(m_makers.size());
    }
    m_pool.waitForDone();
}

bool PagePipeline::cancelled() const { return m_cancelled && m_cancelled->load(); }

void PagePipeline::startNext()
{
    const int index = m_nextToStart++;
    Maker maker = m_makers.at(index);
    m_pool.start([this, index, maker = std::move(maker)] {
        lowerPageMakerThread();
        Made made;
        try {
            if (cancelled())
                throw PdfWriteException(QStringLiteral("The PDF was cancelled."));
            made.page = maker();
        } catch (...) {
            made.error = std::current_exception();
        }
        std::lock_guard lock(m_mutex);
        m_made.emplace(index, std::move(made));
        m_ready.notify_all();
    });
}

PdfPageImage PagePipeline::take(int index)
{
    std::unique_lock lock(m_mutex);
    Q_ASSERT(index == m_nextToTake);
    m_ready.wait(lock, [&] { return m_made.count(index) > 0; });
    Made made = std::move(m_made.at(index));
    m_made.erase(index);
    m_nextToTake = index + 1;
    if (made.error) {
        m_nextToStart = int(m_makers.size());
        std::rethrow_exception(made.error);
    }
    if (cancelled()) {
        m_nextToStart = int(m_makers.size());
        throw PdfWriteException(QStringLiteral("The PDF was cancelled."));
    }
    if (m_nextToStart < m_makers.size())
        startNext();
    return std::move(made.page);
}

} // namespace quendral
