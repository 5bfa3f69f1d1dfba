#include "file_open_forwarder.h"

#include "channel/channel_names.h"
#include "channel/method_channel.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

Q_DECLARE_LOGGING_CATEGORY(lcHost)

namespace quendral {

namespace {

QString openFileMethod() { return QStringLiteral("openFile"); }

// The reply is of no interest, but a failed call must not escape as an unhandled exception.
QCoro::Task<> invokeIgnoringReply(MethodChannel channel, QString path)
{
    try {
        co_await channel.invokeMethod(openFileMethod(), path);
    } catch (const MethodChannelError &error) {
        qCDebug(lcHost).noquote() << "Host: openFile answered" << error.code();
    }
}

} // namespace

FileOpenForwarder::FileOpenForwarder(std::chrono::milliseconds retryInterval, QObject *parent)
    : QObject(parent), m_retryInterval(retryInterval)
{
}

void FileOpenForwarder::setMessenger(std::shared_ptr<BinaryMessenger> messenger)
{
    m_messenger = std::move(messenger);
    pump();
}

void FileOpenForwarder::deliver(const QString &path)
{
    m_pending.append(path);
    pump();
}

void FileOpenForwarder::pump()
{
    if (!m_messenger || m_probing)
        return;
    if (m_handlerSeen) {
        while (!m_pending.isEmpty())
            sendUnawaited(m_pending.takeFirst());
        return;
    }
    if (!m_pending.isEmpty())
        probe(m_pending.first());
}

void FileOpenForwarder::sendUnawaited(const QString &path)
{
    invokeIgnoringReply(MethodChannel(fileOpenChannelName(), m_messenger), path);
}

QCoro::Task<> FileOpenForwarder::probe(QString path)
{
    // One call at a time until the handler is known to exist: only its answer tells. A call
    // nobody handles is not delivered, so retrying it delivers the path once.
    m_probing = true;
    const MethodChannel channel(fileOpenChannelName(), m_messenger);
    QPointer<FileOpenForwarder> self(this);
    bool handled = true;
    try {
        co_await channel.invokeMethod(openFileMethod(), path);
    } catch (const MethodChannelError &error) {
        handled = !error.isNotImplemented() && error.code() != QStringLiteral("CHANNEL_CLOSED");
        if (handled)
            qCDebug(lcHost).noquote() << "Host: openFile answered" << error.code();
    }
    if (!self)
        co_return;
    m_probing = false;
    if (handled) {
        m_handlerSeen = true;
        m_pending.removeFirst();
        pump();
        co_return;
    }
    QTimer::singleShot(m_retryInterval, this, &FileOpenForwarder::pump);
}

} // namespace quendral
