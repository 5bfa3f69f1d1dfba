#include "services/worker_pool.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace quendral {

QThreadPool &workerPool()
{
    static QThreadPool pool;
    static const bool sized = [] {
        pool.setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
        pool.setObjectName(QStringLiteral("quendral-workers"));
        // Work still queued when the application ends is dropped then, before the statics go:
        // a pool that starts a thread for it while it is being destroyed races its own end.
        qAddPostRoutine([] { pool.clear(); });
        return true;
    }();
    (void)sized;
    return pool;
}

QThreadPool &displayPool()
{
    static QThreadPool pool;
    static const bool sized = [] {
        pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount() / 4, 1, 2));
        pool.setObjectName(QStringLiteral("quendral-display"));
        // Work still queued when the application ends is dropped then, before the statics go:
        // a pool that starts a thread for it while it is being destroyed races its own end.
        qAddPostRoutine([] { pool.clear(); });
        return true;
    }();
    (void)sized;
    return pool;
}

} // namespace quendral
