#include "services/worker_pool.h"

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
        return true;
    }();
    (void)sized;
    return pool;
}

} // namespace quendral
