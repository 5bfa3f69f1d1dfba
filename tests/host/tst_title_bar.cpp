// Runs on a real X server (xvfb-run) with a private session bus (dbus-run-session), where
// this test itself plays the desktop portal on a connection of its own.
#include "portal_title_bar.h"

#include <QApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

using namespace quendral;

// The class info fixes the D-Bus interface name; without it Qt would derive one from the class
// name and calls to the portal interface would not reach Read. Only slots are exported, so change
// stays a plain C++ call for the test.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    explicit FakePortal(QDBusConnection bus) : m_bus(std::move(bus)) {}
    uint colorScheme = 1;

    // Stores the value before sending the signal, so a Read that follows the signal gives the same
    // answer.
    void change(uint value)
    {
        colorScheme = value;
        QDBusMessage signal = QDBusMessage::createSignal(PortalTitleBar::objectPath(), PortalTitleBar::interface(),
                                                         QStringLiteral("SettingChanged"));
        // The QDBusVariant makes the third argument a D-Bus variant; a bare uint would change the
        // signal's signature.
        signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
               << QVariant::fromValue(QDBusVariant(QVariant::fromValue(value)));
        m_bus.send(signal);
    }

public Q_SLOTS:
    QDBusVariant Read(const QString &settingNamespace, const QString &key)
    {
        // The value is wrapped twice: the reply is a variant holding a variant holding the uint,
        // so a reader has to unwrap two layers.
        if (settingNamespace == QStringLiteral("org.freedesktop.appearance") && key == QStringLiteral("color-scheme"))
            return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(colorScheme))));
        return QDBusVariant(QVariant());
    }

private:
    QDBusConnection m_bus;
};

namespace {

// Reads the property from the X server itself. An empty result means that the atom or the property
// does not exist, or that a request failed.
QByteArray themeVariantOf(QWidget &window)
{
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11->connection();
    const char *name = "_GTK_THEME_VARIANT";
    // The 1 asks for the atom only if it already exists, so looking does not create it; an unknown
    // name comes back as XCB_ATOM_NONE.
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, uint16_t(strlen(name)), name), nullptr);
    if (!atom)
        return {};
    const xcb_atom_t property = atom->atom;
    std::free(atom);
    if (property == XCB_ATOM_NONE)
        return {};
    // Offset and length count 32-bit units, so this reads at most 256 bytes from the start; the
    // first 0 keeps the property in place.
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, xcb_window_t(window.winId()), property, XCB_GET_PROPERTY_TYPE_ANY, 0, 64),
        nullptr);
    if (!reply)
        return {};
    // Copies the bytes out before the reply, which xcb leaves to the caller to free, is released.
    const QByteArray value(static_cast<const char *>(xcb_get_property_value(reply)),
                           xcb_get_property_value_length(reply));
    std::free(reply);
    return value;
}

} // namespace

class TitleBarTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A failure here skips the tests, which need the X11 native interface that other platforms do
    // not give.
    void initTestCase() { QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb")); }

    void noPortalSetsNothing()
    {
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        PortalTitleBar titleBar(&window);
        // The spy is attached after construction, so the test relies on themeApplied coming later,
        // from the event loop.
        QSignalSpy applied(&titleBar, &PortalTitleBar::themeApplied);
        QVERIFY(applied.wait(5000));
        // The signal comes even without a portal, so it marks the end of the attempt and not a
        // change of theme.
        QCOMPARE(themeVariantOf(window), QByteArray());
    }

    void followsThePortal()
    {
        QDBusConnection portalBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal"));
        QVERIFY(portalBus.isConnected());
        FakePortal portal(portalBus);
        // The object is registered before the service name, so whoever sees the name can already
        // call Read.
        QVERIFY(portalBus.registerObject(PortalTitleBar::objectPath(), &portal, QDBusConnection::ExportAllSlots));
        QVERIFY(portalBus.registerService(PortalTitleBar::service()));

        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        PortalTitleBar titleBar(&window);
        QSignalSpy applied(&titleBar, &PortalTitleBar::themeApplied);
        QVERIFY(applied.wait(5000));
        // The fake starts with colour scheme 1, which has to end up as "dark"; 2 below gives
        // "light".
        QCOMPARE(themeVariantOf(window), QByteArray("dark"));

        portal.change(2);
        QVERIFY(applied.wait(5000));
        QCOMPARE(themeVariantOf(window), QByteArray("light"));

        // No preference leaves the frame as it is.
        portal.change(0);
        QVERIFY(applied.wait(5000));
        QCOMPARE(themeVariantOf(window), QByteArray("light"));

        // Gives the name up, so the bus no longer shows a portal after this test.
        portalBus.unregisterService(PortalTitleBar::service());
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TitleBarTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_title_bar.moc"
