// The window's place and size on the screen it opens on. Run plainly, at a 150 % scale, and on
// real X servers of 1280 by 720 and of 1920 by 1080 at a 200 % scale.
#include "host_window.h"
#include "window_scale.h"

#include <QApplication>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

using namespace quendral;

// Lets a ScaledWindowRect travel through a QVariant, as the test table's columns and QFETCH need;
// the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(quendral::ScaledWindowRect)

namespace {

// The scale the run was started with. Unset or unreadable text fails the conversion and counts as
// 1.0, so a plain run expects a device pixel ratio of 1.
double scaleFactor()
{
    bool ok = false;
    const double scale = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
    return ok ? scale : 1.0;
}

// In device-independent pixels and without the space panels reserve: a bare 1920 by 1080 screen at
// scale 2 gives 960 by 540.
QRect available()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

} // namespace

class HostWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test function and each table row. Without it, a size remembered from one
    // window could replace the first size that opensWithinTheScreenAtItsFirstSize expects.
    void init() { QSettings().clear(); }

    void placedWithinTheArea_data()
    {
        QTest::addColumn<ScaledWindowRect>("area");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<ScaledWindowRect>("placed");
        QTest::newRow("room to spare: 10, 10 from the corner")
            << ScaledWindowRect{0, 0, 1920, 1040} << 1280 << 720 << ScaledWindowRect{10, 10, 1280, 720};
        QTest::newRow("a screen just the window's size") << ScaledWindowRect{0, 0, 1280, 720} << 1280 << 720
                                                         << ScaledWindowRect{0, 0, 1280, 720};
        // Both dimensions exceed the area, so both are cut to it and no room is left for the 10
        // pixel offset.
        QTest::newRow("scale 2 on 1920 by 1080 leaves 960 by 540")
            << ScaledWindowRect{0, 0, 960, 540} << 1280 << 720 << ScaledWindowRect{0, 0, 960, 540};
        // Each axis is settled by itself: the width fills the area, so x stays 1920, while the
        // height leaves 272 free, so y becomes 32 + 10 = 42.
        QTest::newRow("a panel at the top, a second screen to the right")
            << ScaledWindowRect{1920, 32, 1280, 992} << 1280 << 720 << ScaledWindowRect{1920, 42, 1280, 720};
        QTest::newRow("a remembered size larger than this screen")
            << ScaledWindowRect{0, 0, 1366, 728} << 2400 << 1300 << ScaledWindowRect{0, 0, 1366, 728};
        // Only 1280 - 1275 = 5 pixels are free, so the offset shrinks from 10 to 5 and the size is
        // kept.
        QTest::newRow("a little less than the area: moved in, not cut")
            << ScaledWindowRect{0, 0, 1280, 720} << 1275 << 715 << ScaledWindowRect{5, 5, 1275, 715};
    }
    void placedWithinTheArea()
    {
        QFETCH(ScaledWindowRect, area);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(ScaledWindowRect, placed);
        QCOMPARE(fitWindowRect(area, 10, 10, width, height), placed);
    }

    void opensWithinTheScreenAtItsFirstSize()
    {
        HostWindow window(new QWidget);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.windowTitle(), QStringLiteral("Quendral AI"));
        const QRect area = available();
        // The frame, where the platform draws one, is known after the first frame.
        QTRY_VERIFY2(area.contains(window.frameGeometry()),
                     qPrintable(QStringLiteral("%1,%2 %3x%4 on %5x%6")
                                    .arg(window.frameGeometry().x()).arg(window.frameGeometry().y())
                                    .arg(window.frameGeometry().width()).arg(window.frameGeometry().height())
                                    .arg(area.width()).arg(area.height())));
        // What the window manager's frame adds around the content; zero where none is drawn.
        const QSize frame = window.frameGeometry().size() - window.size();
        // The first size plus the offset, 1280 + 10 and 720 + 10, with the frame on top, must fit
        // before the exact size and place can be expected.
        if (area.width() >= 1290 + frame.width() && area.height() >= 730 + frame.height()) {
            QCOMPARE(window.size(), QSize(1280, 720));
            QCOMPARE(window.frameGeometry().topLeft(), area.topLeft() + QPoint(10, 10));
        } else {
            // Smaller than the first size: as large as the area lets it be, in one dimension at least.
            QVERIFY(window.width() <= 1280 && window.height() <= 720);
            // The edges count as well as the sizes: a window moved in but not cut, such as 1275
            // wide at 5 in an area of 1280, touches the right edge without being as wide as the
            // area.
            QVERIFY(window.frameGeometry().width() == area.width() || window.frameGeometry().height() == area.height() ||
                    window.frameGeometry().right() == area.right() || window.frameGeometry().bottom() == area.bottom());
        }
        QCOMPARE(window.windowHandle()->devicePixelRatio(), scaleFactor());
    }

    void opensAtTheSizeItLastHad()
    {
        // Differs from the first size, so that a window ignoring the remembered one is noticed;
        // bounded for very small screens.
        const QSize chosen = QSize(700, 480).boundedTo(available().size());
        {
            HostWindow window(new QWidget);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            window.resize(chosen);
            // A resize may take effect only later, so it is awaited before the block ends and
            // destroys this window; the next one must find the new size stored.
            QTRY_COMPARE(window.size(), chosen);
        }
        HostWindow again(new QWidget);
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QCOMPARE(again.size(), chosen);
        QTRY_VERIFY(available().contains(again.frameGeometry()));
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The remembered size goes to a folder of this run's own.
    QTemporaryDir settings;
    // Must come before the first QSettings object, since existing ones keep their path. The two
    // names below select the file that a default-constructed QSettings opens, as in init().
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QCoreApplication::setOrganizationName(QStringLiteral("com.quendral"));
    QCoreApplication::setApplicationName(QStringLiteral("quendral"));
    HostWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_host_window.moc"
