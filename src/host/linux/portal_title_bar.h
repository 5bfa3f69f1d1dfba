#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <optional>

namespace quendral {

// Dark or light window frame after the desktop's preference: the portal's
// "org.freedesktop.appearance" "color-scheme" is read at start and on every change, and set
// as the X11 property _GTK_THEME_VARIANT, which GNOME's window manager reads for its frames.
// X11 only: on Wayland Qt 6.4 has no per-window hint, so nothing is done there.
class PortalTitleBar : public QObject {
    Q_OBJECT
public:
    explicit PortalTitleBar(QWidget *window, QDBusConnection bus = QDBusConnection::sessionBus());

    static QString service() { return QStringLiteral("org.freedesktop.portal.Desktop"); }
    static QString objectPath() { return QStringLiteral("/org/freedesktop/portal/desktop"); }
    static QString interface() { return QStringLiteral("org.freedesktop.portal.Settings"); }

Q_SIGNALS:
    // After each attempt to apply the preference, applied or not; for tests.
    void themeApplied();

private Q_SLOTS:
    void onSettingChanged(const QString &settingNamespace, const QString &key, const QDBusVariant &value);

private:
    void read();
    void apply(std::optional<std::uint32_t> colorScheme);

    QPointer<QWidget> m_window;
    QDBusConnection m_bus;
};

// Reads "color-scheme" out of the portal's reply value (a variant, often nested); nullopt for
// any type other than an unsigned 32-bit number.
std::optional<std::uint32_t> colorSchemeFromVariant(const QVariant &value);

// Sets or replaces _GTK_THEME_VARIANT on a top-level window; false when not on X11.
bool setGtkThemeVariant(QWidget *window, const QByteArray &variant);

} // namespace quendral
