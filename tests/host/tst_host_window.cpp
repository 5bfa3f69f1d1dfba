// The window's place and size; run once plainly and once with QT_SCALE_FACTOR=1.5.
#include "host_window.h"

#include <QApplication>
#include <QTest>
#include <QWindow>

using namespace quendral;

class HostWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensAt10By10With1280By720Units()
    {
        HostWindow window(new QWidget);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.windowTitle(), QStringLiteral("Quendral AI"));
        QCOMPARE(window.geometry(), QRect(10, 10, 1280, 720));
        bool ok = false;
        double scale = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
        if (!ok)
            scale = 1.0;
        QCOMPARE(window.windowHandle()->devicePixelRatio(), scale);
        QCOMPARE(window.size() * window.windowHandle()->devicePixelRatio(), QSize(1280, 720) * scale);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    HostWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_host_window.moc"
