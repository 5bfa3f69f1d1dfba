/*
 * Tests LpPrinter against small lp scripts instead of a real print system. init() gives each test
 * a fresh folder whose bin directory leads PATH, installLp() puts a script there, and cleanup()
 * restores PATH and drops the folder. The tests cover how the file name is passed, how the exit of
 * lp maps to an outcome, and what happens when lp is absent, cannot start or hangs.
 */
#include "tst_lp_printer.h"

#include "await.h"
#include "workspace/export/lp_printer.h"
#include "fake_delay.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <csignal>
#include <sys/types.h>

using namespace quendral;
using namespace std::chrono_literals;

// Lets the enum travel through QVariant, which the test data columns rely on.
Q_DECLARE_METATYPE(quendral::PrintOutcome)

namespace {

// Quotes a path for the shell scripts; the path itself must hold no single quote.
QByteArray quoted(const QString &path) { return "'" + QFile::encodeName(path) + "'"; }

// The state letter of /proc/<pid>/stat ('Z' for a zombie), or 0 when the process is gone.
char processState(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // The command name stands in parentheses and may itself contain spaces or ')', so only the
    // last ')' is a sure mark. In "42 (a) b) S 1" the state letter S is two characters after it.
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && close + 2 < line.size() ? line.at(close + 2) : 0;
}

} // namespace

void LpPrinterTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("bin")));
    m_path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(m_dir->filePath(QStringLiteral("bin"))) + ":" + m_path);
}

void LpPrinterTest::cleanup()
{
    // Runs after failed tests too, so a test may change PATH without restoring it.
    qputenv("PATH", m_path);
    m_dir.reset();
}

void LpPrinterTest::installLp(const QByteArray &body, const QByteArray &interpreter)
{
    QFile script(m_dir->filePath(QStringLiteral("bin/lp")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!" + interpreter + "\n" + body + "\n");
    // Closed before it is run, because Linux refuses to execute a file that is still open for
    // writing.
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

QString LpPrinterTest::makePdf(const QString &name)
{
    const QString path = m_dir->filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("%PDF-1.4\n");
    return path;
}

void LpPrinterTest::fileNameArrivesAsOneArgument_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("double quotes") << QStringLiteral("say \"hello\".pdf");
    QTest::newRow("command substitution") << QStringLiteral("$(touch pwned) `touch pwned`.pdf");
    QTest::newRow("semicolon") << QStringLiteral("a; touch pwned; b.pdf");
    QTest::newRow("newline") << QStringLiteral("first\nsecond.pdf");
    QTest::newRow("leading dash") << QStringLiteral("-d office -o x.pdf");
    QTest::newRow("spaces and unicode") << QStringLiteral("  Vertrag – Müller  .pdf");
}

void LpPrinterTest::fileNameArrivesAsOneArgument()
{
    QFETCH(QString, name);
    const QString record = m_dir->filePath(QStringLiteral("arguments"));
    // Ends each argument with a NUL, the one byte an argument cannot contain; a newline would be
    // ambiguous for the "newline" row.
    installLp("for argument in \"$@\"; do printf '%s\\0' \"$argument\"; done > " + quoted(record));
    makePdf(name);
    // Relative, so that a leading dash reaches lp as the name's first character.
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    LpPrinter printer;
    // Only the outcome is kept here, so that the working directory is restored before a failing
    // comparison can leave the test.
    const PrintOutcome outcome = test::await(printer.print(name)).outcome;
    QVERIFY(QDir::setCurrent(before));
    QCOMPARE(outcome, PrintOutcome::Sent);

    QFile recorded(record);
    QVERIFY(recorded.open(QIODevice::ReadOnly));
    QList<QByteArray> arguments = recorded.readAll().split('\0');
    // The last NUL leaves an empty piece: "--\0a.pdf\0" splits into "--", "a.pdf" and "".
    QCOMPARE(arguments.takeLast(), QByteArray());
    // The "--" ends option parsing, so a name such as "-d office -o x.pdf" counts as a file and
    // not as options.
    QCOMPARE(arguments, (QList<QByteArray>{"--", QFile::encodeName(name)}));
    // A shell that interpreted the name would have run touch in the current folder, which was
    // m_dir during the print.
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("pwned"))));
}

void LpPrinterTest::exitDecidesTheOutcome_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<PrintOutcome>("expected");
    QTest::addColumn<QString>("message");
    QTest::newRow("exit 0 is sent") << QByteArray("echo 'request id is x-1 (1 file(s))'; exit 0") << PrintOutcome::Sent
                                    << QString();
    // The script first prints an empty line, so the message has to be the first line with text,
    // and "more" must not appear in it.
    QTest::newRow("no default printer is a failure, with lp's first line")
        << QByteArray("echo >&2; echo 'lp: Error - No default destination.' >&2; echo 'more' >&2; exit 1")
        << PrintOutcome::Failed << QStringLiteral("lp: Error - No default destination.");
    // The script kills itself by signal, so there is no ordinary exit code and nothing on stderr
    // to report.
    QTest::newRow("a crash is a failure") << QByteArray("kill -KILL $$") << PrintOutcome::Failed << QString();
}

void LpPrinterTest::exitDecidesTheOutcome()
{
    QFETCH(QByteArray, body);
    QFETCH(PrintOutcome, expected);
    QFETCH(QString, message);
    installLp(body);
    LpPrinter printer;
    const PrintResult result = test::await(printer.print(makePdf(QStringLiteral("page.pdf"))));
    QCOMPARE(result.outcome, expected);
    QCOMPARE(result.message, message);
}

void LpPrinterTest::noLpIsUnavailable()
{
    // PATH now holds only the empty bin folder, which hides any lp installed on the machine.
    qputenv("PATH", QFile::encodeName(m_dir->filePath(QStringLiteral("bin"))));
    LpPrinter printer;
    QCOMPARE(test::await(printer.print(makePdf(QStringLiteral("page.pdf")))).outcome, PrintOutcome::Unavailable);
}

void LpPrinterTest::lpThatCannotStartIsUnavailable()
{
    // The script exists and is executable, but its missing interpreter makes the launch itself
    // fail.
    installLp("exit 0", "/nonexistent/interpreter");
    LpPrinter printer;
    QCOMPARE(test::await(printer.print(makePdf(QStringLiteral("page.pdf")))).outcome, PrintOutcome::Unavailable);
}

void LpPrinterTest::hungLpEndsTheWaitAtTheLimitAndIsStillReaped()
{
    const QString pidFile = m_dir->filePath(QStringLiteral("pid"));
    // exec keeps the shell's process id, so the recorded id is that of the sleep which the test
    // later inspects and ends.
    installLp("printf '%s' $$ > " + quoted(pidFile) + "\nexec sleep 600");
    FakeDelay delay;
    auto printer = std::make_unique<LpPrinter>(delay);
    QCoro::Task<PrintResult> printing = printer->print(makePdf(QStringLiteral("page.pdf")));
    // The redirection creates the file before printf fills it, so the test waits for content and
    // not for mere existence.
    QTRY_VERIFY(QFileInfo(pidFile).size() > 0);
    QFile pidRecord(pidFile);
    QVERIFY(pidRecord.open(QIODevice::ReadOnly));
    const qint64 pid = pidRecord.readAll().toLongLong();
    QVERIFY(pid > 0);

    // The workspace may drop its printer while the wait runs.
    printer.reset();
    // Brackets the limit: one millisecond short of it the task is still waiting, and the next
    // millisecond ends it.
    delay.advance(LpPrinter::defaultLimit - 1ms);
    QVERIFY(!printing.isReady());
    delay.advance(1ms);
    QTRY_VERIFY(printing.isReady());
    QCOMPARE(test::await(std::move(printing)).outcome, PrintOutcome::TimedOut);

    // Neither the end of the wait nor the printer's end stops the job.
    QTest::qWait(50);
    // A zombie still has its /proc entry, so finding the process is not enough; its state must
    // also differ from 'Z'.
    const char running = processState(pid);
    QVERIFY2(running != 0 && running != 'Z', "lp was stopped");

    // Once it ends on its own it is reaped: no zombie, and no process object left (LSan).
    QCOMPARE(::kill(pid_t(pid), SIGTERM), 0);
    // The entry disappears only after the parent has collected the exit status. The macro keeps
    // processing events while it retries, which gives the process object its chance to do so.
    QTRY_COMPARE(processState(pid), char(0));
}
