#include "single_instance.h"

#include "hand_over.h"
#include "base/checked_save.h"
#include "base/temp_folder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QSysInfo>
#include <QTimer>

#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

Q_DECLARE_LOGGING_CATEGORY(lcHost)

namespace quendral {

namespace {

constexpr qint64 maxRecordedPathBytes = 4096;

// A regular file of ours, opened without following a link; -1 otherwise.
int openOwnFile(const QByteArray &path, int flags)
{
    const int fd = ::open(path.constData(), flags | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Nothing but a regular file of ours may stand at an instance file's name: a link would have
// us write through it, a folder would keep the lock from being taken. A folder that is not
// empty is moved aside rather than deleted, as it may hold something of the user's.
bool clearTheWay(const QByteArray &path)
{
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return errno == ENOENT;
    if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
        return true;
    if (!S_ISDIR(st.st_mode))
        return ::unlink(path.constData()) == 0 || errno == ENOENT;
    if (::rmdir(path.constData()) == 0 || errno == ENOENT)
        return true;
    const QByteArray aside = path + ".aside-" + QByteArray::number(QDateTime::currentMSecsSinceEpoch());
    if (::rename(path.constData(), aside.constData()) != 0)
        return errno == ENOENT;
    qCWarning(lcHost).noquote() << "Host: a folder in the place of an instance file was moved to"
                                << QFile::decodeName(aside);
    return true;
}

bool sameFile(int fd, const QByteArray &path)
{
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.constData(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

bool someoneListensAt(const QString &socketPath)
{
    QLocalSocket probe;
    probe.connectToServer(socketPath);
    // A listener's kernel accepts at once; a leftover file refuses at once.
    const bool live = probe.waitForConnected(200);
    probe.abort();
    return live;
}

} // namespace

SingleInstance::SingleInstance(QString guardFolder, QString socketFolder, std::chrono::milliseconds timeout,
                               QObject *parent)
    : QObject(parent), m_guardFolder(std::move(guardFolder)), m_socketFolder(std::move(socketFolder)),
      m_timeout(timeout)
{
}

SingleInstance::SingleInstance(const QString &folder, std::chrono::milliseconds timeout, QObject *parent)
    : SingleInstance(folder, folder, timeout, parent)
{
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

int SingleInstance::takeLock(const QString &lockPath, bool *held)
{
    const QByteArray native = QFile::encodeName(lockPath);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = openOwnFile(native, O_RDWR | O_CREAT);
        if (fd < 0) {
            // A link, a folder or someone else's file in its place is no lock of ours: it goes.
            if (!clearTheWay(native))
                return -1;
            continue;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            *held = error == EWOULDBLOCK;
            return -1;
        }
        // Another start may have replaced the file between the open and the lock.
        if (!sameFile(fd, native)) {
            ::close(fd);
            continue;
        }
        // Only for people who look: whose lock it is.
        const QByteArray owner = QByteArray::number(qint64(::getpid())) + '\n' + QSysInfo::machineHostName().toUtf8() + '\n';
        if (::ftruncate(fd, 0) == 0 && ::write(fd, owner.constData(), size_t(owner.size())) < 0)
            qCDebug(lcHost).noquote() << "Host: could not note the owner in the instance lock";
        return fd;
    }
    return -1;
}

QString SingleInstance::recordedSocketPath() const
{
    const QString fallback = QDir(m_socketFolder).filePath(socketFileName());
    const int fd = openOwnFile(QFile::encodeName(QDir(m_guardFolder).filePath(socketRecordName())), O_RDONLY);
    if (fd < 0)
        return fallback;
    QByteArray bytes(maxRecordedPathBytes + 1, Qt::Uninitialized);
    const ssize_t n = ::read(fd, bytes.data(), size_t(bytes.size()));
    ::close(fd);
    if (n <= 0 || n > maxRecordedPathBytes)
        return fallback;
    const QString path = QString::fromUtf8(bytes.left(n));
    return path.startsWith(QLatin1Char('/')) ? path : fallback;
}

SingleInstance::Role SingleInstance::start()
{
    const QByteArray guard = QFile::encodeName(m_guardFolder);
    struct stat st {};
    // Made private when it is new; an existing one need only be ours and closed to writers.
    QDir().mkpath(QFileInfo(m_guardFolder).path());
    ::mkdir(guard.constData(), 0700);
    if (::lstat(guard.constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != ::geteuid() || (st.st_mode & 022) != 0) {
        qCWarning(lcHost).noquote() << "Host: the instance lock's folder is unusable, running unguarded";
        return m_role = Role::PrimaryWithoutLock;
    }
    bool held = false;
    m_lockFd = takeLock(QDir(m_guardFolder).filePath(lockFileName()), &held);
    if (held) {
        m_socketPath = recordedSocketPath();
        return m_role = Role::SecondStart;
    }
    if (m_lockFd < 0) {
        qCWarning(lcHost).noquote() << "Host: the instance lock is unusable, running unguarded";
        return m_role = Role::PrimaryWithoutLock;
    }
    listen(m_socketFolder);
    return m_role = Role::Primary;
}

void SingleInstance::listen(const QString &socketFolder)
{
    QString folder;
    try {
        folder = TempFolder(socketFolder).path();
    } catch (const TempFolderError &error) {
        qCWarning(lcHost).noquote() << "Host: no folder for hand-overs:" << error.message();
        return;
    }
    m_socketPath = QDir(folder).filePath(socketFileName());
    // Holding our lock makes a dead socket file there a leftover of our own dead primary. A live
    // one belongs to the primary of another library that shares this runtime folder (another
    // HOME, same user): it keeps its socket, and ours gets a name of its own, found through the
    // record like any other.
    if (someoneListensAt(m_socketPath))
        m_socketPath = QDir(folder).filePath(QStringLiteral("instance-%1.sock").arg(::getpid()));
    QLocalServer::removeServer(m_socketPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_socketPath)) {
        qCWarning(lcHost).noquote() << "Host: cannot listen for hand-overs:" << m_server->errorString();
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    // A later start may see another runtime folder: it finds the socket through the record.
    const QString record = QDir(m_guardFolder).filePath(socketRecordName());
    // The save replaces a file but writes through a link, into whatever it points at.
    if (!clearTheWay(QFile::encodeName(record)))
        qCWarning(lcHost).noquote() << "Host: cannot clear the place where hand-overs are recorded";
    else if (const QString why = checkedsave::writeFile(record, m_socketPath.toUtf8()); !why.isEmpty())
        qCWarning(lcHost).noquote() << "Host: cannot record where hand-overs go:" << why;
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection())
        serve(socket);
}

void SingleInstance::serve(QLocalSocket *socket)
{
    auto buffer = std::make_shared<std::string>();
    // Truncated frames, garbage and silent peers end here, unanswered.
    auto *deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, socket, [socket] {
        qCDebug(lcHost).noquote() << "Host: a hand-over timed out";
        socket->abort();
        socket->deleteLater();
    });
    deadline->start(m_timeout);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);

    auto read = [this, socket, buffer, deadline] {
        if (!deadline->isActive())
            return;
        const QByteArray chunk = socket->readAll();
        buffer->append(chunk.constData(), static_cast<std::size_t>(chunk.size()));
        const HandOverFrame frame = parseHandOverFrame(*buffer);
        if (frame.status == HandOverFrame::Status::Incomplete)
            return;
        deadline->stop();
        HandOverPayload payload = frame.payload;
        // A relative path would resolve against our folder, not the sender's.
        if (payload.kind == HandOverPayload::Kind::Path && payload.path.front() != '/')
            payload.kind = HandOverPayload::Kind::Rejected;
        if (payload.kind == HandOverPayload::Kind::Rejected) {
            qCWarning(lcHost).noquote() << "Host: a malformed hand-over was dropped";
            socket->abort();
            socket->deleteLater();
            return;
        }
        if (payload.kind == HandOverPayload::Kind::Path)
            Q_EMIT pathReceived(QString::fromStdString(payload.path));
        Q_EMIT handOverReceived();
        socket->write("\x01", 1);
        socket->flush();
        socket->disconnectFromServer();
    };
    connect(socket, &QLocalSocket::readyRead, this, read);
    // Bytes may have come with the connection itself.
    if (socket->bytesAvailable() > 0)
        read();
}

} // namespace quendral
