/*
 * Settles at program start whether this process carries on or leaves its file to an instance
 * already running. In a process that carries on, paths from later starts go to the forwarder,
 * while each hand-over separately raises the window.
 */
#include "host_instance.h"

#include "file_open_forwarder.h"
#include "hand_over_client.h"
#include "host_window.h"
#include "single_instance.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTimer>

Q_DECLARE_LOGGING_CATEGORY(lcHost)

namespace quendral {

HostInstance::HostInstance(const QString &folder, std::chrono::milliseconds timeout, QObject *parent)
    : HostInstance(folder, folder, timeout, parent)
{
}

HostInstance::HostInstance(const QString &guardFolder, const QString &socketFolder, std::chrono::milliseconds timeout,
                           QObject *parent)
    : QObject(parent), m_timeout(timeout), m_single(new SingleInstance(guardFolder, socketFolder, timeout, this)),
      m_forwarder(new FileOpenForwarder(std::chrono::milliseconds(250), this))
{
    // Connected before start() can be called through this object, so nothing received after it is
    // missed.
    connect(m_single, &SingleInstance::pathReceived, m_forwarder, &FileOpenForwarder::deliver);
    connect(m_single, &SingleInstance::handOverReceived, this, &HostInstance::onHandOver);
    // For the two-process tests: the running instance ends once it was handed a path.
    if (qEnvironmentVariable("QUENDRAL_SMOKE_EXIT") == QStringLiteral("hand-over")) {
        // exit() has no effect until the event loop runs; the zero timer puts the call off until
        // then.
        connect(m_single, &SingleInstance::pathReceived, this,
                [] { QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); }); });
    }
}

// The guard and the forwarder are children of this object, so QObject deletes them.
HostInstance::~HostInstance() = default;

bool HostInstance::handOverIfSecondStart(const QStringList &arguments)
{
    // Every role but SecondStart continues as a normal start, without touching the socket here.
    if (m_single->start() != SingleInstance::Role::SecondStart)
        return false;
    const auto outcome = HandOverClient::send(m_single->socketPath(), HandOverClient::pickPath(arguments), m_timeout);
    switch (outcome) {
    case HandOverClient::Outcome::Acknowledged:
        qCInfo(lcHost).noquote() << "Host: handed over to the running instance";
        return true;
    case HandOverClient::Outcome::NoListener:
        qCWarning(lcHost).noquote() << "Host: the instance lock's owner does not listen; running unguarded";
        break;
    case HandOverClient::Outcome::NoAnswer:
        qCWarning(lcHost).noquote() << "Host: the running instance did not answer the hand-over; running unguarded";
        break;
    }
    // Reached by both failures. After NoAnswer the frame may already have been written, so the
    // running instance can still act on it.
    m_single->runUnguarded();
    return false;
}

void HostInstance::setMessenger(std::shared_ptr<BinaryMessenger> messenger)
{
    m_forwarder->setMessenger(std::move(messenger));
}

void HostInstance::setWindow(HostWindow *window) { m_window = window; }

void HostInstance::onHandOver()
{
    // Null before setWindow() and again once the window is destroyed; then only the raising is
    // skipped, as paths travel by their own connection.
    if (m_window)
        m_window->bringToFront();
}

} // namespace quendral
