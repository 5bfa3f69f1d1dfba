/*
 * A timer on the UI thread's event loop measures how late the loop comes round. The constructor
 * starts it only for a positive limit; each beat then compares the clock, the thread's CPU time
 * and its wait for a core with the readings of the beat before, and logs a gap above the limit.
 */
#include "ui_gap_log.h"

#include <QFile>
#include <QList>
#include <QLoggingCategory>

#include <time.h>

Q_DECLARE_LOGGING_CATEGORY(lcHost)

namespace quendral {

UiGapLog::UiGapLog()
{
    bool ok = false;
    m_limitMs = qEnvironmentVariableIntValue("QUENDRAL_UI_GAP_LOG_MS", &ok);
    if (!ok || m_limitMs <= 0)
        return;
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(5);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { beat(); });
    // The first readings are taken before the timer starts, so the first beat does not report the
    // thread's whole past as one gap.
    m_since.start();
    m_cpuSince = threadCpuMs();
    m_waitSince = runQueueWaitMs();
    m_timer.start();
}

double UiGapLog::threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// From the scheduler's account of this thread: its second field is the time spent runnable.
double UiGapLog::runQueueWaitMs()
{
    QFile stat(QStringLiteral("/proc/thread-self/schedstat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = stat.readAll().simplified().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() / 1e6 : 0;
}

void UiGapLog::beat()
{
    const qint64 gapMs = m_since.restart();
    const double cpu = threadCpuMs();
    const double wait = runQueueWaitMs();
    if (gapMs > m_limitMs)
        qCInfo(lcHost).noquote() << QStringLiteral("Host: UI thread gap of %1 ms: %2 ms its own work, %3 ms waiting for a core")
                                        .arg(gapMs)
                                        .arg(qRound(cpu - m_cpuSince))
                                        .arg(qRound(wait - m_waitSince));
    // Moved on at each beat, logged or not, so the next report covers its own gap alone.
    m_cpuSince = cpu;
    m_waitSince = wait;
}

} // namespace quendral
