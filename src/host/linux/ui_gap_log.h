#pragma once

#include <QElapsedTimer>
#include <QTimer>

namespace quendral {

// For measuring the real window: QUENDRAL_UI_GAP_LOG_MS=N logs every stretch longer than N ms
// in which the UI thread's event loop did not come round, with the thread's own CPU time in it
// and its time ready but waiting for a core (the rest it was blocked). Off when unset.
class UiGapLog {
public:
    UiGapLog();

private:
    static double threadCpuMs();
    static double runQueueWaitMs();
    void beat();

    int m_limitMs = 0;
    QTimer m_timer;
    QElapsedTimer m_since;
    double m_cpuSince = 0;
    double m_waitSince = 0;
};

} // namespace quendral
