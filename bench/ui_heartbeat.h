#pragma once
// What the UI-thread benchmarks watch the event loop with.

#include "cpu_time.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace quendral::bench {

// The longest gap between two firings of a timer on the UI thread while it runs, in wall time
// and in the thread's own CPU time (on a shared machine the wall time also holds waits for a
// core).
class Heartbeat {
public:
    explicit Heartbeat(int intervalMs = 0)
    {
        m_timer.setInterval(intervalMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_since.nsecsElapsed());
            m_since.restart();
            const double cpu = threadCpuMs();
            m_longestCpu = std::max(m_longestCpu, cpu - m_cpuSince);
            m_cpuSince = cpu;
        });
        m_since.start();
        m_cpuSince = threadCpuMs();
        m_timer.start();
    }
    double longestMs() const { return double(m_longest) / 1e6; }
    double longestCpuMs() const { return m_longestCpu; }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
    double m_cpuSince = 0;
    double m_longestCpu = 0;
};

// Runs the event loop until done() holds; false when ms passed first.
inline bool waitUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace quendral::bench
