#pragma once
// What the UI-thread benchmarks watch the event loop with.

#include "cpu_time.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include <time.h>

namespace quendral::bench {

// The system's monotonic clock, the same in every process: what phases and ticks of two
// programs are lined up by.
inline qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The thread's time so far standing ready but waiting for a core, from the scheduler.
inline double runQueueWaitMs()
{
    QFile stat(QStringLiteral("/proc/thread-self/schedstat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = stat.readAll().simplified().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() / 1e6 : 0;
}

// The longest gap between two firings of a timer on the UI thread while it runs, in wall time
// and in the thread's own CPU time (on a shared machine the wall time also holds waits for a
// core), and the gaps over the 50 ms goal. With `readWaits` it also reads, for the longest gap,
// how long the thread waited for a core (a file read a firing, so not for a 0 ms timer).
class Heartbeat {
public:
    explicit Heartbeat(int intervalMs = 0, bool readWaits = false) : m_readWaits(readWaits)
    {
        m_timer.setInterval(intervalMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 gap = m_since.nsecsElapsed();
            m_since.restart();
            const double cpu = threadCpuMs();
            m_longestCpu = std::max(m_longestCpu, cpu - m_cpuSince);
            m_cpuSince = cpu;
            if (m_readWaits) {
                const double wait = runQueueWaitMs();
                if (gap > m_longest)
                    m_longestWait = wait - m_waitSince;
                m_waitSince = wait;
            }
            m_longest = std::max(m_longest, gap);
            if (gap > kStallNs) {
                ++m_stalls;
                m_stalled += gap;
            }
            if (gap > kFreezeNs)
                ++m_freezes;
            if (m_keepTicks)
                m_ticks.emplace_back(monotonicNs(), gap);
        });
        m_since.start();
        m_cpuSince = threadCpuMs();
        if (m_readWaits)
            m_waitSince = runQueueWaitMs();
        m_timer.start();
    }
    // Keeps every firing's time and gap, for gaps looked up by phase afterwards.
    void keepTicks() { m_keepTicks = true; }
    // Every firing kept: its monotonic time and the gap that ended there, in ns.
    const std::vector<std::pair<qint64, qint64>> &ticks() const { return m_ticks; }
    double longestMs() const { return double(m_longest) / 1e6; }
    double longestCpuMs() const { return m_longestCpu; }
    // Of the longest gap, the time the UI thread stood ready but waited for a core.
    double longestWaitMs() const { return m_longestWait; }
    int stalls() const { return m_stalls; }
    double stalledMs() const { return double(m_stalled) / 1e6; }
    // Gaps over half a second: the window plainly frozen.
    int freezes() const { return m_freezes; }

private:
    static constexpr qint64 kStallNs = 50'000'000;
    static constexpr qint64 kFreezeNs = 500'000'000;
    const bool m_readWaits;
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
    double m_cpuSince = 0;
    double m_longestCpu = 0;
    double m_waitSince = 0;
    double m_longestWait = 0;
    int m_stalls = 0;
    int m_freezes = 0;
    qint64 m_stalled = 0;
    bool m_keepTicks = false;
    std::vector<std::pair<qint64, qint64>> m_ticks;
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
