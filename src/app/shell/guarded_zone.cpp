/*
 * Brings errors that nobody handled to one log line. They arrive by four ways: Qt's message
 * handler, std::terminate, tasks started by startGuarded() and exceptions leaving an event
 * handler. Exceptions are turned to text by describeException(), and _reportFatalError() writes
 * the line.
 */
#include "guarded_zone.h"

#include "services/log_categories.h"

#include <QStringList>

#include <cstdlib>
#include <execinfo.h>

namespace quendral {

namespace {

QString currentStackTrace()
{
    void *frames[64];
    const int count = backtrace(frames, 64);
    char **symbols = backtrace_symbols(frames, count);
    if (!symbols)
        return {};
    QStringList lines;
    // Frame 0 is this function itself, so it is left out; at most 64 frames are captured.
    for (int i = 1; i < count; ++i)
        lines << QString::fromLocal8Bit(symbols[i]);
    // The strings lie in the same block as the array, so one free releases them all.
    std::free(symbols);
    return lines.join(u'\n');
}

QtMessageHandler previousHandler = nullptr;
bool hooksInstalled = false;
// Per thread, so a report on one thread does not silence an error on another.
thread_local bool reporting = false;

void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (previousHandler)
        previousHandler(type, context, message);
    else
        qt_message_output(type, context, message);
    // The report is itself a log line; it must not report itself.
    if ((type == QtCriticalMsg || type == QtFatalMsg) && !reporting)
        _reportFatalError(message);
}

void terminateHandler()
{
    const std::exception_ptr error = std::current_exception();
    _reportFatalError(error ? describeException(error) : QStringLiteral("terminate called"));
    std::abort();
}

QCoro::Task<> awaitReporting(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        _reportFatalError(describeException(std::current_exception()));
    }
}

} // namespace

void _reportFatalError(const QString &error, const QString &stackTrace)
{
    reporting = true;
    // For a caught exception this trace shows where it was reported, since the stack has already
    // unwound from the throw.
    const QString trace = stackTrace.isEmpty() ? currentStackTrace() : stackTrace;
    qCDebug(lcShell).noquote() << QStringLiteral("FATAL ERROR:\n") + error + QStringLiteral("\n\n") + trace;
    reporting = false;
}

// The pointer must not be null, as rethrowing a null one is undefined; terminateHandler() tests
// for that first.
QString describeException(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (const QString &text) {
        return text;
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

void installErrorHooks()
{
    // A second install would make messageHandler its own previous handler, and the first message
    // would recurse without end.
    if (hooksInstalled)
        return;
    hooksInstalled = true;
    previousHandler = qInstallMessageHandler(&messageHandler);
    std::set_terminate(&terminateHandler);
}

void startGuarded(QCoro::Task<> task)
{
    // Dropping the wrapper leaves it running to its end (QCoro); it holds the task.
    awaitReporting(std::move(task));
}

GuardedApplication::GuardedApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        _reportFatalError(describeException(std::current_exception()));
        // The event counts as not handled.
        return false;
    }
}

} // namespace quendral
