#pragma once

#include <QObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace quendral {

// Whether the window's thread has input or painting to do, for the recognition workers to step
// aside while it has. A worker's nice value, once raised, cannot be lowered again without
// privileges, so the workers run at the program's own priority and yield by waiting instead:
// between words, while the window handles an input event or a paint and until its event loop
// next goes idle. A window that never goes idle cannot hold them: after waiting `longestWait`
// a worker reads on for as long before it waits again, so that it keeps its share of the cores
// against the other programs.
class WindowActivity : public QObject {
    Q_OBJECT
public:
    // The one watching the application's own thread, made there on first use and gone with the
    // application; none when the caller is not on that thread or there is no application. Whoever
    // holds it lets it go before the application ends.
    static WindowActivity *watchApplication();

    // On a worker: returns at once when the window is idle, else when it goes idle or the wait
    // grows too long.
    void yieldWhileBusy();
    bool busy() const { return m_busy.load(std::memory_order_relaxed); }

    // For measuring: how long the workers have stood aside in all, and how many stand aside now.
    std::chrono::milliseconds waited() const { return std::chrono::milliseconds(m_waitedMs.load()); }
    int waitingWorkers() const { return m_waiting.load(); }
    // Off for measuring the program as it ran before; on by default.
    static std::atomic<bool> enabled;

    static constexpr std::chrono::milliseconds longestWait{100};

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    WindowActivity();
    void markBusy();
    void markIdle();

    std::atomic<bool> m_busy{false};
    std::atomic<long> m_waitedMs{0};
    std::atomic<int> m_waiting{0};
    std::mutex m_mutex;
    std::condition_variable m_idle;
};

} // namespace quendral
