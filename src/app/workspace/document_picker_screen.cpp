/*
 * Shows either the dashboard or the open document with its pager, toolbar, arrows and snack bars,
 * and passes user input on to the WorkspaceController. State flows one way: the controller signals
 * a change, scheduleRender gathers such signals into one later pass, and render reads the
 * controller afresh and updates the widgets. Page widgets are costly, so render compares a
 * PagesShape with the last one and rebuilds, appends or keeps the pages accordingly. Page turns go
 * the other way: goToPage moves the pager, and the pager's signal tells the controller.
 * placeOverlays then does the geometry, which depends on the toolbar's current height.
 */
#include "workspace/document_picker_screen.h"

#include "services/ai/ai_service.h"
#include "services/library/library_service.h"
#include "services/pending_file_path.h"
#include "base/temp_folder.h"
#include "workspace/canvas/haptics.h"
#include "workspace/canvas/manual_redaction_canvas.h"
#include "workspace/canvas/manual_redaction_canvas_state.h"
#include "workspace/canvas/page_display_images.h"
#include "workspace/chat/chat_parts.h"
#include "workspace/chat/copilot_chat.h"
#include "workspace/floating_toolbar.h"
#include "workspace/page_pager.h"
#include "workspace/snack_bar_overlay.h"
#include "workspace/widget_prompter.h"
#include "workspace/workspace_controller.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quendral {

namespace {

constexpr int kMaxDocumentWidth = 900;
constexpr int kHeldPagesAround = 2;

// The fallback text is set only when the icon theme yields no icon, so the button is never blank
// on a system without that theme entry.
QToolButton *iconButton(const QString &icon, const QString &fallback, const QString &tooltip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(QIcon::fromTheme(icon));
    if (button->icon().isNull())
        button->setText(fallback);
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    return button;
}

QToolButton *arrowButton(const QString &text, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setFixedSize(40, 40);
    button->setStyleSheet(QStringLiteral("QToolButton { background: rgba(15,23,42,200); color: white; border-radius: 20px;"
                                         " font-size: 18px; }"));
    return button;
}

// Plain text format keeps markup in a passed string, such as a page's failure reason, from being
// rendered as rich text.
QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

// The click handler holds its own copy of onPickDocument, so the callbacks struct may go away
// after this returns. An empty function is accepted and makes the button do nothing.
QWidget *placeholderDashboard(const DashboardCallbacks &callbacks, QWidget *parent)
{
    auto *widget = new QWidget(parent);
    auto *layout = new QVBoxLayout(widget);
    layout->addStretch();
    auto *title = plainLabel(QStringLiteral("Quendral AI"), widget);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: bold;"));
    layout->addWidget(title);
    auto *button = new QPushButton(QStringLiteral("Import document"), widget);
    button->setObjectName(QStringLiteral("importButton"));
    QObject::connect(button, &QPushButton::clicked, widget, [pick = callbacks.onPickDocument] {
        if (pick)
            pick();
    });
    layout->addWidget(button, 0, Qt::AlignHCenter);
    layout->addStretch();
    return widget;
}

DocumentPickerScreen::DocumentPickerScreen(QWidget *parent) : QWidget(parent)
{
    construct(WorkspaceServices::real(), LibraryService::instance(), {});
}

// Ports left null are filled in by construct with this screen's own implementations, so a caller
// passes only those it wants to replace.
DocumentPickerScreen::DocumentPickerScreen(WorkspaceServices services, LibraryService &library, WorkspacePorts ports,
                                           QWidget *parent)
    : QWidget(parent)
{
    construct(std::move(services), library, ports);
}

DocumentPickerScreen::~DocumentPickerScreen()
{
    // A sheet over another window would outlive the engine it talks to.
    delete m_chat;
    // The pages' canvases go before the states they paint.
    delete m_documentView;
    m_documentView = nullptr;
}

// The order matters. The prompter and snack bars must exist before they can stand in for null
// ports, and the ports must be complete before the controller receives them. The document view is
// built before the controller, which works because its handlers read m_controller only when they
// fire.
void DocumentPickerScreen::construct(WorkspaceServices services, LibraryService &library, WorkspacePorts ports)
{
    m_prompter = std::make_unique<WidgetPrompter>(this, m_navigator);
    m_pageImages = new PageDisplayImages(0, this);
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    buildDocumentView();
    m_snackBars = new SnackBarOverlay(this);
    connect(m_snackBars, &SnackBarOverlay::shownChanged, this, &DocumentPickerScreen::placeOverlays);

    if (!ports.fileDialogs)
        ports.fileDialogs = m_prompter.get();
    if (!ports.prompter)
        ports.prompter = m_prompter.get();
    if (!ports.snackBars)
        ports.snackBars = m_snackBars;
    if (!ports.navigator)
        ports.navigator = &m_navigator;
    m_haptics = ports.haptics;
    m_controller = std::make_unique<WorkspaceController>(std::move(services), ports, library, globalAiService(),
                                                         pendingFilePath(), TempFolder::instance());
    // State changes take the deferred path through scheduleRender, while a page request goes
    // straight to goToPage and is dropped if the pager does not hold that page yet.
    connect(m_controller.get(), &WorkspaceController::changed, this, &DocumentPickerScreen::scheduleRender);
    connect(&m_controller->bridge(), &CopilotBridge::busyChanged, this, &DocumentPickerScreen::scheduleRender);
    connect(&m_controller->bridge(), &CopilotBridge::progressLabelChanged, this, &DocumentPickerScreen::scheduleRender);
    connect(m_controller.get(), &WorkspaceController::pageRequested, this, &DocumentPickerScreen::goToPage);
    m_controller->openCopilotChatHook = [this] { openCopilotChat(); };
    m_controller->closeWindowHook = [this] { window()->close(); };
    m_dashboardFactory = placeholderDashboard;
    setDashboardFactory(placeholderDashboard);
    render();
}

// The old dashboard is deleted before its successor is made, and the closing render selects the
// right view again. The new one goes in at index 0, and the stack keeps its current widget across
// the insertion, so replacing the dashboard does not by itself leave an open document.
void DocumentPickerScreen::setDashboardFactory(DashboardFactory factory)
{
    m_dashboardFactory = std::move(factory);
    if (m_dashboard) {
        m_stack->removeWidget(m_dashboard);
        delete m_dashboard;
    }
    m_dashboard = m_dashboardFactory(dashboardCallbacks(), this);
    m_stack->insertWidget(0, m_dashboard);
    render();
}

// The callbacks hold a bare controller pointer, so they must not be called once the controller is
// gone.
DashboardCallbacks DocumentPickerScreen::dashboardCallbacks()
{
    WorkspaceController *c = m_controller.get();
    DashboardCallbacks callbacks;
    callbacks.onSignIn = [c] { c->_openSettings(); };
    callbacks.onPickDocument = [c] { c->_pickDocument(); };
    callbacks.onOpenCopilot = [c] { c->_openCopilotChat(); };
    callbacks.onOpenSettings = [c] { c->_openSettings(); };
    callbacks.shieldedCount = [c] { return c->shieldedCount(); };
    callbacks.aiService = &c->aiService();
    callbacks.onRetryModelDownload = [c] { c->_retryModelBootLocal(); };
    return callbacks;
}

CopilotChat *DocumentPickerScreen::copilotChat() const
{
    return m_chat.data();
}

// The sheet is parented to the top-level window, not to this screen, so the screen's own child
// cleanup would not reach it. m_chat remembers it for the destructor.
void DocumentPickerScreen::openCopilotChat()
{
    // A route of the workspace's navigator, so a hand-over closes it like any dialog.
    auto *sheet = new CopilotChat(m_controller->aiService(), m_controller->bridge(), makeApplicationChatRouter,
                                  m_haptics, window());
    sheet->show();
    m_navigator.pushRoute(sheet);
    m_chat = sheet;
}

void DocumentPickerScreen::buildDocumentView()
{
    m_documentView = new QWidget(this);
    auto *outer = new QHBoxLayout(m_documentView);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *column = new QWidget(m_documentView);
    column->setMaximumWidth(kMaxDocumentWidth);
    outer->addWidget(column);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(8, 8, 8, 8);

    auto *header = new QHBoxLayout;
    QToolButton *back = iconButton(QStringLiteral("go-previous"), QStringLiteral("←"), QStringLiteral("Back"), column);
    m_fileName = new QLabel(column);
    m_fileName->setTextFormat(Qt::PlainText);
    m_fileName->setAlignment(Qt::AlignCenter);
    // With an ignored width hint, a long file name is cut off instead of widening the whole
    // column.
    m_fileName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_counter = new QLabel(column);
    m_counter->setObjectName(QStringLiteral("pageCounter"));
    QToolButton *close = iconButton(QStringLiteral("window-close"), QStringLiteral("✕"), QStringLiteral("Close"), column);
    header->addWidget(back);
    header->addWidget(m_fileName, 1);
    header->addWidget(m_counter);
    header->addWidget(close);
    layout->addLayout(header);
    connect(back, &QToolButton::clicked, this, [this] { m_controller->_leaveDocument(); });
    connect(close, &QToolButton::clicked, this, [this] { m_controller->_leaveDocument(); });

    m_progress = new QWidget(column);
    auto *progressLayout = new QVBoxLayout(m_progress);
    m_progressBar = new QProgressBar(m_progress);
    m_progressBar->setTextVisible(false);
    // Progress is counted in thousandths, so the bar moves smoothly whatever the page count is.
    m_progressBar->setRange(0, 1000);
    m_progressText = new QLabel(m_progress);
    m_progressText->setAlignment(Qt::AlignCenter);
    progressLayout->addWidget(m_progressBar);
    progressLayout->addWidget(m_progressText);
    layout->addWidget(m_progress);

    m_pageRow = new QWidget(column);
    auto *rowLayout = new QHBoxLayout(m_pageRow);
    m_rowPrev = iconButton(QStringLiteral("go-previous"), QStringLiteral("‹"), QString(), m_pageRow);
    m_rowNext = iconButton(QStringLiteral("go-next"), QStringLiteral("›"), QString(), m_pageRow);
    m_pageRowText = new QLabel(m_pageRow);
    rowLayout->addStretch();
    rowLayout->addWidget(m_rowPrev);
    rowLayout->addWidget(m_pageRowText);
    rowLayout->addWidget(m_rowNext);
    rowLayout->addStretch();
    layout->addWidget(m_pageRow);
    connect(m_rowPrev, &QToolButton::clicked, this, [this] { goToPage(m_controller->currentPage() - 1); });
    connect(m_rowNext, &QToolButton::clicked, this, [this] { goToPage(m_controller->currentPage() + 1); });

    m_pagerBox = new QWidget(column);
    auto *pagerLayout = new QVBoxLayout(m_pagerBox);
    pagerLayout->setContentsMargins(0, 0, 0, 0);
    m_pager = new PagePager(m_pagerBox);
    pagerLayout->addWidget(m_pager);
    layout->addWidget(m_pagerBox, 1);
    // The page and the toolbar follow the room the pager has, whatever changed it.
    m_pagerBox->installEventFilter(this);
    // This is where the controller learns of a page turn, whether it came from an arrow or from
    // the pager itself. setCurrentPage must come first, because the two calls after it read the
    // current page back from the controller.
    connect(m_pager, &PagePager::currentPageChanged, this, [this](int page) {
        m_controller->setCurrentPage(page);
        focusCurrentCanvas();
        retainNearbyImages();
    });

    // The arrows and the toolbar are children of the pager's box but not in its layout, so they
    // float over the pages and placeOverlays has to position them by hand.
    m_leftArrow = arrowButton(QStringLiteral("‹"), m_pagerBox);
    m_rightArrow = arrowButton(QStringLiteral("›"), m_pagerBox);
    connect(m_leftArrow, &QToolButton::clicked, this, [this] { goToPage(m_controller->currentPage() - 1); });
    connect(m_rightArrow, &QToolButton::clicked, this, [this] { goToPage(m_controller->currentPage() + 1); });

    m_toolbar = new FloatingToolbar(m_pagerBox);
    connect(m_toolbar, &FloatingToolbar::actionTriggered, this,
            [this](ToolbarAction action) { onToolbarAction(int(action)); });

    m_stack->addWidget(m_documentView);
}

void DocumentPickerScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events come again after each hide, so the flag keeps start to a single run. With the
    // controller as the timer's context, the call is dropped if the controller is destroyed first.
    if (!m_started) {
        m_started = true;
        // After the first frame, as a path handed over before the screen existed expects.
        QTimer::singleShot(0, m_controller.get(), [c = m_controller.get()] { c->start(); });
    }
}

void DocumentPickerScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

// The resize is only observed; the event still goes on to the box.
bool DocumentPickerScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_pagerBox && event->type() == QEvent::Resize)
        placeOverlays();
    return QWidget::eventFilter(watched, event);
}

// Several changes in one turn of the event loop lead to a single render. The flag is cleared
// before render runs, so a change signalled during rendering schedules another pass instead of
// being lost.
void DocumentPickerScreen::scheduleRender()
{
    if (m_renderPending)
        return;
    m_renderPending = true;
    QTimer::singleShot(0, this, [this] {
        m_renderPending = false;
        render();
    });
}

// Returns null both for a page the pager does not hold and for a page built without a canvas, such
// as one whose image file is gone. Callers must check.
ManualRedactionCanvas *DocumentPickerScreen::canvasWidget(int page) const
{
    QWidget *pageWidget = m_pager->pageAt(page);
    return pageWidget ? pageWidget->findChild<ManualRedactionCanvas *>() : nullptr;
}

// Brings the widgets in line with the controller and may run at any time, since it keeps nothing
// but m_shape between passes. The dashboard case returns early; the document case goes from labels
// to pages to overlays, because the overlays depend on the toolbar's final content.
void DocumentPickerScreen::render()
{
    WorkspaceController &c = *m_controller;
    const WorkspaceView view = c.view();
    if (view == WorkspaceView::dashboard) {
        // Runs once on the way from the document to the dashboard, while the stack still shows the
        // document. It releases the pages and their images, and the emptied shape makes the next
        // document count as changed.
        if (m_stack->currentWidget() != m_dashboard) {
            m_pager->setPages({});
            m_shape = {};
            m_pageImages->clear();
        }
        m_stack->setCurrentWidget(m_dashboard);
        // The stack raised the dashboard; a refusal said on the way back stays over it.
        m_snackBars->setKeepClear(SnackBarOverlay::kNoKeepClear);
        m_snackBars->raise();
        return;
    }
    const bool results = view == WorkspaceView::results;
    m_stack->setCurrentWidget(m_documentView);

    // While a PDF's pages come in, its page count is already known: the counter says it.
    const qsizetype pages = std::max<qsizetype>(c.pageCount(), c.totalPages());
    m_fileName->setText(c.documentPath() ? fileNameOfPath(*c.documentPath()) : QString());
    m_counter->setVisible(pages >= 2);
    m_counter->setText(QStringLiteral("%1/%2").arg(c.currentPage() + 1).arg(pages));

    // Only intake and scanning of a known number of pages show progress; the results view never
    // does.
    const bool showProgress = !results && c.isProcessing() && c.totalPages() > 0;
    m_progress->setVisible(showProgress);
    if (showProgress) {
        // Page 3 of 12 gives 1000.0 * 3 / 12 = 250, a quarter of the bar.
        m_progressBar->setValue(c.totalPages() < 1 ? 0 : int(1000.0 * c.processingPage() / c.totalPages()));
        m_progressText->setText(QStringLiteral("Processing page %1 of %2…").arg(c.processingPage()).arg(c.totalPages()));
    }

    const qsizetype resultCount = c.scannedPageCount();
    m_pageRow->setVisible(results && resultCount > 1);
    m_pageRowText->setText(QStringLiteral("Page %1 of %2").arg(c.currentPage() + 1).arg(resultCount));
    m_rowPrev->setEnabled(c.currentPage() > 0);
    m_rowNext->setEnabled(c.currentPage() < resultCount - 1);

    // The shape holds what the page widgets are built from. Anything else that alters how a page
    // is built has to be part of it, or the old widgets stay on screen.
    const PagesShape shape{results, c.imagePaths(), results ? resultCount : 0, c.fitToScreen(), c.generation()};
    if (!(shape == m_shape)) {
        // Pages arriving during intake join the row; the pages already there stay as they are.
        PagesShape before = shape;
        // Cutting the new image list to the old length tests whether the known pages are
        // unchanged. With 3 pages shown and 5 images now, the first 3 are compared along with the
        // other fields; if they match and the pager really holds 3 pages, only indexes 3 and 4 are
        // built.
        before.images = shape.images.mid(0, m_shape.images.size());
        const bool appended = !results && m_pager->pageCount() == m_shape.images.size() &&
                              shape.images.size() > m_shape.images.size() && before == m_shape;
        // A new generation empties the image store before pages are built on it. The comparison
        // has to happen before m_shape is overwritten below.
        if (m_shape.generation != shape.generation)
            m_pageImages->clear();
        // The old count is taken now because the next line replaces the shape it comes from.
        const qsizetype built = m_shape.images.size();
        m_shape = shape;
        if (appended)
            appendPages(int(built));
        else
            rebuildPages(results);
    }
    m_pager->setLocked(c._shouldLockScroll());

    const qsizetype pagerCount = m_pager->pageCount();
    // The floating arrows belong to the document view; the results view uses the row with the page
    // text instead. Each arrow disappears at its own end of the document.
    m_leftArrow->setVisible(!results && pagerCount > 1 && c.currentPage() > 0);
    m_rightArrow->setVisible(!results && pagerCount > 1 && c.currentPage() < pagerCount - 1);
    m_toolbar->setVisible(results || !c.isProcessing());
    if (m_toolbar->isVisible())
        renderToolbar(results);
    placeOverlays();
}

// Replaces all pages and returns to the controller's current page. Resetting m_fittedHeight makes
// the next fitPagesToView visit the new canvases even if the available height has not changed.
void DocumentPickerScreen::rebuildPages(bool results)
{
    WorkspaceController &c = *m_controller;
    const qsizetype count = results ? c.scannedPageCount() : c.pageCount();
    QList<QWidget *> pages;
    for (int i = 0; i < count; ++i)
        pages.append(buildPage(i, results));
    m_pager->setPages(pages);
    m_fittedHeight = -1;
    m_pager->jumpToPage(c.currentPage());
    focusCurrentCanvas();
    retainNearbyImages();
}

// Adds pages from index from onward and leaves the existing widgets alone, so their canvases
// survive while more pages come in. It serves only the document view, hence the fixed false for
// results.
void DocumentPickerScreen::appendPages(int from)
{
    WorkspaceController &c = *m_controller;
    QList<QWidget *> pages;
    for (int i = from; i < c.pageCount(); ++i)
        pages.append(buildPage(i, false));
    // The page that was last now has one after it.
    if (ManualRedactionCanvas *canvas = from > 0 ? canvasWidget(from - 1) : nullptr)
        canvas->setCallbacks(pageCallbacks(from - 1, c.pageCount() - 1, false));
    m_pager->appendPages(pages);
    focusCurrentCanvas();
    retainNearbyImages();
}

void DocumentPickerScreen::retainNearbyImages()
{
    // The page in view and two on either side: what a turn of the page shows next.
    const QList<Page> &pages = m_controller->pages();
    const int current = m_controller->currentPage();
    QStringList near;
    // The range is cut at both ends: page 0 keeps indexes 0 to 2, page 5 keeps 3 to 7 where they
    // exist. Failed pages and pages without an image add nothing.
    for (int i = std::max(0, current - kHeldPagesAround); i <= current + kHeldPagesAround && i < pages.size(); ++i) {
        if (pages[i].hasImage() && !pages[i].isFailed())
            near.append(pages[i].imagePath);
    }
    m_pageImages->retain(near);
}

// Callbacks are left empty where there is nowhere to go. With last = 2, page 0 gets only
// onNextPage, page 1 gets both and page 2 only onPrevPage. Only the results view gets the double
// tap that switches fit to screen.
ManualRedactionCanvas::Callbacks DocumentPickerScreen::pageCallbacks(int index, int last, bool results)
{
    ManualRedactionCanvas::Callbacks callbacks;
    if (index < last)
        callbacks.onNextPage = [this, index] { goToPage(index + 1); };
    if (index > 0)
        callbacks.onPrevPage = [this, index] { goToPage(index - 1); };
    if (results)
        callbacks.onDoubleTap = [this] { m_controller->toggleFitToScreen(); };
    return callbacks;
}

// Builds one page without a parent; the pager receives it from rebuildPages or appendPages. The
// document view gives a canvas capped to the free height, the results view a scrolling column with
// the canvas and, where needed, a notice about the scan.
QWidget *DocumentPickerScreen::buildPage(int index, bool results)
{
    WorkspaceController &c = *m_controller;
    const qsizetype last = (results ? c.scannedPageCount() : c.pageCount()) - 1;
    // value gives a default Page for an index beyond the list, so the code below can read its
    // fields without a range check.
    const Page shown = c.pages().value(index);

    ManualRedactionCanvas *canvas = nullptr;
    // The index test comes first, so canvasAt is asked only about existing pages. If the image
    // file is no longer on disk, the page is built without a canvas.
    if (index < c.pageCount() && QFileInfo::exists(shown.imagePath) && c.canvasAt(index)) {
        canvas = new ManualRedactionCanvas(c.canvasAt(index), shown.imagePath, nullptr, m_pageImages);
        canvas->setSnackBarHost(m_snackBars);
        canvas->setCallbacks(pageCallbacks(index, int(last), results));
    }

    // A page that could not be loaded says so in its place, in both views.
    const std::optional<QString> missing = shown.isFailed() ? std::optional<QString>(shown.failureReason) : std::nullopt;
    // Dereferences missing, so it may be called only after checking that a failure reason is
    // present.
    const auto missingBox = [&](QWidget *parent) {
        auto *box = plainLabel(unloadedPageSentence(index + 1, *missing), parent);
        box->setObjectName(QStringLiteral("pageMissing"));
        box->setWordWrap(true);
        box->setStyleSheet(QStringLiteral("color: white; background: rgba(239,68,68,40); border: 1px solid #EF4444; "
                                          "border-radius: 8px; padding: 10px;"));
        return box;
    };

    if (!results) {
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        if (missing)
            layout->addWidget(missingBox(page), 0, Qt::AlignTop);
        if (canvas) {
            canvas->setMaximumPageHeight(fitPageHeight());
            layout->addWidget(canvas, 0, Qt::AlignTop);
        }
        layout->addStretch();
        return page;
    }

    auto *area = new QScrollArea;
    area->setProperty("pageColumn", true);
    // The column takes the viewport's width, which lets the canvas follow the window and leaves
    // only vertical scrolling.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    if (canvas) {
        // Under fit to screen, the column's top margin comes off the height, since the canvas
        // starts below it. Otherwise 0 is passed, and fitPagesToView leaves such pages alone.
        canvas->setMaximumPageHeight(c.fitToScreen() ? fitPageHeight() - layout->contentsMargins().top() : 0);
        layout->addWidget(canvas);
    }
    // At most one notice appears. A load failure outranks a failed scan, and "No text detected"
    // needs a scan that finished and found nothing; a page not scanned yet gets no notice.
    if (missing) {
        layout->addWidget(missingBox(column));
    } else if (shown.scan == Page::Scan::failed) {
        auto *warning = plainLabel(QStringLiteral("Text could not be read on this page. Try scanning it again."), column);
        warning->setObjectName(QStringLiteral("pageWarning"));
        warning->setStyleSheet(QStringLiteral("color: white; background: rgba(245,158,11,40); border: 1px solid #F59E0B; "
                                              "border-radius: 8px; padding: 10px;"));
        layout->addWidget(warning);
    } else if (shown.scan == Page::Scan::read && shown.text.isEmpty()) {
        auto *title = plainLabel(QStringLiteral("Page %1").arg(index + 1), column);
        title->setObjectName(QStringLiteral("sectionTitle"));
        title->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
        layout->addWidget(title);
        auto *text = plainLabel(QStringLiteral("No text detected on this page."), column);
        text->setObjectName(QStringLiteral("sectionText"));
        layout->addWidget(text);
    }
    layout->addStretch();
    area->setWidget(column);
    return area;
}

void DocumentPickerScreen::renderToolbar(bool results)
{
    m_toolbar->setModel(ToolbarModel::build(*m_controller, results));
}

// Activating the layout first makes the size hint count the current chips. The height never drops
// below 60, even with an almost empty toolbar.
int DocumentPickerScreen::toolbarHeight() const
{
    // The chips were just replaced: their layout has not been asked for its size yet.
    m_toolbar->layout()->activate();
    return qMax(m_toolbar->layout()->sizeHint().height(), 60);
}

int DocumentPickerScreen::toolbarBand() const
{
    constexpr int kToolbarBottom = 12;
    // isHidden reports only an explicit hide, so the band is reserved even while the window itself
    // is not shown yet. A toolbar 60 high takes a band of 72; a hidden one takes none.
    return m_toolbar->isHidden() ? 0 : toolbarHeight() + kToolbarBottom;
}

int DocumentPickerScreen::fitPageHeight() const
{
    constexpr int kGap = 8;
    // From the box, not the pager: the pager's share of it may not have followed the band yet.
    const int chrome = m_pager->height() - m_pager->viewport()->height();
    // With a box 800 high, a band of 72 and no chrome, a page may be 800 - 72 - 0 - 8 = 720 high.
    // The floor of 100 keeps very small windows from giving a zero or negative height.
    return qMax(100, m_pagerBox->height() - toolbarBand() - chrome - kGap);
}

// Runs at the end of each placeOverlays, so the stored height spares the canvases when nothing has
// changed. Results pages without fit to screen are skipped and keep the height they were built
// with.
void DocumentPickerScreen::fitPagesToView()
{
    const int height = fitPageHeight();
    if (height == m_fittedHeight)
        return;
    m_fittedHeight = height;
    for (int i = 0; i < m_pager->pageCount(); ++i) {
        ManualRedactionCanvas *canvas = canvasWidget(i);
        if (!canvas)
            continue;
        if (!m_shape.results) {
            canvas->setMaximumPageHeight(height);
        } else if (m_shape.fit) {
            // Takes off the same top margin as buildPage, so a resized page matches a freshly
            // built one.
            const QLayout *column = canvas->parentWidget()->layout();
            canvas->setMaximumPageHeight(height - (column ? column->contentsMargins().top() : 0));
        }
    }
}

// The event filter is installed before the toolbar and snack bars are created, hence the check
// that all three exist. Everything here is computed from current sizes, so it can be called again
// after any change of size or visibility.
void DocumentPickerScreen::placeOverlays()
{
    if (!m_pagerBox || !m_toolbar || !m_snackBars)
        return;
    const QSize box = m_pagerBox->size();
    const int toolbarWidth = qMin(box.width() - 16, kMaxDocumentWidth);
    const int height = toolbarHeight();
    // The toolbar is centred, at most 900 wide and with at least 8 on either side: a box 1000 wide
    // gives x = 50 and width 900, a box 600 wide gives x = 8 and width 584.
    m_toolbar->setGeometry((box.width() - toolbarWidth) / 2, box.height() - height - 12, toolbarWidth, height);
    // The pages end above the toolbar's band, and above a snack bar while one shows, which sits
    // just over the toolbar (or the pages' end without one): a line of text is never under
    // either, at any scroll, in either view.
    const bool documentShown = m_stack->currentWidget() == m_documentView;
    // Mapped into this screen's coordinates, because the snack bars are laid over the screen and
    // not the box. If the screen is 900 high and the band starts at 818, the bottom 82 are kept
    // clear.
    const int toolbarTop = m_pagerBox->mapTo(this, QPoint(0, box.height() - toolbarBand())).y();
    m_snackBars->setKeepClear(documentShown ? this->height() - toolbarTop : SnackBarOverlay::kNoKeepClear);
    constexpr int kSnackGap = 12;
    const int snackBand = documentShown && !m_snackBars->isHidden() ? m_snackBars->height() + kSnackGap : 0;
    // A snack bar 48 high adds 48 + 12 = 60 to a band of 72, for a bottom margin of 132. The
    // margin is set only when it differs, which avoids a needless new layout on each call.
    if (QLayout *layout = m_pagerBox->layout(); layout->contentsMargins().bottom() != toolbarBand() + snackBand)
        layout->setContentsMargins(0, 0, 0, toolbarBand() + snackBand);
    m_toolbar->raise();
    m_leftArrow->move(8, (box.height() - m_leftArrow->height()) / 2);
    m_rightArrow->move(box.width() - 8 - m_rightArrow->width(), (box.height() - m_rightArrow->height()) / 2);
    m_leftArrow->raise();
    m_rightArrow->raise();
    // Raised last, so a message lies above the toolbar and arrows where they overlap.
    m_snackBars->raise();
    fitPagesToView();
}

void DocumentPickerScreen::onToolbarAction(int action)
{
    WorkspaceController &c = *m_controller;
    switch (ToolbarAction(action)) {
    case ToolbarAction::scan:
        c._runAiShield();
        break;
    case ToolbarAction::draw:
        c.toggleDrawingOnCurrentPage();
        break;
    case ToolbarAction::fit:
        c.toggleFitToScreen();
        break;
    case ToolbarAction::exportPdf:
        // The view decides which export runs: the redacted one from the results, the raw one
        // before that.
        if (c.view() == WorkspaceView::results)
            c._exportRedactedPdf();
        else
            c._exportRawPdf();
        break;
    // This action applies no redaction itself; it opens the chat.
    case ToolbarAction::redact:
        c._openCopilotChat();
        break;
    case ToolbarAction::undo:
        c.undoOnCurrentPage();
        break;
    case ToolbarAction::clearPage:
        c.clearCurrentPage();
        break;
    case ToolbarAction::none:
        break;
    }
}

// An index outside the pager is ignored, so callers may pass the current page plus or minus one
// unchecked. The controller is not touched here; it follows through currentPageChanged.
void DocumentPickerScreen::goToPage(int page)
{
    if (page < 0 || page >= m_pager->pageCount())
        return;
    m_pager->animateToPage(page);
}

// Only the current page's canvas accepts keyboard focus, so keys cannot reach a page that is out
// of view. The policy is set on all canvases first, then focus moves, if the current page has a
// canvas at all.
void DocumentPickerScreen::focusCurrentCanvas()
{
    for (int i = 0; i < m_pager->pageCount(); ++i) {
        if (ManualRedactionCanvas *canvas = canvasWidget(i))
            canvas->setFocusPolicy(i == m_controller->currentPage() ? Qt::StrongFocus : Qt::NoFocus);
    }
    if (ManualRedactionCanvas *canvas = canvasWidget(m_controller->currentPage()))
        canvas->setFocus();
}

} // namespace quendral
