/*
 * Captures the shell's log and plays the model service and the sign-in backend for tests. ShellLog
 * routes Qt's global filter and message handler through static functions to the one live log, so
 * two logs must not overlap. The fakes hold coroutines at gates and queue sign-in events, so tests
 * must run the event loop to see results.
 */
#include "shell_fakes.h"

#include <QMetaObject>

namespace quendral::test {

namespace {
ShellLog *active = nullptr;
QLoggingCategory::CategoryFilter previousFilter = nullptr;
} // namespace

void ShellLog::filter(QLoggingCategory *category)
{
    if (previousFilter)
        previousFilter(category);
    if (active && qstrcmp(category->categoryName(), "quendral.shell") == 0)
        category->setEnabled(QtDebugMsg, true);
}

ShellLog::ShellLog()
{
    // Set first, because installFilter() at once runs the filter over the categories that exist
    // already.
    active = this;
    previousFilter = QLoggingCategory::installFilter(&ShellLog::filter);
    m_previous = qInstallMessageHandler(&ShellLog::handler);
}

ShellLog::~ShellLog()
{
    qInstallMessageHandler(m_previous);
    // Cleared before the old filter returns, so nothing reaches a log that is going away.
    active = nullptr;
    QLoggingCategory::installFilter(previousFilter);
    previousFilter = nullptr;
}

int ShellLog::countStartingWith(const QString &prefix) const
{
    return int(std::count_if(lines.begin(), lines.end(), [&](const QString &line) { return line.startsWith(prefix); }));
}

void ShellLog::handler(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    // Messages of other categories are dropped, not passed on to the previous handler.
    if (active && context.category && QByteArray(context.category) == "quendral.shell")
        active->lines << message;
}

QCoro::Task<> FakeAiPort::initEngine(std::function<void(double)> onProgress)
{
    ++initCalls;
    inFlight = true;
    status = EngineStatus::loading;
    // Reported before the gate, so a held start has already shown its progress.
    for (double value : progressToReport)
        if (onProgress)
            onProgress(value);
    if (initGate) {
        // The local copy keeps the latch alive while suspended, even if the test replaces
        // initGate.
        auto gate = initGate;
        co_await gate->wait();
    }
    inFlight = false;
    // Thrown after inFlight is cleared, so a failed start no longer counts as running.
    if (initThrows)
        throw std::runtime_error("engine exploded");
    status = EngineStatus::ready;
    ready = true;
}

QCoro::Task<bool> FakeAiPort::hasModelCached()
{
    ++cachedCalls;
    if (cacheGate) {
        auto gate = cacheGate;
        co_await gate->wait();
    }
    co_return cached;
}

void FakeAuth::listen(QObject *context, Listener listener)
{
    m_listeners.push_back({context, listener});
    if (latest)
        QMetaObject::invokeMethod(context, [listener, event = *latest] { listener(event); }, Qt::QueuedConnection);
}

void FakeAuth::send(EventKind kind, bool withSession)
{
    // Indexed by the enum's value, so the order must match EventKind.
    static const char *names[] = {"initialSession", "signedIn", "tokenRefreshed", "signedOut", "passwordRecovery",
                                  "userUpdated"};
    latest = Event{kind, withSession, QString::fromLatin1(names[int(kind)])};
    // Queued listeners run later and so already find the new session state.
    session = withSession;
    for (const Entry &entry : m_listeners)
        if (entry.context)
            QMetaObject::invokeMethod(entry.context, [listener = entry.listener, event = *latest] { listener(event); },
                                      Qt::QueuedConnection);
}

int FakeAuth::listenerCount() const
{
    return int(std::count_if(m_listeners.begin(), m_listeners.end(), [](const Entry &e) { return !e.context.isNull(); }));
}

} // namespace quendral::test
