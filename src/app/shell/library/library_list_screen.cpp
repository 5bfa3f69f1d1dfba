/*
 * Builds the Library page, a bar above a stack of the row list and the empty state, and connects
 * it to a LibraryListModel. Clicks and F5 start the model's coroutines through startGuarded(); the
 * model's changed() leads back to rebuild(), which replaces the row widgets. The model reaches the
 * screen only through its ports and the anchor callback, so dialogs, page stack and snack bars are
 * made before it. Opening an entry goes through Pages, whose coroutine ends when the viewer is
 * destroyed, and the model then has the list rebuilt.
 */
#include "shell/library/library_list_screen.h"

#include "shell/app_theme.h"
#include "shell/guarded_zone.h"
#include "shell/library/document_viewer_screen.h"
#include "shell/library/library_colours.h"
#include "shell/library/library_dialogs.h"
#include "shell/library/library_icons.h"
#include "shell/library/library_row_widget.h"
#include "shell/library/menu_placement.h"
#include "shell/quendral_app.h"

#include "base/latch.h"
#include "workspace/snack_bar_overlay.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace quendral {

namespace {

class FolderIcon : public QWidget {
public:
    using QWidget::QWidget;
    QSize sizeHint() const override { return {72, 60}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The inset keeps the stroke inside the widget: 72 by 60 leaves a box of 60 by 48, whose
        // 3.75 wide pen reaches under 2 pixels beyond it.
        library_icons::paintFolder(painter, QRectF(rect()).adjusted(6, 6, -6, -6), theme::outline);
    }
};

QWidget *emptyState(QWidget *parent)
{
    auto *page = new QWidget(parent);
    page->setObjectName(QStringLiteral("emptyState"));
    auto *column = new QVBoxLayout(page);
    // This stretch and the equal one at the end keep the content vertically centred.
    column->addStretch(1);
    auto *icon = new FolderIcon(page);
    icon->setFixedSize(72, 60);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto *title = new QLabel(QStringLiteral("No documents yet"), page);
    title->setObjectName(QStringLiteral("emptyTitle"));
    title->setStyleSheet(QStringLiteral("color: white; font-size: 18px; font-weight: 600;"));
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto *hint = new QLabel(QStringLiteral("Scan or import a document to get started."), page);
    hint->setObjectName(QStringLiteral("emptyHint"));
    hint->setStyleSheet(QStringLiteral("color: %1;").arg(theme::outline.name()));
    column->addWidget(hint, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

// The text is a bare symbol, so name supplies both the tooltip and what a screen reader says. The
// focus ring takes its 2 pixels out of the padding, 4 and 10 becoming 2 and 8, so the symbol does
// not move when focus arrives.
QToolButton *barButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setAccessibleName(name);
    button->setToolTip(name);
    button->setAutoRaise(true);
    // Without a border the style draws no focus frame: the ring is drawn here instead.
    button->setStyleSheet(QStringLiteral("QToolButton { color: white; font-size: 20px; border: none; padding: 4px 10px; }"
                                         "QToolButton:focus { border: 2px solid #9FA8FF; border-radius: 8px; padding: 2px 8px; }"
                                         "QToolButton::menu-indicator { image: none; }"));
    return button;
}

// Starts at the widget itself and climbs its parents. Null means that the list is not inside the
// application's root, and the viewer then gets its own window.
QuendralApp *rootOf(QWidget *widget)
{
    for (QWidget *at = widget; at; at = at->parentWidget())
        if (auto *root = qobject_cast<QuendralApp *>(at))
            return root;
    return nullptr;
}

} // namespace

// The viewer as a full page: on the root's page stack when the list lives in the root,
// else (a list on its own) in a window of its own.
class LibraryListScreen::Pages : public LibraryPageStack {
public:
    explicit Pages(LibraryListScreen *list) : m_list(list) {}

    QCoro::Task<> showViewer(LibraryService::Entry entry) override
    {
        if (!m_list)
            co_return;
        auto *viewer = new DocumentViewerScreen(std::move(entry), m_list->m_dependencies);
        m_list->m_viewer = viewer;
        // The lambda below holds a share of the latch, so the latch is still there when the viewer
        // goes, even if the waiting coroutine has been dropped. Waiting for destroyed and not for
        // closeRequested covers every way the viewer can end.
        auto closed = std::make_shared<Latch>();
        QObject::connect(viewer, &QObject::destroyed, closed.get(), [closed] { closed->open(); });
        // Held weakly because the root may go before the viewer asks to close. The viewer itself
        // can be captured plainly, as it is also the context of the connection.
        QPointer<QuendralApp> root = rootOf(m_list);
        QObject::connect(viewer, &DocumentViewerScreen::closeRequested, viewer, [root, viewer] {
            // Popping takes off the top page, so it is done only while that page is the viewer. In
            // every other case the viewer is deleted directly.
            if (root && root->currentWidget() == viewer)
                root->popPage();
            else
                viewer->deleteLater();
        });
        if (root) {
            root->pushPage(viewer);
        } else {
            viewer->resize(m_list->window()->size());
            // Without this, closing the window would only hide the viewer, destroyed would not
            // come and the wait below would not end.
            viewer->setAttribute(Qt::WA_DeleteOnClose);
            viewer->show();
        }
        viewer->setFocus(Qt::OtherFocusReason);
        // Nothing of this object is used after the wait, since the list and its Pages may be gone
        // by then.
        co_await closed->wait();
    }

private:
    QPointer<LibraryListScreen> m_list;
};

LibraryListScreen::LibraryListScreen(LibraryScreenDependencies dependencies, QWidget *parent)
    : QWidget(parent), m_dependencies(dependencies.filled())
{
    setObjectName(QStringLiteral("libraryListScreen"));
    theme::applyDark(this);
    m_dialogs = std::make_unique<LibraryDialogs>(this);
    m_pages = std::make_unique<Pages>(this);
    m_snackBars = new SnackBarOverlay(this);

    // The ports are plain pointers to objects the screen owns, so these must exist before the
    // model is made.
    LibraryListModel::Ports ports;
    ports.library = m_dependencies.library;
    ports.prompter = m_dialogs.get();
    ports.snackBars = m_snackBars;
    ports.pages = m_pages.get();
    ports.sharer = m_dependencies.sharer;
    m_model = new LibraryListModel(std::move(ports), this);
    QPointer<LibraryListScreen> self(this);
    // Asked when a share needs it, so the rectangle, in global coordinates, follows a window that
    // has moved. A hidden or destroyed screen gives an empty one.
    m_model->setAnchorProvider([self]() -> QRect {
        if (!self || !self->isVisible())
            return {};
        return QRect(self->mapToGlobal(QPoint(0, 0)), self->size());
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QWidget(this);
    bar->setFixedHeight(56);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 0, 4, 0);
    auto *title = new QLabel(QStringLiteral("Library"), bar);
    title->setObjectName(QStringLiteral("title"));
    title->setStyleSheet(QStringLiteral("color: white; font-size: 20px; font-weight: 600;"));
    barRow->addWidget(title);
    barRow->addStretch(1);
    QToolButton *refresh = barButton(QStringLiteral("⟳"), QStringLiteral("Refresh"), bar);
    refresh->setObjectName(QStringLiteral("refresh"));
    connect(refresh, &QToolButton::clicked, this, [this] { startGuarded(m_model->_refresh()); });
    barRow->addWidget(refresh);
    m_menuButton = barButton(QStringLiteral("⋮"), QStringLiteral("More"), bar);
    m_menuButton->setObjectName(QStringLiteral("more"));
    m_menu = new QMenu(m_menuButton);
    QAction *clear = m_menu->addAction(QStringLiteral("Clear all"));
    clear->setData(QStringLiteral("clear_all"));
    connect(clear, &QAction::triggered, this, [this] { startGuarded(m_model->_clearAll()); });
    connect(m_menuButton, &QToolButton::clicked, this, [this] { popUpUnder(m_menu, m_menuButton); });
    barRow->addWidget(m_menuButton);
    layout->addWidget(bar);

    m_body = new QStackedWidget(this);
    m_scroll = new QScrollArea(m_body);
    m_scroll->setObjectName(QStringLiteral("rows"));
    // The rows take the width of the viewport, so long titles are elided and nothing scrolls
    // sideways.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rows = new QWidget(m_scroll);
    m_rowLayout = new QVBoxLayout(m_rows);
    m_rowLayout->setContentsMargins(0, 4, 0, 4);
    m_rowLayout->setSpacing(0);
    // Takes up the spare height, so a short list stays at the top. rebuild() inserts its rows in
    // front of it.
    m_rowLayout->addStretch(1);
    m_scroll->setWidget(m_rows);
    // The order matters: index 0 is the list and index 1 the empty state, as rebuild() and
    // showsEmptyState() expect.
    m_body->addWidget(m_scroll);
    m_body->addWidget(emptyState(m_body));
    layout->addWidget(m_body, 1);

    // Pull-to-refresh of a touch screen; on the desktop it is F5.
    auto *f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // F5 acts only while the focus is in this screen or a child of it, so a viewer on the root's
    // stack does not trigger it.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, [this] { startGuarded(m_model->_refresh()); });

    // Connected before the library is started, so that its changed() is not missed. The direct
    // rebuild() is needed as well, since an initialised library emits nothing here.
    connect(m_model, &LibraryListModel::changed, this, &LibraryListScreen::rebuild);
    rebuild();
    startGuarded(m_model->_ensureInitialized());
}

LibraryListScreen::~LibraryListScreen()
{
    // The viewer is no child of the list, but sits in the root's stack or in its own window, so it
    // has to be ended here.
    if (m_viewer)
        m_viewer->deleteLater();
}

QList<LibraryRowWidget *> LibraryListScreen::rows() const
{
    // Rows replaced by rebuild() are still among these, hidden, until the event loop has deleted
    // them.
    return m_rows->findChildren<LibraryRowWidget *>(Qt::FindDirectChildrenOnly);
}

DocumentViewerScreen *LibraryListScreen::openViewer() const
{
    return m_viewer;
}

bool LibraryListScreen::showsEmptyState() const
{
    return m_body->currentIndex() == 1;
}

// Makes every row anew from the model and carries the keyboard focus over by document id, since
// positions can shift.
void LibraryListScreen::rebuild()
{
    const QList<LibraryService::Entry> documents = m_model->documents();
    QString focused;
    for (LibraryRowWidget *row : rows()) {
        // Read before hide(), which takes the focus away from the row.
        if (row->hasFocus())
            focused = row->row().id;
        row->hide();
        // Deferred because the row may still be emitting the signal that led here. Until it is
        // gone its layout item stays behind the new rows, and being hidden it takes no space.
        row->deleteLater();
    }
    for (qsizetype index = 0; index < documents.size(); ++index) {
        // Each connection below keeps its own copy of the entry, so an action works on that
        // document whatever its place in the list has become.
        const LibraryService::Entry entry = documents[index];
        auto *row = new LibraryRowWidget(m_model->row(*entry), m_rows);
        m_rowLayout->insertWidget(int(index), row);
        connect(row, &LibraryRowWidget::openRequested, this, [this, entry] { startGuarded(m_model->_openDocument(entry)); });
        connect(row, &LibraryRowWidget::shareRequested, this,
                [this, entry] { startGuarded(m_model->_shareDocument(entry)); });
        connect(row, &LibraryRowWidget::deleteRequested, this,
                [this, entry] { startGuarded(m_model->_deleteDocument(entry)); });
        // The id of a document that was deleted matches no entry, and then no row is given the
        // focus.
        if (entry->id == focused)
            row->setFocus();
    }
    // With no documents "Clear all" would have nothing to do, so its menu is out of reach.
    m_menuButton->setVisible(!documents.isEmpty());
    m_body->setCurrentIndex(documents.isEmpty() ? 1 : 0);
}

} // namespace quendral
