/*
 * Plays the desktop's side of a hand-over on D-Bus and records what it was given. ComposeEmail
 * reads the attachments, picks a request path according to handle, and answer() later emits the
 * Response signal from that path.
 */
#include "fake_desktop.h"

#include "workspace/export/portal_sharer.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QTimer>

#include <fcntl.h>

using namespace quendral;

QDBusObjectPath FakeEmailPortal::ComposeEmail(const QString &, const QVariantMap &options, const QDBusMessage &message)
{
    ++calls;
    const auto files = qdbus_cast<QList<QDBusUnixFileDescriptor>>(options.value(QStringLiteral("attachment_fds")));
    for (const QDBusUnixFileDescriptor &file : files) {
        accessModes << (::fcntl(file.fileDescriptor(), F_GETFL) & O_ACCMODE);
        QFile reader;
        // The QDBusUnixFileDescriptor still owns the descriptor, so QFile must not close it. A
        // failed open leaves an access mode without matching contents.
        if (reader.open(file.fileDescriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            contents << reader.readAll();
    }

    // A caller named ":1.42" becomes "1_42", the sender element of the request path.
    QString sender = message.service().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString base = QStringLiteral("/org/freedesktop/portal/desktop/request/") + sender + QLatin1Char('/');
    switch (handle) {
    case Handle::Expected:
        requestPath = base + options.value(QStringLiteral("handle_token")).toString();
        break;
    case Handle::OwnPath:
        requestPath = base + QStringLiteral("portal_own_7");
        break;
    case Handle::None:
        return QDBusObjectPath(QStringLiteral("/"));
    }
    // The zero timer fires from the event loop, after this slot has returned its path, and
    // response is read only then.
    if (answerAtOnce)
        QTimer::singleShot(0, this, [this] { answer(response); });
    return QDBusObjectPath(requestPath);
}

void FakeEmailPortal::answer(uint code)
{
    QDBusMessage signal =
        QDBusMessage::createSignal(requestPath, PortalSharer::requestInterface(), QStringLiteral("Response"));
    signal << code << QVariantMap();
    m_bus.send(signal);
}

void FakeFileManager::ShowItems(const QStringList &uris, const QString &)
{
    shown << uris;
}
