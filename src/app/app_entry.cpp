#include "app_entry.h"

#include "services/app_messenger.h"
#include "services/log_categories.h"
#include "shell/app_shell.h"
#include "shell/app_theme.h"
#include "shell/guarded_zone.h"
#include "shell/quendral_app.h"
#include "shell/scanner_placeholder.h"
#include "shell/startup_sequence.h"

#include <QLocale>
#include <QPointer>
#include <QVBoxLayout>

namespace quendral {

QApplication *quendralCreateApplication(int &argc, char **argv)
{
    return new GuardedApplication(argc, argv);
}

QWidget *quendralAppMain(std::shared_ptr<BinaryMessenger> messenger, const QStringList &arguments)
{
    if (!messenger)
        return nullptr;
    setAppMessenger(std::move(messenger));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    AppShell::setScannerFactory(&createScannerPlaceholder);

    // The window's content at once; the root moves in when the services are up.
    auto *frame = new QWidget;
    theme::applyDark(frame);
    frame->setWindowTitle(QStringLiteral("Quendral AI"));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);

    StartupSteps steps = StartupSteps::real();
    QPointer<QWidget> target(frame);
    steps.startRoot = [target](bool showOnboarding) {
        if (target)
            target->layout()->addWidget(new QuendralApp(showOnboarding));
    };
    startGuarded(runStartup(arguments, std::move(steps)));
    return frame;
}

} // namespace quendral
