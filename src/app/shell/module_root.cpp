#include "module_root.h"

#include "app_shell.h"
#include "app_theme.h"
#include "guarded_zone.h"
#include "quendral_app.h"
#include "scanner_placeholder.h"
#include "startup_sequence.h"
#include "main_dashboard.h"
#include "services/library/library_service.h"
#include "workspace/document_picker_screen.h"
#include "workspace/export/export_flow_binding.h"

#include <QLocale>
#include <QPointer>
#include <QVBoxLayout>

namespace quendral {

QWidget *startModuleRoot(const QStringList &arguments)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    AppShell::setScannerFactory([]() -> QWidget * {
        auto *screen = new DocumentPickerScreen;
        // No printer or sharer yet: Print says printing is not available, Share fails.
        attachExportFlow(*screen, nullptr, nullptr, LibraryService::instance());
        // The workspace's empty state is the shell's dashboard.
        screen->setDashboardFactory([](const DashboardCallbacks &callbacks, QWidget *parent) {
            const MainDashboardCallbacks actions{callbacks.onSignIn, callbacks.onPickDocument,
                                                 callbacks.onOpenCopilot, callbacks.onOpenSettings,
                                                 callbacks.onRetryModelDownload};
            const int shielded = callbacks.shieldedCount ? callbacks.shieldedCount() : 0;
            return createMainDashboard(actions, callbacks.aiService, shielded, parent);
        });
        return screen;
    });

    // Not filled: the host sees its first frame through its own window's paint, which an
    // opaque child covering the window would keep from coming.
    auto *frame = new QWidget;
    frame->setPalette(theme::darkPalette());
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
