#include "module_root.h"

#include "app_shell.h"
#include "app_theme.h"
#include "guarded_zone.h"
#include "quendral_app.h"
#include "startup_sequence.h"
#include "main_dashboard.h"
#include "account/settings_screen.h"
#include "shell/library/library_screens.h"
#include "services/library/library_service.h"
#include "workspace/document_picker_screen.h"
#include "workspace/export/export_flow_binding.h"
#include "workspace/export/lp_printer.h"
#include "workspace/export/portal_sharer.h"
#include "workspace/workspace_controller.h"

#include <QLocale>
#include <QPointer>
#include <QVBoxLayout>

namespace quendral {

namespace {

// The Scanner tab's workspace, once the shell built it.
const std::shared_ptr<QPointer<DocumentPickerScreen>> &theWorkspace()
{
    static const auto workspace = std::make_shared<QPointer<DocumentPickerScreen>>();
    return workspace;
}

} // namespace

bool moduleMayClose()
{
    const QPointer<DocumentPickerScreen> &screen = *theWorkspace();
    return !screen || screen->controller()._mayQuit();
}

QWidget *startModuleRoot(const QStringList &arguments)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    theme::applyToApplication();
    const auto workspace = theWorkspace();
    // Signed out or account deleted: back to the shell, with no page, dialog or sheet left over it.
    QuendralApp::setSettingsFactory([workspace]() -> QWidget * {
        return new SettingsScreen([workspace] {
            if (*workspace)
                (*workspace)->controller()._onSignedOut();
            QuendralApp::closePages();
        });
    });
    AppShell::setScannerFactory([workspace]() -> QWidget * {
        auto *screen = new DocumentPickerScreen;
        *workspace = screen;
        screen->controller().openSettingsHook = [] { QuendralApp::openSettings(); };
        attachExportFlow(*screen, std::make_shared<LpPrinter>(), std::make_shared<PortalSharer>(),
                         LibraryService::instance());
        // The workspace's empty state is the shell's dashboard.
        screen->setDashboardFactory([](const DashboardCallbacks &callbacks, QWidget *parent) {
            const MainDashboardCallbacks actions{callbacks.onSignIn, callbacks.onPickDocument,
                                                 callbacks.onOpenCopilot, callbacks.onOpenSettings,
                                                 callbacks.onRetryModelDownload, callbacks.shieldedCount};
            const int shielded = callbacks.shieldedCount ? callbacks.shieldedCount() : 0;
            return createMainDashboard(actions, callbacks.aiService, shielded, parent);
        });
        return screen;
    });

    installLibraryScreens([]() -> std::unique_ptr<Sharer> { return std::make_unique<PortalSharer>(); });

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
