#pragma once

#include "workspace/canvas/manual_redaction_canvas.h"
#include "workspace/dashboard_callbacks.h"
#include "workspace/route_navigator.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>

class QLabel;
class QProgressBar;
class QStackedLayout;
class QToolButton;

namespace quendral {

class CopilotChat;
class FloatingToolbar;
class Haptics;
class LibraryService;
class PageDisplayImages;
class PagePager;
class SnackBarOverlay;
class WidgetPrompter;
class WorkspaceController;
struct WorkspaceServices;
struct WorkspacePorts;

// The Scanner screen: the dashboard while no document is open, the raw pages before the scan,
// the results after it. It renders the controller's state and forwards the user's actions.
class DocumentPickerScreen : public QWidget {
    Q_OBJECT
public:
    // The application's screen: real services, the process-wide library, model and pending path.
    explicit DocumentPickerScreen(QWidget *parent = nullptr);
    // Tests: given services and library; ports left null are the screen's own widgets.
    DocumentPickerScreen(WorkspaceServices services, LibraryService &library, WorkspacePorts ports,
                         QWidget *parent = nullptr);
    ~DocumentPickerScreen() override;

    WorkspaceController &controller() const { return *m_controller; }
    RouteNavigator &navigator() { return m_navigator; }
    SnackBarOverlay *snackBars() const { return m_snackBars; }
    FloatingToolbar *toolbar() const { return m_toolbar; }
    PagePager *pager() const { return m_pager; }
    // The canvas widget of a page in the current view, or null.
    ManualRedactionCanvas *canvasWidget(int page) const;
    QWidget *dashboard() const { return m_dashboard; }

    void setDashboardFactory(DashboardFactory factory);
    // The open assistant sheet, or null.
    CopilotChat *copilotChat() const;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void construct(WorkspaceServices services, LibraryService &library, WorkspacePorts ports);
    void buildDocumentView();
    void scheduleRender();
    void render();
    void rebuildPages(bool results);
    void appendPages(int from);
    void retainNearbyImages();
    ManualRedactionCanvas::Callbacks pageCallbacks(int index, int last, bool results);
    QWidget *buildPage(int index, bool results);
    void renderToolbar(bool results);
    void placeOverlays();
    int toolbarHeight() const;
    // The height a page may take at Fit: the pager's, less the band under the toolbar.
    // The strip at the bottom of the pager's box that the toolbar takes; 0 while it is hidden.
    int toolbarBand() const;
    int fitPageHeight() const;
    void fitPagesToView();
    void onToolbarAction(int action);
    void goToPage(int page);
    void focusCurrentCanvas();
    DashboardCallbacks dashboardCallbacks();
    void openCopilotChat();

    std::unique_ptr<WidgetPrompter> m_prompter;
    RouteNavigator m_navigator;
    std::unique_ptr<WorkspaceController> m_controller;
    DashboardFactory m_dashboardFactory;
    QPointer<CopilotChat> m_chat;
    Haptics *m_haptics = nullptr;

    QStackedLayout *m_stack = nullptr;
    QPointer<QWidget> m_dashboard;
    QWidget *m_documentView = nullptr;
    QLabel *m_fileName = nullptr;
    QLabel *m_counter = nullptr;
    QWidget *m_progress = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QLabel *m_progressText = nullptr;
    QWidget *m_pageRow = nullptr;
    QLabel *m_pageRowText = nullptr;
    QToolButton *m_rowPrev = nullptr;
    QToolButton *m_rowNext = nullptr;
    QWidget *m_pagerBox = nullptr;
    PagePager *m_pager = nullptr;
    QToolButton *m_leftArrow = nullptr;
    QToolButton *m_rightArrow = nullptr;
    FloatingToolbar *m_toolbar = nullptr;
    SnackBarOverlay *m_snackBars = nullptr;
    PageDisplayImages *m_pageImages = nullptr;

    // What the pages were built from; rebuilt only when it changes.
    struct PagesShape {
        bool results = false;
        QStringList images;
        qsizetype results_count = 0;
        bool fit = false;
        quint64 generation = 0;
        bool operator==(const PagesShape &) const = default;
    } m_shape;
    int m_fittedHeight = -1; // the fit height the pages were last given
    bool m_renderPending = false;
    bool m_started = false;
};

} // namespace quendral
