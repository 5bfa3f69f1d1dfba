#pragma once

#include "friendly_error_view.h"
#include "quendral_app_state.h"
#include "workspace/workspace_ports.h"

#include <QStackedWidget>

class QLabel;
class QProgressBar;

namespace quendral {

class AppShell;

// The root view: splash, onboarding, model-download page or the shell, as the state chooses,
// and over them a stack of full pages (viewer, settings) that screens push and pop; as a
// Navigator, the home view is its first route.
class QuendralApp : public QStackedWidget, public Navigator {
    Q_OBJECT
public:
    explicit QuendralApp(bool showOnboarding, QuendralAppState::Dependencies dependencies = {},
                         QWidget *parent = nullptr);

    QuendralAppState &state() const { return *m_state; }
    // The widget _buildHome chose last.
    QWidget *homeView() const { return m_home; }
    AppShell *shell() const { return m_shell; }

    // The settings screen, opened as a full page by openSettings(); nothing opens until set.
    static void setSettingsFactory(ScreenFactory factory);
    // Opens the settings page on the live root, if there is one.
    static void openSettings();
    // Closes every page over the home view on the live root (after a sign-out).
    static void closePages();

    // Full pages over the home view; pop shows what was under the page.
    void pushPage(QWidget *page);
    void popPage();
    int pageCount() const { return count() - 1; }

    bool canPop() const override { return pageCount() > 0; }
    void popTop() override { popPage(); }
    void popToFirst() override;

private:
    void rebuild();
    void setHome(QWidget *view);
    QWidget *downloadPage();
    void updateDownloadPage();

    QuendralAppState *m_state;
    QWidget *m_home = nullptr;
    QuendralAppState::Home m_shown{};
    bool m_built = false;
    AppShell *m_shell = nullptr;
    QLabel *m_downloadTitle = nullptr;
    QProgressBar *m_downloadBar = nullptr;
    QLabel *m_downloadCaption = nullptr;
};

} // namespace quendral
