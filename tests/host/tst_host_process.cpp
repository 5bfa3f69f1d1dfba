/*
 * Starts the built program as child processes and checks how instances find each other, hand over
 * a path and end on a signal. The environment points every folder the program uses below one
 * temporary base, and runtimeFolder() and guardFolder() name the places of socket and lock there,
 * so these three must change together. Either FakePrimary plays the running instance or a real
 * first process does; in that case a test waits until canConnect() succeeds before it starts the
 * second. Results are read from exit codes, the log on standard error, files and the socket.
 */
#include "tst_host_process.h"

#include "hand_over.h"
#include "single_instance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QSettings>
#include <QTest>

#include <csignal>

using namespace quendral;

namespace {

const QString kProgram = QStringLiteral(QUENDRAL_PROGRAM);

// A stand-in for the running instance: holds the lock, listens, records the one frame it gets.
struct FakePrimary {
    FakePrimary(const QString &guardFolder, const QString &folder)
        : lock(QDir(guardFolder).filePath(SingleInstance::lockFileName()))
    {
        // Both folders must exist before the lock is tried and the socket opened. A failure is
        // only recorded in locked and listening, which the tests check first, because a
        // constructor cannot report a failed test.
        QDir().mkpath(guardFolder);
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Does not wait: if another process holds the lock, the test should fail at once.
        locked = lock.tryLock(0);
        // Has to be set before listen(), which applies it to the socket it creates.
        server.setSocketOptions(QLocalServer::UserAccessOption);
        listening = server.listen(QDir(folder).filePath(SingleInstance::socketFileName()));
        // These handlers run only while the test's event loop turns, so a test using this struct
        // must wait with QTRY_ macros; QProcess::waitForFinished() would block the answer the
        // child is waiting for.
        QObject::connect(&server, &QLocalServer::newConnection, &server, [this] {
            QLocalSocket *socket = server.nextPendingConnection();
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                // A frame may arrive in several pieces, so the bytes are gathered and judged again
                // each time. A rejected frame is answered too, as it is no longer incomplete.
                received += socket->readAll();
                if (parseHandOverFrame(received.toStdString()).status != HandOverFrame::Status::Incomplete) {
                    socket->write("\x01", 1);
                    // Closes only after the pending answer byte has been written, which abort()
                    // would not do.
                    socket->disconnectFromServer();
                }
            });
        });
    }
    QLockFile lock;
    QLocalServer server;
    QByteArray received;
    bool locked = false;
    bool listening = false;
};

// Pages that take long to draw: each paints one form of many small squares, over and over. A
// few kilobytes on disk, seconds to minutes of drawing per page.
QByteArray slowPagesPdf(int pages)
{
    QByteArray squares = "0 g\n";
    // The remainders keep the squares on the 595 by 842 page: the largest corner is 589, 829 and
    // each square is 2 wide. For i = 16, 592 % 590 gives x = 2.
    for (int i = 0; i < 20000; ++i)
        squares += QByteArray::number((i * 37) % 590) + ' ' + QByteArray::number((i * 91) % 830) + " 2 2 re f\n";
    // Each page draws the form 120 times, so 20000 squares become 2.4 million fills while the file
    // stores them once.
    const QByteArray content = QByteArray("/F0 Do\n").repeated(120);
    // An object's number is its place in this list plus 1: 1 catalog, 2 page tree, 3 form, 4
    // content shared by the pages. The page tree stays empty until the pages are known; inserting
    // an entry would shift the numbers written into the others.
    QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>", {},
        "<< /Type /XObject /Subtype /Form /BBox [0 0 595 842] /Length " + QByteArray::number(squares.size()) +
            " >>\nstream\n" + squares + "\nendstream",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream"};
    QByteArray kids;
    for (int page = 0; page < pages; ++page) {
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /XObject << /F0 3 0 R >> >> "
                       "/Contents 4 0 R >>");
        // After the append the list's size is the number of the page just added: the first page is
        // object 5, and with 60 pages the last is 64.
        kids += QByteArray::number(objects.size()) + " 0 R ";
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>";
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // The cross-reference table needs the byte position where each object starts, so it is
        // noted before the object is written.
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // The count includes the free entry 0: two pages give six objects and the line "0 7".
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // An entry must be exactly 20 bytes: ten digits padded with zeros, then ten more characters,
    // the space before the line end among them.
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// Tells whether something listens on the socket. It drops the connection without sending a frame,
// so the program must put up with such visits and not count them as a hand-over.
bool canConnect(const QString &socketPath)
{
    QLocalSocket probe;
    probe.connectToServer(socketPath);
    const bool connected = probe.waitForConnected(200);
    probe.abort();
    return connected;
}

} // namespace

// Qt Test calls this before each test function and each data row. That is why it must succeed on
// folders that already exist, as mkpath does.
void HostProcessTest::init()
{
    QVERIFY(m_base.isValid());
    for (const char *sub : {"run", "home", "elsewhere/sub"})
        QVERIFY(QDir(m_base.path()).mkpath(QString::fromLatin1(sub)));
    // A runtime folder has to belong to the user alone, as the XDG base directory rules ask.
    QVERIFY(QFile::setPermissions(QDir(m_base.path()).filePath(QStringLiteral("run")),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

QString HostProcessTest::runtimeFolder() const
{
    return QDir(m_base.path()).filePath(QStringLiteral("run/quendral"));
}

QString HostProcessTest::guardFolder() const
{
    return QDir(m_base.path()).filePath(QStringLiteral("home/XDG_DATA_HOME/com.quendral/quendral"));
}

QProcessEnvironment HostProcessTest::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QDir base(m_base.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), base.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("HOME"), base.filePath(QStringLiteral("home")));
    // Each variable gets a folder of its own name below home, so XDG_DATA_HOME points to
    // home/XDG_DATA_HOME. This keeps the user's real settings and locks out of the tests.
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        env.insert(QString::fromLatin1(name), base.filePath(QStringLiteral("home/") + QString::fromLatin1(name)));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The tests search standard error for debug lines, which this rule turns on.
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("quendral.*.debug=true"));
    // So that every start goes through the thread-limit re-execution.
    env.remove(QStringLiteral("OMP_THREAD_LIMIT"));
    // A value inherited from the caller's shell could end the programs before a test is done with
    // them.
    env.remove(QStringLiteral("QUENDRAL_SMOKE_EXIT"));
    return env;
}

void HostProcessTest::skipOnboarding() const
{
    QSettings settings(QDir(m_base.path()).filePath(QStringLiteral("home/XDG_CONFIG_HOME/com.quendral/quendral.conf")),
                       QSettings::IniFormat);
    settings.setValue(QStringLiteral("has_completed_onboarding"), true);
    // Writes the file now, because the program reads it from another process.
    settings.sync();
    QCOMPARE(settings.status(), QSettings::NoError);
}

void HostProcessTest::secondStartSendsTheAbsolutePathAndExits()
{
    FakePrimary primary(guardFolder(), runtimeFolder());
    QVERIFY(primary.locked && primary.listening);

    QProcess second;
    second.setProcessEnvironment(environment());
    second.setWorkingDirectory(QDir(m_base.path()).filePath(QStringLiteral("elsewhere")));
    // Besides the path there are a Qt option with its value, a flag and an empty argument. Only
    // "sub/Zoë 1.pdf" may be picked; "offscreen" has no dash and would be taken if Qt's options
    // were not removed first.
    second.start(kProgram, {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("-x"), QString(),
                            QStringLiteral("sub/Zoë 1.pdf")});
    QVERIFY(second.waitForStarted());
    // Polls with the event loop running, so that the fake primary can read the frame and answer
    // it.
    QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 30000);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);

    const std::string expected =
        QDir(m_base.path()).filePath(QStringLiteral("elsewhere/sub/Zoë 1.pdf")).toStdString();
    // Compares the whole frame, so anything sent before or after it would fail as well.
    QCOMPARE(primary.received.toStdString(), encodeHandOverFrame(expected));
    // A second start builds neither window nor module.
    QVERIFY(!second.readAllStandardError().contains("[main] Started"));
}

void HostProcessTest::secondStartWithFlagsOnlySendsNoPath()
{
    FakePrimary primary(guardFolder(), runtimeFolder());
    QVERIFY(primary.locked && primary.listening);
    QProcess second;
    second.setProcessEnvironment(environment());
    second.start(kProgram, {QStringLiteral("--verbose")});
    QVERIFY(second.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 30000);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(primary.received.toStdString(), encodeHandOverFrame(std::nullopt));
}

// Follows one socket and lock through a life cycle: a first instance runs, a second start leaves
// it undisturbed, the first is killed, the next start takes over what it left, and a last start
// hands a file to that one.
void HostProcessTest::primaryRunsOnAndALockLeftByAKillIsTakenOver()
{
    const QString socketPath = QDir(runtimeFolder()).filePath(SingleInstance::socketFileName());
    QProcess first;
    first.setProcessEnvironment(environment());
    first.start(kProgram, {});
    QVERIFY(first.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(canConnect(socketPath), 30000);

    // The thread limit was set by re-executing, in the same process.
    QFile environ(QStringLiteral("/proc/%1/environ").arg(first.processId()));
    // The kernel shows here the environment a process was last executed with; setting the variable
    // at run time would not appear. As the process id is still the one QProcess started, the
    // re-execution kept the process.
    QVERIFY(environ.open(QIODevice::ReadOnly));
    QVERIFY(environ.readAll().split('\0').contains("OMP_THREAD_LIMIT=1"));

    QProcess plain;
    plain.setProcessEnvironment(environment());
    plain.start(kProgram, {});
    QVERIFY(plain.waitForFinished(30000));
    QCOMPARE(plain.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);

    ::kill(pid_t(first.processId()), SIGKILL);
    // SIGKILL leaves no chance to clean up, so the lock file must remain while nobody answers on
    // the socket. The following start has to see that the lock's owner is gone.
    QVERIFY(first.waitForFinished(10000));
    QVERIFY(QFile::exists(QDir(guardFolder()).filePath(SingleInstance::lockFileName())));
    QVERIFY(!canConnect(socketPath));

    QProcessEnvironment endsAfterHandOver = environment();
    endsAfterHandOver.insert(QStringLiteral("QUENDRAL_SMOKE_EXIT"), QStringLiteral("hand-over"));
    QProcess next;
    next.setProcessEnvironment(endsAfterHandOver);
    next.start(kProgram, {});
    QVERIFY(next.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(canConnect(socketPath), 30000);

    QProcess sender;
    sender.setProcessEnvironment(environment());
    sender.setWorkingDirectory(m_base.path());
    sender.start(kProgram, {QStringLiteral("a.pdf")});
    QVERIFY(sender.waitForFinished(30000));
    QCOMPARE(sender.exitCode(), 0);
    QVERIFY(sender.readAllStandardError().contains("handed over to the running instance"));

    // This instance is not signalled: with the hand-over setting it must end by itself once the
    // file has arrived.
    QVERIFY(next.waitForFinished(30000));
    QCOMPARE(next.exitStatus(), QProcess::NormalExit);
    QCOMPARE(next.exitCode(), 0);
}

void HostProcessTest::runningProgramReceivesTheHandedOverFile()
{
    const QString socketPath = QDir(runtimeFolder()).filePath(SingleInstance::socketFileName());
    const QString file = QDir(m_base.path()).filePath(QStringLiteral("elsewhere/sub/Zoë 1.pdf"));
    {
        // The block ends the painter and then the writer, which completes the PDF before a program
        // opens it.
        QPdfWriter writer(file);
        QPainter painter(&writer);
        painter.drawText(QPointF(100, 100), QStringLiteral("Handed over"));
    }

    QProcess first;
    first.setProcessEnvironment(environment());
    first.start(kProgram, {});
    QVERIFY(first.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(canConnect(socketPath), 30000);

    QProcess second;
    second.setProcessEnvironment(environment());
    second.setWorkingDirectory(QDir(m_base.path()).filePath(QStringLiteral("elsewhere")));
    second.start(kProgram, {QStringLiteral("sub/Zoë 1.pdf")});
    QVERIFY(second.waitForFinished(30000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);

    // The application module of the running program, not only its host, got the absolute path.
    const QByteArray expected = ("[file_open] Received from native: " + file).toUtf8() + '\n';
    QByteArray log;
    // Reading takes the output away from the process, so the pieces are added up; the expected
    // line may come split over two reads.
    QTRY_VERIFY_WITH_TIMEOUT((log += first.readAllStandardError()).contains(expected), 30000);
    // The file must be opened once, not once by the host and again by the module.
    QCOMPARE(log.count(expected), 1);
    QCOMPARE(first.state(), QProcess::Running);

    first.terminate();
    if (!first.waitForFinished(10000)) {
        first.kill();
        first.waitForFinished(10000);
    }
}

void HostProcessTest::startsUnderAnotherRuntimeFolderAreOneInstance()
{
    const QString socketPath = QDir(runtimeFolder()).filePath(SingleInstance::socketFileName());
    QProcessEnvironment endsAfterHandOver = environment();
    endsAfterHandOver.insert(QStringLiteral("QUENDRAL_SMOKE_EXIT"), QStringLiteral("hand-over"));
    QProcess first;
    first.setProcessEnvironment(endsAfterHandOver);
    first.start(kProgram, {});
    QVERIFY(first.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(canConnect(socketPath), 30000);

    // The same user and library, seen from a session without the same runtime folder.
    for (const bool unset : {false, true}) {
        QProcessEnvironment other = environment();
        if (unset)
            other.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        else
            other.insert(QStringLiteral("XDG_RUNTIME_DIR"), QDir(m_base.path()).filePath(QStringLiteral("elsewhere")));
        QProcess second;
        second.setProcessEnvironment(other);
        second.setWorkingDirectory(m_base.path());
        // The start without a path comes first. The first instance has to outlive it to serve the
        // second pass, whose b.pdf lets it end by itself after the loop.
        second.start(kProgram, {unset ? QStringLiteral("b.pdf") : QStringLiteral("--")});
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitCode(), 0);
        const QByteArray log = second.readAllStandardError();
        QVERIFY2(log.contains("handed over to the running instance"), log.constData());
    }
    QVERIFY(first.waitForFinished(30000));
    QCOMPARE(first.exitCode(), 0);
}

void HostProcessTest::anUnreadableLockStillEndsInAWindow()
{
    // Wherever a lock was looked for.
    for (const QString &folder : {guardFolder(), runtimeFolder()}) {
        // Garbage goes into both folders, so no readable lock is found in either and the program
        // cannot learn who holds it. It must still show a window instead of giving up.
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QFile lock(QDir(folder).filePath(SingleInstance::lockFileName()));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        QCOMPARE(lock.write("garbage\n"), 8);
    }

    // The picture is taken of the window once it is shown.
    const QString picture = QDir(m_base.path()).filePath(QStringLiteral("window.png"));
    QProcessEnvironment shown = environment();
    shown.insert(QStringLiteral("QUENDRAL_SMOKE_EXIT"), QStringLiteral("1"));
    shown.insert(QStringLiteral("QUENDRAL_SMOKE_SCREENSHOT"), picture);
    QProcess start;
    start.setProcessEnvironment(shown);
    start.start(kProgram, {});
    QVERIFY(start.waitForFinished(60000));
    QCOMPARE(start.exitCode(), 0);
    // The exit code alone would not prove that a window appeared; the picture does.
    QVERIFY2(QFile::exists(picture), start.readAllStandardError().constData());
}

void HostProcessTest::aSessionsSignalQuitsLeavingNoPageBehind_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<int>("pages");
    QTest::addColumn<bool>("whileRendering"); // else once the document holds its first page
    QTest::addColumn<bool>("slowPages");      // pages that take minutes to draw, signalled as they start
    QTest::newRow("SIGTERM of a logout or shutdown") << int(SIGTERM) << 1 << false << false;
    QTest::newRow("SIGINT of a terminal's Ctrl+C") << int(SIGINT) << 1 << false << false;
    QTest::newRow("SIGHUP of a closed terminal") << int(SIGHUP) << 1 << false << false;
    QTest::newRow("SIGTERM while a long document's pages are rendered") << int(SIGTERM) << 60 << true << false;
    QTest::newRow("SIGTERM while pages that take long to draw are drawn") << int(SIGTERM) << 60 << true << true;
}

void HostProcessTest::aSessionsSignalQuitsLeavingNoPageBehind()
{
    QFETCH(int, signalNumber);
    QFETCH(int, pages);
    QFETCH(bool, whileRendering);
    QFETCH(bool, slowPages);
    const QString file = QDir(m_base.path()).filePath(QStringLiteral("elsewhere/letter.pdf"));
    if (slowPages) {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        const QByteArray pdf = slowPagesPdf(pages);
        QCOMPARE(out.write(pdf), pdf.size());
    } else {
        QPdfWriter writer(file);
        QPainter painter(&writer);
        for (int page = 1; page <= pages; ++page) {
            // A QPdfWriter begins with its first page, so a new one is needed only from the second
            // on; otherwise the document would open with a blank page.
            if (page > 1)
                writer.newPage();
            painter.drawText(QPointF(100, 100), QStringLiteral("Dear Ms Alder, page %1").arg(page));
        }
    }
    skipOnboarding();

    const QStringList folders{runtimeFolder(),
                              QDir(m_base.path()).filePath(QStringLiteral("home/XDG_CACHE_HOME/quendral/pages"))};
    // Lists the page files in both places where they may be kept. It is read afresh on each call,
    // first to see that pages exist and at the end to see that none is left.
    const auto leftBehind = [&folders] {
        QStringList files;
        for (const QString &folder : folders)
            files += QDir(folder).entryList({QStringLiteral("quendral_*")}, QDir::Files);
        return files;
    };
    const QString socketPath = QDir(runtimeFolder()).filePath(SingleInstance::socketFileName());
    QProcess program;
    program.setProcessEnvironment(environment());
    program.start(kProgram, {file});
    QVERIFY(program.waitForStarted());
    QByteArray log;
    if (slowPages) {
        // Its pages are being drawn, none is done.
        QTRY_VERIFY_WITH_TIMEOUT((log += program.readAllStandardError()).contains("PDF opened"), 120000);
        // The log line says only that the document is open; half a second more lets the drawing
        // start, so that the signal meets it in the middle.
        QTest::qWait(500);
    } else if (whileRendering) {
        // The first page file shows that rendering has begun, with most of the 60 pages still to
        // come.
        QTRY_VERIFY_WITH_TIMEOUT(!leftBehind().isEmpty(), 120000);
    } else {
        // The page is rendered, and read ahead of a scan: the document holds it.
        QTRY_VERIFY_WITH_TIMEOUT((log += program.readAllStandardError()).contains(" words, "), 120000);
        // Without a page file at this point, the empty list at the end would prove nothing.
        QVERIFY2(!leftBehind().isEmpty(), log.constData());
    }
    // Likewise for the socket, which must exist now for its absence after the exit to mean
    // anything.
    QVERIFY(canConnect(socketPath));

    ::kill(pid_t(program.processId()), signalNumber);
    // Queued pages are dropped and running ones not waited for: the program is gone within a
    // second (bench/host/quit_after_signal.sh measures it); a logout waits longer than this, but
    // not for pages nobody will see.
    QVERIFY2(program.waitForFinished(20000), "the program went on for 20 s after the signal");
    // A process ended by the signal's default action would be reported as a crash, so a normal
    // exit shows that the program caught it and shut down in order.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(leftBehind(), QStringList());
    QVERIFY(!QFile::exists(socketPath));
}

void HostProcessTest::aFileOnTheCommandLineThatCannotBeOpenedIsRefusedWithWhy_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("holdsPdf"); // else nothing is there
    QTest::addColumn<QString>("said");
    QTest::newRow("a file that is not there") << QStringLiteral("gone.pdf") << false
                                              << QStringLiteral("Cannot open \"gone.pdf\": there is no such file.");
    QTest::newRow("a PDF named .txt") << QStringLiteral("letter.txt") << true
                                      << QStringLiteral("Cannot open \"letter.txt\": it holds a PDF, but its name does "
                                                        "not end in .pdf. Rename it and open it again.");
}

// The refusal must not end the program: it is still running when the message has appeared, and
// leaves with code 0 only on the signal.
void HostProcessTest::aFileOnTheCommandLineThatCannotBeOpenedIsRefusedWithWhy()
{
    QFETCH(QString, name);
    QFETCH(bool, holdsPdf);
    QFETCH(QString, said);
    const QString file = QDir(m_base.path()).filePath(QStringLiteral("elsewhere/") + name);
    if (holdsPdf) {
        QPdfWriter writer(file);
        QPainter painter(&writer);
        painter.drawText(QPointF(100, 100), QStringLiteral("Dear Ms Alder"));
    }
    skipOnboarding();
    QProcess program;
    program.setProcessEnvironment(environment());
    program.start(kProgram, {QStringLiteral("-platform"), QStringLiteral("offscreen"), file});
    QVERIFY(program.waitForStarted());
    // What the workspace shows the user in its snack bar, as its log has it.
    QByteArray log;
    QTRY_VERIFY2_WITH_TIMEOUT((log += program.readAllStandardError()).contains(said.toUtf8()), log.constData(), 120000);
    ::kill(pid_t(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitCode(), 0);
}
