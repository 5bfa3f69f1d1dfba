#pragma once

#include "sharer.h"

#include <QDBusConnection>
#include <QUrl>

#include <functional>
#include <stdexcept>

namespace quendral {

class ShareError : public std::runtime_error {
public:
    explicit ShareError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// Hands the files to the mail program through the desktop's e-mail portal, as open file
// descriptors; where that portal is missing it shows the files in the file manager, else opens
// their folder. Linux has no general share sheet, and showing the file always reaches the user.
class PortalSharer final : public Sharer {
public:
    using UrlOpener = std::function<bool(const QUrl &)>;

    // Without an opener, folders open through QDesktopServices.
    explicit PortalSharer(QDBusConnection bus = QDBusConnection::sessionBus(), UrlOpener openUrl = {});

    QCoro::Task<> share(QStringList paths, QRect anchor) override;

    static QString portalService() { return QStringLiteral("org.freedesktop.portal.Desktop"); }
    static QString portalPath() { return QStringLiteral("/org/freedesktop/portal/desktop"); }
    static QString emailInterface() { return QStringLiteral("org.freedesktop.portal.Email"); }
    static QString requestInterface() { return QStringLiteral("org.freedesktop.portal.Request"); }
    static QString fileManagerService() { return QStringLiteral("org.freedesktop.FileManager1"); }
    static QString fileManagerPath() { return QStringLiteral("/org/freedesktop/FileManager1"); }

private:
    QDBusConnection m_bus;
    UrlOpener m_openUrl;
};

} // namespace quendral
