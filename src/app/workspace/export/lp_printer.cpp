/*
 * Hands a PDF to the lp program and waits a limited time for its exit. The process's signal
 * handlers and the waiting coroutine share one PrintRun: a handler stores the result and opens the
 * latch, and the coroutine then reads it. Because both sides hold the run by shared pointer,
 * either may go first. A timeout ends only the waiting, not the process.
 */
#include "lp_printer.h"

#include "base/latch.h"
#include "services/log_categories.h"
#include "base/timeout.h"

#include <QProcess>
#include <QStandardPaths>

#include <memory>

namespace quendral {

namespace {

// The result means something only once the latch is open.
struct PrintRun {
    Latch ended;
    PrintResult result;
};

// The first outcome wins and later calls change nothing. The result is stored before the latch
// opens, so whoever it wakes finds it complete.
void finish(PrintRun &run, PrintOutcome outcome, QString message = {})
{
    if (run.ended.isOpen())
        return;
    run.result = PrintResult{outcome, std::move(message)};
    run.ended.open();
}

// lp says why it refused ("lp: Error - No default destination.") on its first line.
QString firstLineOf(const QByteArray &output)
{
    for (const QByteArray &line : output.split('\n')) {
        // Blank lines are skipped: "\nlp: Error\n" gives "lp: Error". Output with no text gives an
        // empty string.
        const QString text = QString::fromLocal8Bit(line).trimmed();
        if (!text.isEmpty())
            return text;
    }
    return QString();
}

// The process has no parent: deleting a running QProcess kills it, so it deletes itself
// once it has ended (or could not start), whoever was waiting for it.
std::shared_ptr<PrintRun> startLp(const QString &program, const QString &pdfPath)
{
    auto run = std::make_shared<PrintRun>();
    auto *process = new QProcess;
    process->setProgram(program);
    // "--" ends lp's options, so a file name starting with "-" stays a file name.
    process->setArguments({QStringLiteral("--"), pdfPath});
    // If lp ever reads its input it gets end of file at once, instead of waiting on a pipe that
    // nobody writes to.
    process->setStandardInputFile(QProcess::nullDevice());
    // Error text arrives on standard error; merging the channels lets readAll() return it below.
    process->setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(process, &QProcess::finished, process,
                     [process, run](int exitCode, QProcess::ExitStatus status) {
                         // An exit code says nothing after a crash, so both conditions must hold.
                         const bool ok = status == QProcess::NormalExit && exitCode == 0;
                         if (!ok)
                             qCWarning(lcExport).noquote()
                                 << QStringLiteral("Print: lp ended with %1 %2")
                                        .arg(status == QProcess::NormalExit ? QStringLiteral("exit code")
                                                                            : QStringLiteral("a crash, code"))
                                        .arg(exitCode);
                         finish(*run, ok ? PrintOutcome::Sent : PrintOutcome::Failed,
                                ok ? QString() : firstLineOf(process->readAll()));
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, run](QProcess::ProcessError error) {
        // Only a failed start goes without a finished signal. A crash is reported there as well,
        // and that handler records it.
        if (error != QProcess::FailedToStart)
            return;
        qCWarning(lcExport).noquote() << "Print: lp could not be started";
        finish(*run, PrintOutcome::Unavailable);
        process->deleteLater();
    });
    process->start();
    return run;
}

// Taking the pointer by value keeps the run alive in the coroutine's frame during the wait.
QCoro::Task<PrintResult> waitForEnd(std::shared_ptr<PrintRun> run)
{
    co_await run->ended.wait();
    co_return run->result;
}

} // namespace

// The Delay is kept by address, so it must outlive every print still in progress, even though the
// printer itself need not.
LpPrinter::LpPrinter(Delay &delay, std::chrono::milliseconds limit) : m_delay(&delay), m_limit(limit) {}

QCoro::Task<PrintResult> LpPrinter::print(QString pdfPath)
{
    // Copied out: the printer may be gone when the wait ends.
    Delay *delay = m_delay;
    const std::chrono::milliseconds limit = m_limit;

    const QString program = QStandardPaths::findExecutable(QStringLiteral("lp"));
    if (program.isEmpty()) {
        qCWarning(lcExport).noquote() << "Print: no lp program found";
        co_return PrintResult{PrintOutcome::Unavailable, {}};
    }
    std::shared_ptr<PrintRun> run = startLp(program, pdfPath);
    QCoro::Task<PrintResult> ended = waitForEnd(run);
    QCoro::Task<std::optional<PrintResult>> waiting = withTimeout(std::move(ended), limit, *delay);
    const std::optional<PrintResult> outcome = co_await std::move(waiting);
    if (!outcome) {
        // Whole seconds: a limit of 60000 ms is logged as 60, one of 1500 ms as 1.
        qCDebug(lcExport).noquote() << QStringLiteral("Print: no answer from lp within %1 s; it is left to finish")
                                           .arg(limit.count() / 1000);
        co_return PrintResult{PrintOutcome::TimedOut, {}};
    }
    co_return *outcome;
}

} // namespace quendral
