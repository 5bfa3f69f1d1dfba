/*
 * Lets worker threads pause while the UI thread has work. Input and paint events seen by the
 * application's event filter set a busy flag; the event dispatcher clears it when the loop is
 * about to sleep and wakes the waiting workers. Workers call yieldWhileBusy, which waits for that
 * moment up to a limit.
 */
#include "window_activity.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QThread>

namespace quendral {

// Turning this off stops new marks; one already set stays until the loop next goes idle.
std::atomic<bool> WindowActivity::enabled{true};

WindowActivity::WindowActivity()
{
    QCoreApplication::instance()->installEventFilter(this);
    // The loop about to sleep has nothing left to do: the workers may go on.
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &WindowActivity::markIdle);
}

WindowActivity *WindowActivity::watchApplication()
{
    QCoreApplication *app = QCoreApplication::instance();
    // Off the application's thread there is no watcher to be had, since its children may only be
    // touched there.
    if (!app || QThread::currentThread() != app->thread())
        return nullptr;
    if (auto *watching = app->findChild<WindowActivity *>(QString(), Qt::FindDirectChildrenOnly))
        return watching;
    auto *watcher = new WindowActivity;
    watcher->setParent(app);
    return watcher;
}

bool WindowActivity::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::UpdateRequest:
    case QEvent::Paint:
    case QEvent::Expose:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::Resize:
        markBusy();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void WindowActivity::markBusy()
{
    if (enabled.load(std::memory_order_relaxed))
        m_busy.store(true, std::memory_order_relaxed);
}

void WindowActivity::markIdle()
{
    if (!m_busy.exchange(false, std::memory_order_relaxed))
        return;
    // The flag is cleared first, then the lock taken: a worker that still saw it set is by then
    // asleep in its wait, so the wake-up cannot slip past it.
    std::lock_guard lock(m_mutex);
    m_idle.notify_all();
}

void WindowActivity::yieldWhileBusy()
{
    using Clock = std::chrono::steady_clock;
    // After a wait cut short by the limit, the worker reads on until this time without waiting.
    thread_local Clock::time_point readOnUntil;
    if (!busy() || Clock::now() < readOnUntil)
        return;
    const Clock::time_point from = Clock::now();
    std::unique_lock lock(m_mutex);
    ++m_waiting;
    const bool idle = m_idle.wait_for(lock, longestWait, [this] { return !busy(); });
    --m_waiting;
    const Clock::time_point to = Clock::now();
    m_waitedMs += long(std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count());
    // If the loop stays busy, waits and stretches of reading of equal length take turns, so the
    // worker is slowed but not stopped.
    if (!idle)
        readOnUntil = to + longestWait;
}

} // namespace quendral
