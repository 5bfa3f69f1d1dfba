#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class QLocalServer;
class QLocalSocket;

namespace quendral {

// One running instance per user: a lock file "instance.lock" and a local socket
// "instance.sock" in the private per-user folder. The instance that takes the lock is the
// primary and listens; a later start finds the lock held by a live process and hands its file
// over through the socket (see HandOverClient). A lock left by a dead process is taken over,
// and the socket it left behind is replaced.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        Primary,            // holds the lock and listens
        PrimaryWithoutLock, // the lock or the folder is unusable: runs alone, unguarded
        SecondStart,        // a live process holds the lock
    };

    static QString lockFileName() { return QStringLiteral("instance.lock"); }
    static QString socketFileName() { return QStringLiteral("instance.sock"); }

    // folder: the private per-user folder; it is checked to be ours with mode 0700.
    // timeout: how long a connection may take to deliver its frame.
    explicit SingleInstance(QString folder, std::chrono::milliseconds timeout = std::chrono::seconds(3),
                            QObject *parent = nullptr);
    ~SingleInstance() override;

    Role start();
    Role role() const { return m_role; }
    QString socketPath() const { return m_socketPath; }

Q_SIGNALS:
    // A hand-over carried a path (absolute, UTF-8 checked).
    void pathReceived(const QString &path);
    // A well-formed hand-over arrived, with or without a path; comes after pathReceived.
    void handOverReceived();

private:
    void acceptConnections();
    void serve(QLocalSocket *socket);

    QString m_folder;
    std::chrono::milliseconds m_timeout;
    Role m_role = Role::PrimaryWithoutLock;
    QString m_socketPath;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};

} // namespace quendral
