#include "single_instance.h"

#include "hand_over.h"
#include "services/temp_folder.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QTimer>

#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcHost)

namespace quendral {

SingleInstance::SingleInstance(QString folder, std::chrono::milliseconds timeout, QObject *parent)
    : QObject(parent), m_folder(std::move(folder)), m_timeout(timeout)
{
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

SingleInstance::Role SingleInstance::start()
{
    QString folder;
    try {
        folder = TempFolder(m_folder).path();
    } catch (const TempFolderError &error) {
        qCWarning(lcHost).noquote() << "Host: no single-instance folder, running unguarded:" << error.message();
        return m_role = Role::PrimaryWithoutLock;
    }
    const QDir dir(folder);
    m_socketPath = dir.filePath(socketFileName());
    m_lock = std::make_unique<QLockFile>(dir.filePath(lockFileName()));
    // Never stale by age, however long the primary runs: only a dead owner makes it stale.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        if (m_lock->error() == QLockFile::LockFailedError)
            return m_role = Role::SecondStart;
        qCWarning(lcHost).noquote() << "Host: the instance lock is unusable, running unguarded";
        m_lock.reset();
        return m_role = Role::PrimaryWithoutLock;
    }

    // Holding the lock makes any socket file there a leftover of a dead primary.
    QLocalServer::removeServer(m_socketPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_socketPath)) {
        qCWarning(lcHost).noquote() << "Host: cannot listen for hand-overs:" << m_server->errorString();
        return m_role = Role::Primary;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    return m_role = Role::Primary;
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
