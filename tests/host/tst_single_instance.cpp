/*
 * Starts several instances in one process on temporary folders and checks which becomes the
 * primary and what reaches it. The first start takes a lock and listens on a socket; a later one
 * finds that socket and sends a path, or none, and the primary emits its signals and answers.
 * Sending blocks, so it runs on a worker thread while the test's own event loop serves the
 * primary. Other tests prepare stale locks, leftover sockets, odd files or unsuitable permissions
 * first and check the role a start then takes.
 */
#include "tst_single_instance.h"

#include "channel/channel_names.h"
#include "channel/method_channel.h"
#include "file_open_forwarder.h"
#include "hand_over.h"
#include "hand_over_client.h"
#include "host_instance.h"
#include "host_window.h"
#include "single_instance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocalSocket>
#include <QLockFile>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTest>
#include <QtConcurrent>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quendral;
using namespace std::chrono_literals;

namespace {

// Short, so that cases without an answer end quickly. The lower bound in
// heldLockWithoutListenerGoesOnAloneInTime depends on this value.
constexpr auto kTimeout = 400ms;

// The second start blocks while it waits, so it runs on a worker while the primary's loop runs.
QFuture<HandOverClient::Outcome> handOverFromWorker(const QString &socketPath, std::optional<QString> path,
                                                    std::chrono::milliseconds timeout = kTimeout)
{
    // Captured by value: the worker may still run after this function has returned and its
    // arguments are gone.
    return QtConcurrent::run([=] { return HandOverClient::send(socketPath, path, timeout); });
}

HandOverClient::Outcome finish(QFuture<HandOverClient::Outcome> future)
{
    // Waiting this way keeps the event loop turning, and the primary answers from that loop.
    // Calling result() at once would block it, and the sender would run into its time-out. A
    // worker not done after 10 seconds counts as no answer.
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, 10000))
        return HandOverClient::Outcome::NoAnswer;
    return future.result();
}

} // namespace

// Qt Test calls this before every test function and row, so a missing temporary folder fails there
// and not in some later step.
void SingleInstanceTest::init() { QVERIFY(m_base.isValid()); }

QString SingleInstanceTest::folder() const
{
    // The row's tag as a short number: the socket made in the folder must fit in 107 bytes.
    const QByteArray tag(QTest::currentDataTag());
    // The tag's hash is written in base 36 to keep it short; without a tag the function's name is
    // enough. The same row gets the same name at every call, so a test may call this more than
    // once and stay in one folder.
    return QDir(m_base.path()).filePath(QString::fromLatin1(QTest::currentTestFunction()) +
                                        (tag.isEmpty() ? QString() : QString::number(qHash(tag), 36)));
}

void SingleInstanceTest::handOverArrives()
{
    SingleInstance primary(folder(), kTimeout);
    QCOMPARE(primary.start(), SingleInstance::Role::Primary);
    QCOMPARE(QFileInfo(primary.socketPath()).fileName(), QStringLiteral("instance.sock"));
    // The spies are in place before anything is sent, so no signal can slip by uncounted.
    QSignalSpy paths(&primary, &SingleInstance::pathReceived);
    QSignalSpy handOvers(&primary, &SingleInstance::handOverReceived);

    SingleInstance second(folder(), kTimeout);
    QCOMPARE(second.start(), SingleInstance::Role::SecondStart);
    // The accents and the space show that a path survives its way through the frame unchanged.
    const QString path = QStringLiteral("/tmp/Zoë résumé.pdf");
    QCOMPARE(finish(handOverFromWorker(second.socketPath(), path)), HandOverClient::Outcome::Acknowledged);
    // Compared without waiting: the signals must have been emitted by the time the sender has its
    // answer.
    QCOMPARE(paths.size(), 1);
    QCOMPARE(paths.at(0).at(0).toString(), path);
    QCOMPARE(handOvers.size(), 1);

    // Without a path: still answered and counted, nothing to open.
    QCOMPARE(finish(handOverFromWorker(second.socketPath(), std::nullopt)), HandOverClient::Outcome::Acknowledged);
    QCOMPARE(paths.size(), 1);
    QCOMPARE(handOvers.size(), 2);
}

void SingleInstanceTest::earlyPathsArriveOnceInOrderWhenTheHandlerExists()
{
    HostInstance instance(folder(), kTimeout);
    // False means that this start is not to hand over and quit. It holds the instance from here
    // on, so the hand-overs below reach it.
    QVERIFY(!instance.handOverIfSecondStart({}));
    // At this point there is no messenger to send through, so the path has to be kept.
    instance.forwarder().deliver(QStringLiteral("/tmp/before-messenger.pdf"));

    auto [hostEnd, appEnd] = BinaryMessenger::createPair();
    instance.setMessenger(hostEnd);
    // Acknowledged although the app has no handler yet: the answer tells that the primary has
    // taken the path, not that the app has opened it.
    QCOMPARE(finish(handOverFromWorker(instance.singleInstance().socketPath(), QStringLiteral("/tmp/early.pdf"))),
             HandOverClient::Outcome::Acknowledged);
    // Both paths wait in one queue, the one delivered directly and the one from another start.
    QTRY_COMPARE(instance.forwarder().pendingCount(), 2);
    QTest::qWait(600); // several retries find no handler

    QStringList received;
    // The channel object is a temporary, so the handler has to stay registered with the messenger
    // after this statement for the waiting paths to arrive.
    MethodChannel(fileOpenChannelName(), appEnd).setMethodCallHandler([&](const MethodCall &call, MethodResult result) {
        if (call.method == QStringLiteral("openFile"))
            received << call.arguments.toString();
        result.success();
    });
    const QStringList early{QStringLiteral("/tmp/before-messenger.pdf"), QStringLiteral("/tmp/early.pdf")};
    // Comparing whole lists checks the order too: the path from before the messenger comes first.
    QTRY_COMPARE(received, early);
    QCOMPARE(instance.forwarder().pendingCount(), 0);

    QCOMPARE(finish(handOverFromWorker(instance.singleInstance().socketPath(), QStringLiteral("/tmp/later.pdf"))),
             HandOverClient::Outcome::Acknowledged);
    QTRY_COMPARE(received.size(), 3);
    // Time for a retry to send something again; the full comparison after it would show a path
    // delivered twice.
    QTest::qWait(300);
    QCOMPARE(received, early + QStringList{QStringLiteral("/tmp/later.pdf")});
}

void SingleInstanceTest::silentPeerIsDroppedAndALaterHandOverWorks()
{
    SingleInstance primary(folder(), kTimeout);
    QCOMPARE(primary.start(), SingleInstance::Role::Primary);
    QSignalSpy handOvers(&primary, &SingleInstance::handOverReceived);

    QLocalSocket silent;
    silent.connectToServer(primary.socketPath());
    QVERIFY(silent.waitForConnected(1000));
    QLocalSocket truncated;
    truncated.connectToServer(primary.socketPath());
    QVERIFY(truncated.waitForConnected(1000));
    // Ten bytes hold the marker and the length, four bytes each, and just the first two characters
    // of the path, so the primary keeps waiting for the rest.
    truncated.write(QByteArray::fromStdString(encodeHandOverFrame(std::string("/tmp/a.pdf"))).left(10));

    // Another start is not held up by the silent ones.
    QCOMPARE(finish(handOverFromWorker(primary.socketPath(), QStringLiteral("/tmp/b.pdf"))),
             HandOverClient::Outcome::Acknowledged);
    QCOMPARE(handOvers.size(), 1);
    // The primary closes these connections itself. The 30 seconds are only patience for a slow
    // machine, far above the time-out it was given.
    QTRY_COMPARE_WITH_TIMEOUT(silent.state(), QLocalSocket::UnconnectedState, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(truncated.state(), QLocalSocket::UnconnectedState, 30000);
    // An incomplete frame gets no answer byte, and the count below shows that it was not taken as
    // a hand-over either.
    QCOMPARE(truncated.bytesAvailable(), 0);
    QCOMPARE(handOvers.size(), 1);

    // Dropping the two peers must leave the primary listening.
    QCOMPARE(finish(handOverFromWorker(primary.socketPath(), QStringLiteral("/tmp/c.pdf"))),
             HandOverClient::Outcome::Acknowledged);
    QCOMPARE(handOvers.size(), 2);
}

void SingleInstanceTest::badFramesAreNotDelivered_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("answered");
    // Builds a frame by hand so that it can be wrong: marker, then payload length, each as four
    // bytes with the lowest first. 0x5244 becomes 44 52 00 00 and a length of 11 becomes 0b 00 00
    // 00.
    auto bytes = [](std::uint32_t marker, const QByteArray &payload) {
        QByteArray out;
        for (std::uint32_t value : {marker, std::uint32_t(payload.size())})
            for (int i = 0; i < 4; ++i)
                out.append(char((value >> (8 * i)) & 0xff));
        return out + payload;
    };
    // The length is given because a literal taken as a plain string would end at its first zero.
    // Here 10 characters and the closing zero make 11.
    QTest::newRow("relative path would resolve in our folder") << bytes(0x5244, QByteArray("docs/a.pdf\0", 11))
                                                               << false;
    // The zero after "/a" would cut the path short for any code that reads it as a C string, so
    // the whole frame is refused.
    QTest::newRow("embedded zero") << bytes(0x5244, QByteArray("/a\0b.pdf\0", 9)) << false;
    QTest::newRow("over the cap") << bytes(0x5244, QByteArray(40000, 'a')) << false;
    // Only the marker differs from a good frame: the sender gets its answer, but no path may be
    // delivered.
    QTest::newRow("other marker answered, nothing opened") << bytes(0x5243, QByteArray("/a.pdf\0", 7)) << true;
}

void SingleInstanceTest::badFramesAreNotDelivered()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, answered);
    SingleInstance primary(folder(), kTimeout);
    QCOMPARE(primary.start(), SingleInstance::Role::Primary);
    QSignalSpy paths(&primary, &SingleInstance::pathReceived);

    QLocalSocket peer;
    peer.connectToServer(primary.socketPath());
    QVERIFY(peer.waitForConnected(1000));
    peer.write(bytes);
    // Waiting until the primary has closed the connection makes sure that whatever it answered has
    // arrived before it is read.
    QTRY_COMPARE_WITH_TIMEOUT(peer.state(), QLocalSocket::UnconnectedState, 30000);
    // The whole answer is a single byte of value 1; a refused frame gets none.
    QCOMPARE(peer.readAll(), answered ? QByteArray("\x01") : QByteArray());
    QCOMPARE(paths.size(), 0);
}

void SingleInstanceTest::minimisedWindowIsRestoredWithOrWithoutPath()
{
    // Restoring the window comes before the answer: under a loaded sanitizer build it can take
    // longer than the short time-out the other rows use.
    constexpr auto kRestoreTimeout = 5000ms;
    HostInstance instance(folder(), kRestoreTimeout);
    QVERIFY(!instance.handOverIfSecondStart({}));
    HostWindow window(new QWidget);
    instance.setWindow(&window);
    window.show();
    // Starting again without a file must bring the window back just as opening one does.
    for (const std::optional<QString> &path : {std::optional<QString>(), std::optional(QStringLiteral("/tmp/a.pdf"))}) {
        // Minimised anew in each round, since the round before has restored it.
        window.showMinimized();
        QTRY_VERIFY(window.isMinimized());
        QCOMPARE(finish(handOverFromWorker(instance.singleInstance().socketPath(), path, kRestoreTimeout)),
                 HandOverClient::Outcome::Acknowledged);
        // The window's state may change only when later events are handled, so this waits instead
        // of checking once.
        QTRY_VERIFY(!window.isMinimized());
        QVERIFY(window.isVisible());
    }
}

void SingleInstanceTest::deadOwnersLockAndLeftoverSocketMakeAPrimary()
{
    const QString dir = folder();
    QVERIFY(QDir().mkpath(dir));
    // Owner-only rights, because a folder that its group may write to is not used for a lock, as
    // unusableFolderRunsUnguarded shows.
    QVERIFY(QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString lockPath = QDir(dir).filePath(SingleInstance::lockFileName());
    const QString socketPath = QDir(dir).filePath(SingleInstance::socketFileName());

    // A process that took the lock and died without releasing it.
    const pid_t child = fork();
    if (child == 0) {
        // _exit runs no destructors, so the lock file stays behind as after a crash. It also keeps
        // the child from cleaning up what it shares with the test, such as the temporary folder.
        // The exit code tells the parent whether the lock was taken.
        QLockFile lock(lockPath);
        _exit(lock.tryLock(0) ? 0 : 1);
    }
    int status = 0;
    // Collecting the child is part of the set-up: until then its process id still exists and the
    // lock's owner could pass for alive.
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QVERIFY(QFile::exists(lockPath));

    // And the socket it left: bound, never unlinked, nobody listening.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    // The structure starts zeroed, so a path of up to 107 bytes is followed by the zero that ends
    // it.
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(socketPath);
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    // Binding creates the socket's file, and closing the descriptor does not remove it.
    QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ::close(fd);
    QVERIFY(QFileInfo(socketPath).exists());

    SingleInstance primary(dir, kTimeout);
    // Neither leftover may stop this start: the dead owner's lock is taken over and a new socket
    // listens at the old path.
    QCOMPARE(primary.start(), SingleInstance::Role::Primary);
    QSignalSpy paths(&primary, &SingleInstance::pathReceived);
    QCOMPARE(finish(handOverFromWorker(socketPath, QStringLiteral("/tmp/a.pdf"))), HandOverClient::Outcome::Acknowledged);
    QCOMPARE(paths.size(), 1);
}

void SingleInstanceTest::heldLockWithoutListenerGoesOnAloneInTime()
{
    const QString dir = folder();
    QVERIFY(QDir().mkpath(dir));
    QVERIFY(QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Held by this very process, so the owner named in the lock is alive and the lock cannot be
    // taken for a stale one.
    QLockFile holder(QDir(dir).filePath(SingleInstance::lockFileName()));
    QVERIFY(holder.tryLock(0));

    // Its owner lives but does not answer: this start opens its own window, unguarded.
    HostInstance instance(dir, kTimeout);
    QElapsedTimer elapsed;
    elapsed.start();
    QVERIFY(!instance.handOverIfSecondStart({QStringLiteral("/tmp/a.pdf")}));
    // The start must have waited for an answer, about the 400 ms of kTimeout with some slack for
    // timers, and must then give up instead of hanging.
    QVERIFY2(elapsed.elapsed() >= 350 && elapsed.elapsed() < 3000, QByteArray::number(elapsed.elapsed()));
    QCOMPARE(instance.singleInstance().role(), SingleInstance::Role::PrimaryWithoutLock);
}

void SingleInstanceTest::whatStandsInPlaceOfAnInstanceFileIsReplaced_data()
{
    QTest::addColumn<QString>("name");        // the instance file something stands in place of
    QTest::addColumn<QByteArray>("contents"); // of the file left behind
    QTest::addColumn<QString>("link");        // else the file is a link to this, in the base folder
    QTest::addColumn<bool>("folder");         // else a folder holding a file with the contents
    const QString lock = SingleInstance::lockFileName();
    const QString record = SingleInstance::socketRecordName();
    QTest::newRow("empty") << lock << QByteArray() << QString() << false;
    QTest::newRow("garbage") << lock << QByteArray("\x89not a lock\n\0\xff") << QString() << false;
    QTest::newRow("another host's lock") << lock << QByteArray("4242\nquendral\nsome-other-host\n") << QString() << false;
    // Process id and host name both fit a running owner, so the contents alone would make the lock
    // look held. Nobody does hold it, and the start must still become the primary.
    QTest::newRow("this host, a live process") << lock
                                               << QByteArray::number(qint64(::getppid())) + "\nquendral\n" +
                                                      QSysInfo::machineHostName().toUtf8() + "\n"
                                               << QString() << false;
    // Empty contents together with a link mean that no target file is written, which leaves the
    // link dangling.
    QTest::newRow("a link to nowhere") << lock << QByteArray() << QStringLiteral("gone.lock") << false;
    QTest::newRow("a link to someone's file") << lock << QByteArray("keep me") << QStringLiteral("theirs.txt") << false;
    QTest::newRow("a folder with a file in it") << lock << QByteArray("keep me") << QString() << true;
    QTest::newRow("the record a link to someone's file") << record << QByteArray("keep me") << QStringLiteral("theirs.txt")
                                                         << false;
    QTest::newRow("the record a folder with a file in it") << record << QByteArray("keep me") << QString() << true;
}

void SingleInstanceTest::whatStandsInPlaceOfAnInstanceFileIsReplaced()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, contents);
    QFETCH(QString, link);
    QFETCH(bool, folder);
    // Written with this-> because the column of the same name hides the method here.
    const QString dir = this->folder();
    QVERIFY(QDir().mkpath(dir));
    QVERIFY(QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString path = QDir(dir).filePath(name);
    // Where the contents are written: the instance file itself, the file a link points to, or, set
    // further down, a file inside the folder.
    QString target = link.isEmpty() ? path : m_base.filePath(link);
    if (!link.isEmpty())
        QVERIFY(QFile::link(target, path));
    if (folder) {
        QVERIFY(QDir().mkdir(path));
        target = QDir(path).filePath(QStringLiteral("kept.txt"));
    }
    // Skipped only for the link to nowhere. The row named "empty" has no link, so its file of 0
    // bytes is still created.
    if (link.isEmpty() || !contents.isEmpty()) {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(contents), contents.size());
    }

    HostInstance first(dir, kTimeout);
    // Whatever stood there, this start must not take it for another instance.
    QVERIFY(!first.handOverIfSecondStart({QStringLiteral("/tmp/a.pdf")}));
    QCOMPARE(first.singleInstance().role(), SingleInstance::Role::Primary);
    // It guards from now on: the next start hands its file to it.
    QSignalSpy paths(&first.singleInstance(), &SingleInstance::pathReceived);
    SingleInstance second(dir, kTimeout);
    QCOMPARE(second.start(), SingleInstance::Role::SecondStart);
    // The second start has to learn the socket's path from what the first one left in the folder,
    // so an unreplaced record would show here.
    QCOMPARE(second.socketPath(), first.singleInstance().socketPath());
    QCOMPARE(finish(handOverFromWorker(second.socketPath(), QStringLiteral("/tmp/b.pdf"))),
             HandOverClient::Outcome::Acknowledged);
    QCOMPARE(paths.size(), 1);
    // Writing through the link would have kept it in place; the record has to be a file of its
    // own.
    QVERIFY(!QFileInfo(QDir(dir).filePath(SingleInstance::socketRecordName())).isSymLink());
    if (!link.isEmpty() && !contents.isEmpty()) {
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), contents); // what the link led to is not written
    }
    if (folder) {
        // Moved aside, not thrown away.
        const QStringList aside = QDir(dir).entryList({name + QStringLiteral(".aside-*")}, QDir::Dirs);
        QCOMPARE(aside.size(), 1);
        QFile file(QDir(QDir(dir).filePath(aside.first())).filePath(QStringLiteral("kept.txt")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), contents);
    }
}

void SingleInstanceTest::startsSeeingOtherRuntimeFoldersFindEachOther()
{
    // The lock lives where the library lives; each start has a runtime folder of its own.
    const QString guard = QDir(folder()).filePath(QStringLiteral("app-data"));
    // With three arguments the lock's folder and the runtime folder are given apart; the other
    // tests pass one folder.
    SingleInstance primary(guard, QDir(folder()).filePath(QStringLiteral("run-a")), kTimeout);
    QCOMPARE(primary.start(), SingleInstance::Role::Primary);
    QSignalSpy paths(&primary, &SingleInstance::pathReceived);
    SingleInstance second(guard, QDir(folder()).filePath(QStringLiteral("run-b")), kTimeout);
    QCOMPARE(second.start(), SingleInstance::Role::SecondStart);
    // The second start's own runtime folder is run-b, so it can know the first one's socket only
    // through the guard folder they share.
    QCOMPARE(second.socketPath(), primary.socketPath());
    QCOMPARE(finish(handOverFromWorker(second.socketPath(), QStringLiteral("/tmp/a.pdf"))),
             HandOverClient::Outcome::Acknowledged);
    QCOMPARE(paths.size(), 1);
}

void SingleInstanceTest::librariesSharingARuntimeFolderKeepTheirOwnHandOvers()
{
    // Two HOMEs of one user without XDG_RUNTIME_DIR share the runtime folder; each library's
    // second start reaches its own window, never the other's.
    // A short folder: the socket's path must fit in 107 bytes.
    const QString base = QDir(m_base.path()).filePath(QStringLiteral("shared"));
    const QString run = QDir(base).filePath(QStringLiteral("run"));
    SingleInstance first(QDir(base).filePath(QStringLiteral("home-a")), run, kTimeout);
    QCOMPARE(first.start(), SingleInstance::Role::Primary);
    SingleInstance second(QDir(base).filePath(QStringLiteral("home-b")), run, kTimeout);
    QCOMPARE(second.start(), SingleInstance::Role::Primary);
    // Both listen at the same time in one runtime folder, so their sockets need different names.
    QVERIFY(first.socketPath() != second.socketPath());
    QSignalSpy toFirst(&first, &SingleInstance::pathReceived);
    QSignalSpy toSecond(&second, &SingleInstance::pathReceived);
    // Same home folder as the first, so it finds that lock held and must end up at that window.
    SingleInstance againA(QDir(base).filePath(QStringLiteral("home-a")), run, kTimeout);
    QCOMPARE(againA.start(), SingleInstance::Role::SecondStart);
    QCOMPARE(finish(handOverFromWorker(againA.socketPath(), QStringLiteral("/tmp/a.pdf"))),
             HandOverClient::Outcome::Acknowledged);
    SingleInstance againB(QDir(base).filePath(QStringLiteral("home-b")), run, kTimeout);
    QCOMPARE(againB.start(), SingleInstance::Role::SecondStart);
    QCOMPARE(finish(handOverFromWorker(againB.socketPath(), QStringLiteral("/tmp/b.pdf"))),
             HandOverClient::Outcome::Acknowledged);
    // One path each, and the right one: a hand-over that went astray would change both counts.
    QCOMPARE(toFirst.size(), 1);
    QCOMPARE(toFirst.at(0).at(0).toString(), QStringLiteral("/tmp/a.pdf"));
    QCOMPARE(toSecond.size(), 1);
    QCOMPARE(toSecond.at(0).at(0).toString(), QStringLiteral("/tmp/b.pdf"));
}

void SingleInstanceTest::unusableFolderRunsUnguarded()
{
    // Others may write in it: not our folder, so no lock and no socket there.
    const QString dir = folder();
    QVERIFY(QDir().mkpath(dir));
    // The group's write right is what makes the folder unfit; the owner's rights are the same as
    // in the tests where a lock is taken.
    QVERIFY(QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::WriteGroup |
                                           QFile::ExeGroup));
    SingleInstance instance(dir, kTimeout);
    QCOMPARE(instance.start(), SingleInstance::Role::PrimaryWithoutLock);
    QVERIFY(!QFile::exists(QDir(dir).filePath(SingleInstance::socketFileName())));
}
