#pragma once

#include <QObject>
#include <QString>

#include <chrono>

class QLocalServer;
class QLocalSocket;

namespace quendral {

// One running instance per user and library: a lock "instance.lock" in the guard folder (the
// application-support folder, where the library lives, so it holds whatever runtime folder a
// start sees) and a local socket "instance.sock" in the private per-user folder (another name
// when the primary of another library already listens there). The instance
// that takes the lock is the primary: it listens and records the socket's path beside the
// lock as "instance.socket"; a later start finds the lock held and hands its file over
// through that socket (see HandOverClient). The lock is an flock, which dies with its owner,
// so whatever the file holds (nothing, garbage, another host's name) never keeps a start out;
// a link or a folder in its place is replaced (a folder with something in it is moved aside), and
// the record is never written through a link.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        Primary,            // holds the lock and listens
        PrimaryWithoutLock, // the lock or the folder is unusable, or its owner does not answer: runs alone, unguarded
        SecondStart,        // a live process holds the lock
    };

    static QString lockFileName() { return QStringLiteral("instance.lock"); }
    static QString socketFileName() { return QStringLiteral("instance.sock"); }
    static QString socketRecordName() { return QStringLiteral("instance.socket"); }

    // guardFolder: where the lock lives, made when missing and checked to be ours.
    // socketFolder: the private per-user folder; it is checked to be ours with mode 0700.
    // timeout: how long a connection may take to deliver its frame.
    SingleInstance(QString guardFolder, QString socketFolder, std::chrono::milliseconds timeout = std::chrono::seconds(3),
                   QObject *parent = nullptr);
    // Lock and socket in one private folder.
    explicit SingleInstance(const QString &folder, std::chrono::milliseconds timeout = std::chrono::seconds(3),
                            QObject *parent = nullptr);
    ~SingleInstance() override;

    Role start();
    // A second start whose hand-over found nobody answering goes on alone.
    void runUnguarded() { m_role = Role::PrimaryWithoutLock; }
    Role role() const { return m_role; }
    // Where to hand over (a second start) or where this instance listens (the primary).
    QString socketPath() const { return m_socketPath; }

Q_SIGNALS:
    // A hand-over carried a path (absolute, UTF-8 checked).
    void pathReceived(const QString &path);
    // A well-formed hand-over arrived, with or without a path; comes after pathReceived.
    void handOverReceived();

private:
    // The open, locked lock file; -1 with *held set when a live process holds it.
    int takeLock(const QString &lockPath, bool *held);
    void listen(const QString &socketFolder);
    QString recordedSocketPath() const;
    void acceptConnections();
    void serve(QLocalSocket *socket);

    QString m_guardFolder;
    QString m_socketFolder;
    std::chrono::milliseconds m_timeout;
    Role m_role = Role::PrimaryWithoutLock;
    QString m_socketPath;
    int m_lockFd = -1;
    QLocalServer *m_server = nullptr;
};

} // namespace quendral
