/*
 * Carries the desktop's colour preference from D-Bus to an X11 window property. The constructor
 * subscribes to setting changes and sends one asynchronous read; both answers are unwrapped by
 * colorSchemeFromVariant and meet in apply, which turns the number into dark, light or no decision
 * and writes the property through setGtkThemeVariant. Off X11 or without a bus connection nothing
 * is started, so themeApplied is never emitted.
 */
#include "portal_title_bar.h"

#include "title_bar_theme.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QLoggingCategory>

#include <xcb/xcb.h>

#include <cstdlib>

Q_DECLARE_LOGGING_CATEGORY(lcHost)

namespace quendral {

namespace {

QString appearanceNamespace() { return QStringLiteral("org.freedesktop.appearance"); }
QString colorSchemeKey() { return QStringLiteral("color-scheme"); }

bool onX11() { return QGuiApplication::platformName() == QStringLiteral("xcb"); }

// Waits for the server's reply. The 0 asks for the atom to be created when it does not exist yet,
// so XCB_ATOM_NONE here means that the request failed.
xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

} // namespace

std::optional<std::uint32_t> colorSchemeFromVariant(const QVariant &value)
{
    QVariant inner = value;
    // The depth of nesting differs between the read's reply and the change signal, so layers are
    // peeled until none is left: a variant holding a variant holding uint 1 gives 1.
    while (inner.metaType() == QMetaType::fromType<QDBusVariant>())
        inner = qvariant_cast<QDBusVariant>(inner).variant();
    // The type must match exactly; a signed 1 is refused, not converted.
    if (inner.metaType() != QMetaType::fromType<uint>())
        return std::nullopt;
    return inner.toUInt();
}

bool setGtkThemeVariant(QWidget *window, const QByteArray &variant)
{
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !window)
        return false;
    xcb_connection_t *connection = x11->connection();
    const xcb_atom_t property = internAtom(connection, "_GTK_THEME_VARIANT");
    const xcb_atom_t utf8 = internAtom(connection, "UTF8_STRING");
    if (property == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE)
        return false;
    // Format 8 makes the length a count of bytes, with no terminator: "dark" is sent as 4.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()), property,
                        utf8, 8, static_cast<std::uint32_t>(variant.size()), variant.constData());
    // Without the flush the request could sit in xcb's buffer; true means it was sent, not that
    // the server accepted it.
    xcb_flush(connection);
    return true;
}

PortalTitleBar::PortalTitleBar(QWidget *window, QDBusConnection bus) : m_window(window), m_bus(std::move(bus))
{
    if (!onX11() || !m_bus.isConnected())
        return;
    // Subscribed before the read, so that a change made while the read is under way is not missed.
    m_bus.connect(service(), objectPath(), interface(), QStringLiteral("SettingChanged"), this,
                  SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    read();
}

void PortalTitleBar::read()
{
    QDBusMessage call = QDBusMessage::createMethodCall(service(), objectPath(), interface(), QStringLiteral("Read"));
    call << appearanceNamespace() << colorSchemeKey();
    // Asynchronous: a missing or slow portal must not hold up the start.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *finished) {
        finished->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *finished;
        if (reply.isError()) {
            qCDebug(lcHost).noquote() << "Host: no colour preference from the portal:" << reply.error().name();
            apply(std::nullopt);
            return;
        }
        apply(colorSchemeFromVariant(QVariant::fromValue(reply.value())));
    });
}

void PortalTitleBar::onSettingChanged(const QString &settingNamespace, const QString &key, const QDBusVariant &value)
{
    if (settingNamespace != appearanceNamespace() || key != colorSchemeKey())
        return;
    apply(colorSchemeFromVariant(value.variant()));
}

void PortalTitleBar::apply(std::optional<std::uint32_t> colorScheme)
{
    const std::optional<bool> dark = darkTitleBarFor(appsUseLightThemeFromColorScheme(colorScheme));
    // With no decision the property keeps its earlier value; m_window is null once the window is
    // destroyed, which a late reply may find.
    if (dark && m_window)
        setGtkThemeVariant(m_window, *dark ? QByteArrayLiteral("dark") : QByteArrayLiteral("light"));
    Q_EMIT themeApplied();
}

} // namespace quendral
