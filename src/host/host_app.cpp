#include "host_app.h"

#include "app/app_entry.h"
#include "channel/channel_names.h"
#include "channel/method_channel.h"
#include "host_window.h"
#include "linux/host_instance.h"
#include "linux/portal_title_bar.h"
#include "linux/quit_signals.h"
#include "base/temp_folder.h"
#include "linux/tesseract_ocr_channel.h"
#include "linux/ui_gap_log.h"
#include "linux/word_image_encoding.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>

Q_LOGGING_CATEGORY(lcHost, "quendral.host")

namespace quendral {

namespace {

// Every argument after the program path, as given: QApplication strips its own options
// from argv, so they are read before it exists.
QStringList argumentsAfterProgram(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// For smoke tests: QUENDRAL_SMOKE_EXIT=1 quits once the first frame is shown, after saving a
// picture of the window to QUENDRAL_SMOKE_SCREENSHOT when that names a file.
void armSmokeExit(HostWindow &window)
{
    if (qEnvironmentVariable("QUENDRAL_SMOKE_EXIT") != QStringLiteral("1"))
        return;
    QObject::connect(&window, &HostWindow::firstFrameShown, &window, [&window] {
        const QString shot = qEnvironmentVariable("QUENDRAL_SMOKE_SCREENSHOT");
        if (!shot.isEmpty()) {
            QPixmap picture;
            if (QGuiApplication::platformName() == QStringLiteral("xcb") && window.screen())
                picture = window.screen()->grabWindow(window.winId());
            if (picture.isNull())
                picture = window.grab();
            if (!picture.save(shot, "PNG"))
                qCWarning(lcHost).noquote() << "Host: could not save the screenshot";
        }
        QCoreApplication::exit(0);
    });
}

// The window over the module's root, until the event loop ends; the window and the root are
// gone when it returns.
int runWindow(QApplication &app, QWidget *root, HostInstance &instance)
{
    HostWindow window(root);
    if (!window.winId()) {
        qCCritical(lcHost).noquote() << "Host: the window could not be created";
        return 1;
    }
    instance.setWindow(&window);
    PortalTitleBar titleBar(&window);
    armSmokeExit(window);
    const UiGapLog gapLog;
    window.show();
    app.exec();
    return 0;
}

// The page images are deleted and the module's own work has ended, but recognitions may still
// run on the OCR workers, for a page each, seconds more, and queued ones after them; their
// answers would reach nobody. A logout waits only so long before it kills the program, so the
// process ends here rather than in the OCR channel's wait for its workers.
[[noreturn]] void endWithoutWaitingForRecognitions(int code)
{
    qCInfo(lcHost).noquote() << "Host: quit";
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

} // namespace

void registerHostChannels(const std::shared_ptr<BinaryMessenger> &messenger)
{
    RegisterOcrChannel(messenger);
    // The host answers no call on the file-open channel; it only sends on it.
}

int runHost(int argc, char **argv)
{
    const QStringList arguments = argumentsAfterProgram(argc, argv);
    // The module's application class: it keeps an exception from an event handler inside the loop.
    std::unique_ptr<QApplication> app(quendralCreateApplication(argc, argv));
    QCoreApplication::setOrganizationName(QStringLiteral("com.quendral"));
    QCoreApplication::setApplicationName(QStringLiteral("quendral"));
    // Declared before the window and the instance, so that both are gone when the handlers go.
    QuitSignals quitSignals;

    // Before any window or module. Qt has taken its own options ("-platform offscreen") out.
    // The lock lives with the library, so that starts seeing different runtime folders still
    // find each other; the socket lives in the private runtime folder.
    auto instance = std::make_unique<HostInstance>(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation),
                                                   TempFolder::defaultPath());
    if (instance->handOverIfSecondStart(QCoreApplication::arguments().mid(1)))
        return 0;

    auto [hostEnd, appEnd] = BinaryMessenger::createPair();
    registerHostChannels(hostEnd);
    instance->setMessenger(hostEnd);
    // Once, so that a slower scan on another system's Leptonica can be told from the log.
    qCInfo(lcHost).noquote() << "Host:" << WordImageEncoding::probe();

    QWidget *root = quendralAppMain(appEnd, arguments);
    if (!root) {
        qCCritical(lcHost).noquote() << "Host: the application module did not create its view";
        return 1;
    }
    const int code = runWindow(*app, root, *instance);
    quendralAppEnd();
    // The single-instance socket and lock go now; a start from here on runs on its own.
    instance.reset();
    endWithoutWaitingForRecognitions(code);
}

} // namespace quendral
