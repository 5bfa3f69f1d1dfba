#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace quendral::test {

// A message bus of the test's own: its own dbus-daemon with no service folders, so nothing of
// the machine's desktop (a real portal or file manager) can be started on it.
class PrivateBus {
public:
    PrivateBus() = default;
    ~PrivateBus();
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    // Starts the daemon; false (with the reason in error()) when it cannot.
    bool start();
    QString error() const { return m_error; }

    // A connection of its own under the given name, closed with the bus.
    QDBusConnection connect(const QString &name);
    void disconnect(const QString &name);

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QString m_error;
    QStringList m_connections;
};

} // namespace quendral::test
