/*
 * Lays out one library document's page around a DocumentViewerModel and keeps the widgets in step
 * with it. The constructor makes the dialogs, closer and snack bars first, hands them to the model
 * as ports, builds the bars and the body, and only then connects refresh and starts the model.
 * Clicks and page keys go to the model; its changed signal brings refresh, which reads the state
 * back and sets the widgets. Leaving goes through closeRequested, be it by the back arrow, Escape
 * or the model's navigator.
 */
#include "shell/library/document_viewer_screen.h"

#include "shell/app_theme.h"
#include "shell/guarded_zone.h"
#include "shell/library/library_colours.h"
#include "shell/library/library_dialogs.h"
#include "shell/library/library_spinner.h"
#include "shell/library/menu_placement.h"
#include "shell/library/thumbnail_strip.h"
#include "shell/library/viewer_pager.h"

#include "workspace/snack_bar_overlay.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace quendral {

// The viewer's navigator: closing its top route closes the viewer's page.
class DocumentViewerScreen::Closer : public Navigator {
public:
    explicit Closer(DocumentViewerScreen *screen) : m_screen(screen) {}
    // The viewer is one page with nothing stacked inside it, so there is something to close at any
    // time.
    bool canPop() const override { return true; }
    void popTop() override
    {
        // Only asks for the close; the listener of closeRequested ends the page. The pointer is
        // weak, so a call after the screen is destroyed does nothing.
        if (m_screen)
            Q_EMIT m_screen->closeRequested();
    }
    // With a single page, going back to the first route and closing the top one come to the same.
    void popToFirst() override { popTop(); }

private:
    QPointer<DocumentViewerScreen> m_screen;
};

namespace {

// The style of one half of the Redacted/Original pair. The selected half gets its own colour as
// text and border over a faint tint of it: alpha 40 is 28 in hex, so green #22c55e is laid on
// #2822c55e. The other half is drawn in neutral outline colours, whatever colour is passed.
QString segmentStyle(const QColor &colour, bool selected)
{
    if (selected)
        return QStringLiteral("QPushButton { background: %1; border: 1.5px solid %2; color: %2; font-weight: 700;"
                              " border-radius: 8px; padding: 6px 18px; }")
            .arg(QColor(colour.red(), colour.green(), colour.blue(), 40).name(QColor::HexArgb), colour.name());
    return QStringLiteral("QPushButton { background: transparent; border: 1px solid %1; color: %2;"
                          " font-weight: 400; border-radius: 8px; padding: 6px 18px; }")
        .arg(theme::outlineFaint.name(), theme::outline.name());
}

QToolButton *plainButton(const QString &text, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setAutoRaise(true);
    // A click must not take the keyboard focus from the screen, or its keyPressEvent would no
    // longer get the page keys. The other buttons of this page follow the same rule.
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QStringLiteral("QToolButton { color: white; font-size: 20px; border: none; padding: 4px 10px; }"
                                         "QToolButton::menu-indicator { image: none; }"));
    return button;
}

} // namespace

// The order matters: the ports point at members made here, the title's event filter reads m_model,
// and refresh touches widgets from all the build methods.
DocumentViewerScreen::DocumentViewerScreen(LibraryService::Entry document, LibraryScreenDependencies dependencies,
                                           QWidget *parent)
    : QWidget(parent), m_dependencies(dependencies.filled())
{
    setObjectName(QStringLiteral("documentViewerScreen"));
    theme::applyDark(this);
    // Copied after the dark theme is applied, so only the window colour is replaced.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0xFF050506));
    setPalette(palette);
    setFocusPolicy(Qt::StrongFocus);

    m_dialogs = std::make_unique<LibraryDialogs>(this);
    m_closer = std::make_unique<Closer>(this);
    m_snackBars = new SnackBarOverlay(this);

    // The ports are plain pointers to objects this screen keeps as members or children. One
    // LibraryDialogs serves both as yes/no prompter and as text prompter.
    DocumentViewerModel::Ports ports;
    ports.library = m_dependencies.library;
    ports.rasteriser = m_dependencies.rasteriser.get();
    ports.prompter = m_dialogs.get();
    ports.textPrompter = m_dialogs.get();
    ports.snackBars = m_snackBars;
    ports.navigator = m_closer.get();
    ports.sharer = m_dependencies.sharer;
    m_model = new DocumentViewerModel(std::move(document), std::move(ports), this);
    QPointer<DocumentViewerScreen> self(this);
    // The model may call this long after it was set, so the screen is held weakly. An empty rect
    // stands for "no place to point at"; library_actions::anchorOr turns such a rect into its
    // fixed one.
    m_model->setAnchorProvider([self]() -> QRect {
        if (!self || !self->isVisible())
            return {};
        // In screen coordinates, as the origin is mapped to global and the size kept.
        return QRect(self->mapToGlobal(QPoint(0, 0)), self->size());
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildAppBar());

    // refresh picks the pages of this stack by number: 0 is the spinner, 1 the error text, 2 the
    // content. Adding a page in between means changing the numbers there too.
    m_body = new QStackedWidget(this);
    m_body->addWidget(new LibrarySpinner(m_body));
    m_error = new QLabel(m_body);
    m_error->setObjectName(QStringLiteral("error"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setStyleSheet(QStringLiteral("color: %1; font-size: 15px;").arg(library_colours::red.name()));
    m_body->addWidget(m_error);

    auto *content = new QWidget(m_body);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The toggle is created as a child of the screen; adding it to this layout moves it under
    // content, so it is hidden with content behind the spinner or the error.
    column->addWidget(buildToggle());
    m_band = new QLabel(QStringLiteral("⚠  ") + DocumentViewerModel::bandText, content);
    m_band->setObjectName(QStringLiteral("band"));
    m_band->setStyleSheet(QStringLiteral("background: %1; color: black; font-weight: 600; padding: 8px 16px;")
                              .arg(library_colours::amber.name()));
    column->addWidget(m_band);
    m_pager = new ViewerPager(*m_model, content);
    column->addWidget(m_pager, 1);
    m_strip = new ThumbnailStrip(*m_model, content);
    column->addWidget(m_strip);
    m_body->addWidget(content);
    layout->addWidget(m_body, 1);
    layout->addWidget(buildInfoBar());

    // Connected before start, so no change made while the first file opens is missed. The refresh
    // in between shows the model's initial loading state, which is the spinner.
    connect(m_model, &DocumentViewerModel::changed, this, &DocumentViewerScreen::refresh);
    refresh();
    m_model->start();
}

// Defined here, where Closer and LibraryDialogs are complete types; the unique_ptr members could
// not delete them from the header, which only declares them.
DocumentViewerScreen::~DocumentViewerScreen() = default;

QWidget *DocumentViewerScreen::buildAppBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("appBar"));
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, theme::navigation);
    bar->setPalette(palette);
    bar->setFixedHeight(56);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 0, 4, 0);
    QToolButton *back = plainButton(QStringLiteral("←"), bar);
    back->setAccessibleName(QStringLiteral("Back"));
    connect(back, &QToolButton::clicked, this, &DocumentViewerScreen::closeRequested);
    row->addWidget(back);
    m_title = new QLabel(bar);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setStyleSheet(QStringLiteral("color: white; font-size: 18px; font-weight: 600;"));
    // The text's own width is ignored, so a long title neither widens the page nor pushes Send and
    // the menu out. The label gets what the buttons leave, and the text is cut to that.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Cut to the width the label gets, once it has it.
    m_title->installEventFilter(this);
    row->addWidget(m_title, 1);
    auto *send = new QPushButton(QStringLiteral("⤴ Send"), bar);
    send->setObjectName(QStringLiteral("send"));
    send->setFlat(true);
    send->setFocusPolicy(Qt::NoFocus);
    send->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 600; border: none; padding: 6px 12px; }")
                            .arg(theme::primary.name()));
    // A slot cannot await, so the action is started here and runs on by itself; its results come
    // back through the model's changed signal.
    connect(send, &QPushButton::clicked, this, [this] { startGuarded(m_model->_shareDocument()); });
    row->addWidget(send);
    QToolButton *more = plainButton(QStringLiteral("⋮"), bar);
    more->setObjectName(QStringLiteral("more"));
    more->setAccessibleName(QStringLiteral("More"));
    m_menu = new QMenu(more);
    QAction *rename = m_menu->addAction(QStringLiteral("Rename"));
    rename->setData(QStringLiteral("rename"));
    QAction *remove = m_menu->addAction(QStringLiteral("Delete"));
    remove->setData(QStringLiteral("delete"));
    connect(rename, &QAction::triggered, this, [this] { startGuarded(m_model->_renameDocument()); });
    connect(remove, &QAction::triggered, this, [this] { startGuarded(m_model->_deleteDocument()); });
    connect(more, &QToolButton::clicked, this, [this, more] { popUpUnder(m_menu, more); });
    row->addWidget(more);
    return bar;
}

// The two buttons get no style here: refresh sets it at each change, since it depends on which
// version is showing.
QWidget *DocumentViewerScreen::buildToggle()
{
    m_toggle = new QWidget(this);
    m_toggle->setObjectName(QStringLiteral("toggle"));
    auto *row = new QHBoxLayout(m_toggle);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(8);
    m_redactedButton = new QPushButton(QStringLiteral("Redacted"), m_toggle);
    m_originalButton = new QPushButton(QStringLiteral("Original"), m_toggle);
    for (QPushButton *button : {m_redactedButton, m_originalButton})
        button->setFocusPolicy(Qt::NoFocus);
    connect(m_redactedButton, &QPushButton::clicked, this, [this] { startGuarded(m_model->_switchToRedacted()); });
    connect(m_originalButton, &QPushButton::clicked, this, [this] { startGuarded(m_model->_switchToOriginal()); });
    row->addStretch(1);
    row->addWidget(m_redactedButton);
    row->addWidget(m_originalButton);
    row->addStretch(1);
    return m_toggle;
}

// Builds the page label and the last-sent line without any text; refresh fills both. The label is
// a button because a click on it asks for a page to jump to.
QWidget *DocumentViewerScreen::buildInfoBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("infoBar"));
    auto *column = new QVBoxLayout(bar);
    column->setContentsMargins(12, 6, 12, 10);
    column->setSpacing(2);
    m_pageButton = new QPushButton(bar);
    m_pageButton->setObjectName(QStringLiteral("pageLabel"));
    m_pageButton->setFlat(true);
    m_pageButton->setFocusPolicy(Qt::NoFocus);
    m_pageButton->setCursor(Qt::PointingHandCursor);
    m_pageButton->setStyleSheet(QStringLiteral("QPushButton { color: white; text-decoration: underline; border: none; }"));
    connect(m_pageButton, &QPushButton::clicked, this, [this] { startGuarded(m_model->_jumpToPage()); });
    column->addWidget(m_pageButton, 0, Qt::AlignHCenter);
    m_lastSent = new QLabel(bar);
    m_lastSent->setObjectName(QStringLiteral("lastSent"));
    m_lastSent->setTextFormat(Qt::PlainText);
    m_lastSent->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(theme::outline.name()));
    column->addWidget(m_lastSent, 0, Qt::AlignHCenter);
    return bar;
}

// Sets each widget from the model's current state and keeps none of its own, so it can be called
// at any time and any number of times. It runs on each change and on each resize of the page.
void DocumentViewerScreen::refresh()
{
    const DocumentViewerModel &model = *m_model;
    // Before the layout has run the label may have next to no width; the floor of 40 pixels leaves
    // some text until eventFilter cuts it to the real width. The tooltip has the title in full.
    m_title->setText(m_title->fontMetrics().elidedText(model.document().title, Qt::ElideRight,
                                                       std::max(40, m_title->width())));
    m_title->setToolTip(model.document().title);
    // Loading is tested first, so a reload shows the spinner even while an error is still set.
    if (model.isLoading())
        m_body->setCurrentIndex(0);
    else if (model.error())
        m_body->setCurrentIndex(1);
    else
        m_body->setCurrentIndex(2);
    m_error->setText(model.error().value_or(QString()));
    m_toggle->setVisible(model.showsToggle());
    m_redactedButton->setStyleSheet(segmentStyle(library_colours::green, model.showingRedacted()));
    m_originalButton->setStyleSheet(segmentStyle(library_colours::amber, !model.showingRedacted()));
    m_band->setVisible(model.showsBand());
    // One page needs no strip, and neither does a count of 0; it appears from two pages on.
    m_strip->setVisible(model.totalPages() > 1);
    m_pageButton->setText(model.pageLabel());
    const QString sent = model.lastSentLine();
    m_lastSent->setText(sent);
    // Hidden rather than left blank, so a document never sent has no gap under the page label.
    m_lastSent->setVisible(!sent.isEmpty());
}

void DocumentViewerScreen::keyPressEvent(QKeyEvent *event)
{
    // Escape leaves as ← does.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        Q_EMIT closeRequested();
        return;
    }
    // Auto-repeat moves on as a held key should.
    if (m_model->_handleKeyEvent(event->key())) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DocumentViewerScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Page keys arrive only while the screen has the focus, so it is taken at each showing, not
    // just once in the constructor.
    setFocus(Qt::OtherFocusReason);
}

bool DocumentViewerScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Cuts the full title from the model, not the label's present text, which may already be
    // shortened: a wider label thus gets the lost letters back. The event itself is not consumed.
    if (watched == m_title && event->type() == QEvent::Resize)
        m_title->setText(m_title->fontMetrics().elidedText(m_model->document().title, Qt::ElideRight, m_title->width()));
    return QWidget::eventFilter(watched, event);
}

void DocumentViewerScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    refresh();
}

} // namespace quendral
