/*
 * Shares files by trying three ways in turn: an e-mail through the desktop portal, the file
 * manager with the files shown, and at last just opening the folder. The first two are coroutines
 * that return false when their service does not take the files, which moves share() on to the next
 * way. The portal answers in two steps, a method reply and a later Response signal, and
 * PortalRequest turns that signal into a latch to wait on. Errors in opening a file are thrown and
 * end the whole attempt.
 */
#include "portal_sharer.h"

#include "base/latch.h"
#include "services/log_categories.h"

#include <QCoroDBusPendingCall>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusServiceWatcher>
#include <QDBusUnixFileDescriptor>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>

namespace quendral {

namespace share_detail {

// The portal's Request object for one call: answers with Response(code, results).
class PortalRequest : public QObject {
    Q_OBJECT
public:
    explicit PortalRequest(QDBusConnection bus) : m_bus(std::move(bus)), m_watcher(PortalSharer::portalService(), m_bus)
    {
        // A portal that goes away never answers.
        m_watcher.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
        // Code 2 is above 1, so composeEmail() treats a vanished portal as a refusal and share()
        // goes on to the file manager.
        connect(&m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] { answer(2); });
    }

    ~PortalRequest() override
    {
        for (const QString &path : std::as_const(m_paths))
            m_bus.disconnect(PortalSharer::portalService(), path, PortalSharer::requestInterface(),
                             QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap)));
    }

    // May be called for more than one path, and a path already heard is skipped so that it is not
    // connected twice. Only successful connections are recorded, since the destructor disconnects
    // exactly those.
    void listen(const QString &path)
    {
        if (m_paths.contains(path))
            return;
        if (m_bus.connect(PortalSharer::portalService(), path, PortalSharer::requestInterface(),
                          QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap))))
            m_paths << path;
    }

    Latch answered;
    // To be read only once the latch is open.
    uint response = 2;

private Q_SLOTS:
    void onResponse(uint code, const QVariantMap &) { answer(code); }

private:
    // Both a Response and the loss of the service can end up here; the first one counts. The code
    // is stored before the latch opens, so the waiter reads the final value.
    void answer(uint code)
    {
        if (answered.isOpen())
            return;
        response = code;
        answered.open();
    }

    // Must stay declared before m_watcher, whose initialiser uses it; members are initialised in
    // order of declaration.
    QDBusConnection m_bus;
    QDBusServiceWatcher m_watcher;
    QStringList m_paths;
};

} // namespace share_detail

namespace {

using share_detail::PortalRequest;

QString fileNameOf(const QString &path) { return path.section(QLatin1Char('/'), -1); }

// Throws at the first file that cannot be opened. Descriptors already in the list are closed as it
// is destroyed.
QList<QDBusUnixFileDescriptor> openReadOnly(const QStringList &paths)
{
    QList<QDBusUnixFileDescriptor> files;
    for (const QString &path : paths) {
        const QByteArray name = QFile::encodeName(path);
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            // Saved at once, because building the message could overwrite errno.
            const int error = errno;
            throw ShareError(QStringLiteral("Cannot open %1 to share it: %2")
                                 .arg(fileNameOf(path), QString::fromLocal8Bit(std::strerror(error))));
        }
        QDBusUnixFileDescriptor file;
        // Hands the descriptor over instead of duplicating it, so it must not be closed here.
        file.giveFileDescriptor(fd);
        files << file;
    }
    return files;
}

// The portal names its Request object after the caller's unique bus name and our token, so
// we can listen for the answer before asking (an answer cannot slip past).
QString expectedRequestPath(const QDBusConnection &bus, const QString &token)
{
    // A bus name of ":1.42" becomes "1_42", so token "quendral_ff" gives a path ending in
    // "request/1_42/quendral_ff".
    QString sender = bus.baseService();
    sender.remove(0, sender.startsWith(QLatin1Char(':')) ? 1 : 0);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

// True when the portal took the files (the user may still have cancelled the mail).
QCoro::Task<bool> composeEmail(QDBusConnection bus, QStringList paths)
{
    // The attachments travel as open descriptors, so a bus that cannot pass them is no use for
    // this way.
    if (!bus.isConnected() || !(bus.connectionCapabilities() & QDBusConnection::UnixFileDescriptorPassing))
        co_return false;
    // A ShareError thrown here passes through share() to its caller, and neither the file manager
    // nor the folder is tried.
    const QList<QDBusUnixFileDescriptor> files = openReadOnly(paths);

    const QString token = QStringLiteral("quendral_%1").arg(QRandomGenerator::global()->generate(), 0, 16);
    const QString expected = expectedRequestPath(bus, token);
    auto request = std::make_unique<PortalRequest>(bus);
    request->listen(expected);

    QDBusMessage call = QDBusMessage::createMethodCall(PortalSharer::portalService(), PortalSharer::portalPath(),
                                                       PortalSharer::emailInterface(), QStringLiteral("ComposeEmail"));
    QVariantMap options;
    // Must be the token that went into the expected path, or the portal would answer on a path
    // nobody listens to.
    options.insert(QStringLiteral("handle_token"), token);
    options.insert(QStringLiteral("attachment_fds"), QVariant::fromValue(files));
    call << QString() << options;
    const QDBusPendingCall pending = bus.asyncCall(call);
    const QDBusMessage reply = co_await pending;
    if (reply.type() == QDBusMessage::ErrorMessage) {
        qCDebug(lcExport).noquote() << "Share: no e-mail portal:" << reply.errorName();
        co_return false;
    }
    // A reply without arguments yields an empty path here. With no Request object there is no
    // answer to wait for, and the call counts as taken.
    const QString handle = reply.arguments().value(0).value<QDBusObjectPath>().path();
    if (handle.isEmpty() || handle == QStringLiteral("/"))
        co_return true;
    // Portals before version 0.9 pick a path of their own.
    if (handle != expected)
        request->listen(handle);
    // Ends with the Response or when the portal leaves the bus. The request lives in this
    // coroutine's frame, so it goes on listening until then.
    co_await request->answered.wait();
    // 0 is success and 1 a cancel by the user. Both count as taken, so someone who cancels the
    // mail does not get a file manager window instead.
    if (request->response > 1) {
        qCWarning(lcExport).noquote() << "Share: the e-mail portal answered" << request->response;
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> showItems(QDBusConnection bus, QStringList paths)
{
    if (!bus.isConnected())
        co_return false;
    QStringList uris;
    for (const QString &path : std::as_const(paths))
        uris << QString::fromLatin1(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded());
    // The service name is passed again as the interface name.
    QDBusMessage call =
        QDBusMessage::createMethodCall(PortalSharer::fileManagerService(), PortalSharer::fileManagerPath(),
                                       PortalSharer::fileManagerService(), QStringLiteral("ShowItems"));
    call << uris << QString();
    const QDBusPendingCall pending = bus.asyncCall(call);
    const QDBusMessage reply = co_await pending;
    if (reply.type() == QDBusMessage::ErrorMessage) {
        qCDebug(lcExport).noquote() << "Share: no file manager:" << reply.errorName();
        co_return false;
    }
    co_return true;
}

} // namespace

// The descriptor list must be registered with D-Bus before composeEmail() can send it inside a
// variant.
PortalSharer::PortalSharer(QDBusConnection bus, UrlOpener openUrl) : m_bus(std::move(bus)), m_openUrl(std::move(openUrl))
{
    qDBusRegisterMetaType<QList<QDBusUnixFileDescriptor>>();
}

QCoro::Task<> PortalSharer::share(QStringList paths, QRect anchor)
{
    Q_UNUSED(anchor)
    if (paths.isEmpty())
        throw ShareError(QStringLiteral("Nothing to share."));
    // Copied out: the sharer may be gone when the portal answers.
    const QDBusConnection bus = m_bus;
    const UrlOpener openUrl = m_openUrl;

    QCoro::Task<bool> composing = composeEmail(bus, paths);
    const bool mailed = co_await std::move(composing);
    if (mailed)
        co_return;
    QCoro::Task<bool> showing = showItems(bus, paths);
    const bool shown = co_await std::move(showing);
    if (shown)
        co_return;
    // Only the first file's folder is opened. The check for an empty list above makes first()
    // valid.
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(paths.first()).absolutePath());
    // An opener given to the constructor replaces the desktop's own.
    const bool opened = openUrl ? openUrl(folder) : QDesktopServices::openUrl(folder);
    if (!opened)
        throw SharingUnavailable(QStringLiteral("No e-mail portal, file manager or folder opener took the files."));
    qCDebug(lcExport).noquote() << "Share: opened the folder";
}

} // namespace quendral

#include "portal_sharer.moc"
