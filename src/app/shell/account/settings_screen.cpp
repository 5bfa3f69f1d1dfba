/*
 * Shows the settings page as a scrolling list of cards and runs the actions behind its rows.
 * _build() makes the whole list anew from the account state, the settings and the build's links,
 * so a change is shown by calling it again: the constructor, an auth event and a stored switch do
 * so. The actions that wait are coroutines holding a QPointer to the page, because it may be
 * closed or deleted before they resume. Pages open and close through PageStack, and failures are
 * told in a snack bar.
 */
#include "settings_screen.h"

#include "shell/account/account_widgets.h"
#include "shell/account/backend_client.h"
#include "shell/account/login_screen.h"
#include "shell/account/page_stack.h"
#include "shell/account/settings_account_state.h"
#include "shell/account/settings_dialogs.h"
#include "shell/account/settings_tile.h"
#include "shell/account/supabase_guard.h"
#include "shell/guarded_zone.h"

#include "services/settings/redaction_settings.h"
#include "workspace/snack_bar_overlay.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace quendral {

using namespace account_ui;
using namespace std::chrono_literals;

namespace {

// The digits after 0xFF, the alpha byte, are red, green and blue: 0xFFEF4444 is 239, 68, 68.
const QColor indigo{0xFF6366F1};
const QColor green{0xFF22C55E};
const QColor red{0xFFEF4444};
const QColor darkRed{0xFFB91C1C};
const QColor defaultIcon{0xFF94A3B8};

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: #26272E;"));
    return line;
}

// Used for the page's own bar and for the one placed on the root after a deletion, so both look
// alike.
void styleRedSnackBar(SnackBarOverlay *bar)
{
    bar->setStyleSheet(QStringLiteral("background: #D32F2F; color: white; padding: 12px 16px; border-radius: 6px;"));
}

} // namespace

// Passes on empty dependencies; the other constructor fills in the gaps.
SettingsScreen::SettingsScreen(std::function<void()> onSignedOut, QWidget *parent)
    : SettingsScreen(std::move(onSignedOut), Dependencies{}, parent)
{
}

SettingsScreen::SettingsScreen(std::function<void()> onSignedOut, Dependencies dependencies, QWidget *parent)
    : QWidget(parent), m_onSignedOut(std::move(onSignedOut)), m_dependencies(std::move(dependencies))
{
    // The gaps are filled before anything else runs, since _build() and _openLink() use these two
    // without a check. A null deletion service may stay: SettingsAccountState replaces it with the
    // shared instance.
    if (!m_dependencies.settings)
        m_dependencies.settings = &RedactionSettings::instance();
    if (!m_dependencies.openUrl)
        m_dependencies.openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    m_account = new SettingsAccountState(m_onSignedOut, m_dependencies.deletion, this);
    applyPage(this);
    // Lets the page itself take the focus by Tab or a click, so keyPressEvent() also gets keys
    // when no control inside has the focus.
    setFocusPolicy(Qt::StrongFocus);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QPushButton *back = nullptr;
    outer->addWidget(appBar(QStringLiteral("Settings"), &back, this));
    connect(back, &QPushButton::clicked, this, [this] { PageStack::close(this); });

    auto *scroll = new QScrollArea(this);
    // _build() finds the scroll area by this name; if the two strings differ, it gets a null
    // pointer.
    scroll->setObjectName(QStringLiteral("list"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll, 1);
    m_snackBars = new SnackBarOverlay(this);
    styleRedSnackBar(m_snackBars);

    // A sign-in, sign-out or renewal elsewhere shows on the Account card at once.
    if (auto client = SupabaseGuard::client())
        client->onAuthStateChange(this, [this](const AuthEvent &) { _build(); });
    // Needs the scroll area, the account state and the filled-in settings, so it comes last.
    _build();
}

SettingsScreen::~SettingsScreen() = default;

void SettingsScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Keys reach the page at once: Escape closes it without a click first.
    if (!isAncestorOf(QApplication::focusWidget()))
        setFocus(Qt::OtherFocusReason);
}

void SettingsScreen::keyPressEvent(QKeyEvent *event)
{
    // Escape leaves as the back arrow does.
    if (event->key() == Qt::Key_Escape) {
        // Accepted, so the key stops here and does not travel on to the parent widgets.
        event->accept();
        PageStack::close(this);
        return;
    }
    QWidget::keyPressEvent(event);
}

// Replaces the list instead of updating rows, so tiles fetched earlier through tiles() or tile()
// are on their way to deletion afterwards. takeWidget() passes the old list's ownership to this
// method; without the deleteLater() each rebuild would leave one behind.
void SettingsScreen::_build()
{
    auto *scroll = findChild<QScrollArea *>(QStringLiteral("list"));
    // The old list may hold the row whose tap led here.
    if (QWidget *old = scroll->takeWidget())
        old->deleteLater();
    m_list = new QWidget(scroll);
    applyPage(m_list);
    auto *centring = new QHBoxLayout(m_list);
    auto *column = new QWidget(m_list);
    // The layout centres a column that may not grow further: in a list 1000 pixels wide it takes
    // 640 and leaves 180 on either side.
    column->setMaximumWidth(640);
    centring->addWidget(column);
    m_listLayout = new QVBoxLayout(column);
    m_listLayout->setContentsMargins(8, 8, 8, 24);
    m_listLayout->setSpacing(8);

    // Adds a heading, its card and a gap to the end of the column, so the order of the calls below
    // is the order on the page.
    auto section = [this, column](const QString &title, const QList<QWidget *> &rows) {
        m_listLayout->addWidget(_buildSectionHeader(title, column));
        m_listLayout->addWidget(_buildCard(rows, column));
        m_listLayout->addSpacing(16);
    };

    QList<QWidget *> account;
    // Asked once per build. Signed in, the card has three rows, and the first has an empty
    // callback because it just names the account; otherwise there is a single row that opens the
    // sign-in page.
    if (m_account->signedIn()) {
        account << _buildTile(QStringLiteral("☺"), m_account->accountTitle(), QStringLiteral("Signed in"), green, Qt::white,
                              {}, false, column)
                << _buildTile(QStringLiteral("⇤"), QStringLiteral("Sign Out"), QString(), red, red,
                              [this] { startGuarded(_signOut()); }, false, column)
                << _buildTile(QStringLiteral("✖"), QStringLiteral("Delete Account"), QStringLiteral("Permanently remove all data"),
                              darkRed, darkRed, [this] { startGuarded(_deleteAccount()); }, false, column);
    } else {
        account << _buildTile(QStringLiteral("⇥"), QStringLiteral("Sign In"), QStringLiteral("Sign in to turn on AI name detection"),
                              indigo, Qt::white, [this] { _signIn(); }, true, column);
    }
    section(QStringLiteral("Account"), account);
    section(QStringLiteral("Privacy"), {_buildPrivacySwitch(column)});

    const BuildSettings &links = m_dependencies.links;
    // Makes a row's callback. Address and title are captured by value because the row is tapped
    // long after this method has returned.
    auto link = [this](QString address, QString title) {
        return [this, address, title] { _openLink(address, title); };
    };
    // Without a support e-mail the contact row gets an empty address, not a bare "mailto:". The
    // bare form has a scheme and would pass the check in _openLink(), so the row would open an
    // empty mail and not say that it is not set up.
    section(QStringLiteral("Legal & Support"),
            {_buildTile(lockGlyph, QStringLiteral("Privacy Policy"), QString(), defaultIcon, Qt::white,
                        link(links.privacyPolicyUrl, QStringLiteral("Privacy Policy")), true, column),
             _buildTile(QStringLiteral("☰"), QStringLiteral("Terms of Use (EULA)"), QString(), defaultIcon, Qt::white,
                        link(links.termsUrl, QStringLiteral("Terms of Use (EULA)")), true, column),
             _buildTile(QStringLiteral("✦"), QStringLiteral("Gemma AI Model — Terms of Use"),
                        QStringLiteral("Quendral AI's on-device name detection uses Gemma, Google's open model. Gemma is provided "
                                          "under and subject to the Gemma Terms of Use."),
                        defaultIcon, Qt::white, link(links.modelTermsUrl, QStringLiteral("Gemma AI Model — Terms of Use")), true, column),
             _buildTile(QStringLiteral("⚠"), QStringLiteral("Gemma Prohibited Use Policy"),
                        QStringLiteral("Use of Gemma is subject to the Gemma Prohibited Use Policy."), defaultIcon,
                        Qt::white, link(links.modelPolicyUrl, QStringLiteral("Gemma Prohibited Use Policy")), true, column),
             _buildTile(QStringLiteral("✉"), QStringLiteral("Contact Support"), links.supportEmail, defaultIcon, Qt::white,
                        link(links.supportEmail.isEmpty() ? QString() : QStringLiteral("mailto:") + links.supportEmail,
                             QStringLiteral("Contact Support")),
                        true, column)});

    // These rows only inform, so their callbacks are empty.
    section(QStringLiteral("About"),
            {_buildTile(QStringLiteral("ⓘ"), QStringLiteral("Version"), QStringLiteral("1.0.15 (66)"), defaultIcon, Qt::white,
                        {}, false, column),
             _buildTile(QStringLiteral("⚙"), QStringLiteral("Processing"), QStringLiteral("Processed on-device. Nothing is uploaded."),
                        defaultIcon, Qt::white, {}, false, column),
             _buildTile(QStringLiteral("⚖"), QStringLiteral("Redaction Disclaimer"),
                        QStringLiteral("This document was redacted using automatic detection. Quendral AI cannot guarantee "
                                       "complete or error-free redaction. You are responsible for reviewing the final output "
                                       "before use or distribution."),
                        defaultIcon, Qt::white, {}, false, column)});

    // As the size picks the weight, the line of size 12 is regular and the one of size 14 bold.
    for (const auto &[line, size, colour] : {std::tuple{"Powered by", 12, grey}, std::tuple{"Sovanto AI", 14, QColor(Qt::white)}}) {
        QLabel *label = plainLabel(QString::fromUtf8(line), size, size > 12, colour, column);
        label->setAlignment(Qt::AlignCenter);
        m_listLayout->addWidget(label);
    }
    // Takes up the spare height, so a short list stays at the top and its rows are not pulled
    // apart.
    m_listLayout->addStretch(1);
    // Handed over last, because a scroll area expects its widget to have its layout already. From
    // here on the scroll area owns the list.
    scroll->setWidget(m_list);
}

QWidget *SettingsScreen::_buildSectionHeader(const QString &title, QWidget *parent)
{
    QLabel *header = plainLabel(title, 13, true, grey, parent);
    header->setContentsMargins(8, 4, 8, 0);
    return header;
}

QWidget *SettingsScreen::_buildCard(const QList<QWidget *> &rows, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("settingsCard"));
    // The selector names this one frame. A bare QFrame rule would also match the dividers and
    // labels inside and give them borders of their own.
    card->setStyleSheet(QStringLiteral("QFrame#settingsCard { background: #141519; border: 1px solid #26272E;"
                                       " border-radius: 14px; }"));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(0);
    for (int i = 0; i < rows.size(); ++i) {
        // Lines go between rows and not at the edges: three rows get two.
        if (i > 0)
            layout->addWidget(divider(card));
        // Rows are created with the column as their parent and move into the card here, so they
        // are deleted together with it.
        rows[i]->setParent(card);
        layout->addWidget(rows[i]);
    }
    return card;
}

SettingsTile *SettingsScreen::_buildTile(const QString &glyph, const QString &title, const QString &subtitle,
                                         const QColor &iconColor, const QColor &titleColor, std::function<void()> onTap,
                                         bool trailing, QWidget *parent)
{
    return new SettingsTile({glyph, title, subtitle, iconColor, titleColor, trailing}, std::move(onTap),
                            m_dependencies.haptics, parent);
}

// This row is a plain widget and not a SettingsTile, so tiles() and tile() do not find it.
QWidget *SettingsScreen::_buildPrivacySwitch(QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 12, 16, 12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(plainLabel(QStringLiteral("Delete original after export"), 15, false, Qt::white, row));
    texts->addWidget(plainLabel(QStringLiteral("Remove the unredacted original once a redacted export succeeds"), 12, false,
                                grey, row));
    layout->addLayout(texts, 1);
    auto *toggle = new QCheckBox(row);
    toggle->setObjectName(QStringLiteral("deleteOriginalAfterExport"));
    toggle->setAccessibleName(QStringLiteral("Delete original after export"));
    // Set before toggled is connected below. The other way round, a stored "on" would fire the
    // signal during the build, store the value again and cause another rebuild.
    toggle->setChecked(m_dependencies.settings->deleteOriginalAfterExport());
    toggle->setCursor(Qt::PointingHandCursor);
    toggle->setStyleSheet(QStringLiteral("QCheckBox::indicator { width: 40px; height: 22px; border-radius: 11px;"
                                         " background: #3F3F46; }"
                                         " QCheckBox::indicator:checked { background: %1; }")
                              .arg(accent.name()));
    layout->addWidget(toggle, 0, Qt::AlignVCenter);
    connect(toggle, &QCheckBox::toggled, this, [this](bool on) { startGuarded(_setDeleteOriginal(on)); });
    return row;
}

// Stores the value, then rebuilds the list, so the switch shows what the settings hold afterwards
// and not merely what was clicked. The rebuild is skipped when the page was deleted during the
// wait; the value has been handed to the settings by then.
QCoro::Task<> SettingsScreen::_setDeleteOriginal(bool value)
{
    QPointer<SettingsScreen> self(this);
    RedactionSettings *settings = m_dependencies.settings;
    QCoro::Task<> stored = settings->setDeleteOriginalAfterExport(value);
    co_await std::move(stored);
    if (self)
        _build();
}

QList<SettingsTile *> SettingsScreen::tiles() const
{
    // The search goes through all levels, which it must, as the tiles sit inside cards inside the
    // column. Without a list the result is empty.
    return m_list ? m_list->findChildren<SettingsTile *>() : QList<SettingsTile *>();
}

// Titles act as keys and the first match wins, so they have to differ within the page. The result
// is null for a row the current build of the list lacks, such as "Sign Out" while signed out.
SettingsTile *SettingsScreen::tile(const QString &title) const
{
    for (SettingsTile *t : tiles()) {
        if (t->title() == title)
            return t;
    }
    return nullptr;
}

void SettingsScreen::_openLink(const QString &address, const QString &title)
{
    // A row that looks tappable never does nothing: an address the build left empty, or one
    // nothing here opens, is said on the page.
    const QUrl url(address, QUrl::StrictMode);
    // The scheme test catches what the others let through: "policy.html" is a valid relative URL
    // but names nothing that could be opened from here.
    if (address.isEmpty() || !url.isValid() || url.scheme().isEmpty()) {
        // Names the row and not the address, which may be empty; the message below can quote the
        // address because it has passed these tests.
        m_snackBars->showSnackBar(QStringLiteral("%1 is not set up in this build.").arg(title), 4s, false);
        return;
    }
    if (!m_dependencies.openUrl(url))
        m_snackBars->showSnackBar(QStringLiteral("Nothing on this system could open %1.").arg(address), 4s, false);
}

void SettingsScreen::_signIn()
{
    // Null when the page is a window of its own. push() then opens the sign-in page as a window
    // too, and the callback closes that window directly.
    QPointer<QStackedWidget> stack = PageStack::of(this);
    // The callback needs the sign-in page, which does not exist until its constructor has
    // returned. Both sides therefore share this holder, which is filled by the assignment; the
    // QPointer in it turns null if the page is deleted first.
    auto login = std::make_shared<QPointer<LoginScreen>>();
    // Signed in: close the top page, the sign-in page, so the user is back here.
    *login = new LoginScreen([stack, login] {
        if (stack)
            PageStack::closeTop(stack);
        else if (*login)
            (*login)->close();
    });
    PageStack::push(this, *login);
}

// Asks, closes the page, then signs out. The page goes first, so the user does not look at it
// while the backend answers.
QCoro::Task<> SettingsScreen::_signOut()
{
    QPointer<SettingsScreen> self(this);
    QCoro::Task<bool> asked = askSignOut(this);
    const bool yes = co_await std::move(asked);
    // Also stops when the page was deleted while the question was open, as the lines below use its
    // members.
    if (!yes || !self)
        co_return;
    // The page may have left its stack during the question; it is then not closed a second time.
    if (PageStack::isShown(this))
        PageStack::close(this);
    // The page is only scheduled for deletion; the state copies what it needs before waiting.
    QCoro::Task<> signedOut = m_account->signOut();
    // The page may be deleted during this wait, so nothing after it may use a member.
    co_await std::move(signedOut);
}

// Asks, then keeps the page open under a progress dialog while the account is deleted. A failure
// is told on this page; a success has already signed out and run the callback by the time the
// outcome arrives, so a warning that comes with it goes to the root.
QCoro::Task<> SettingsScreen::_deleteAccount()
{
    QPointer<SettingsScreen> self(this);
    QCoro::Task<bool> asked = askAccountDeletion(this);
    const bool confirmed = co_await std::move(asked);
    // The two page tests differ: self is null once the page is deleted, while isShown() is already
    // false for a page that was closed and still waits for its deletion.
    if (!confirmed || !self || !PageStack::isShown(this))
        co_return;
    // The dialog is a child of the page and may be deleted with it during the wait, hence the
    // guarded pointer.
    QPointer<QDialog> progress = openProgressDialog(this);
    // The root outlives this page, which the sign-out after a deletion closes.
    QPointer<QWidget> root = PageStack::of(this);
    QCoro::Task<SettingsAccountState::DeletionOutcome> run = m_account->deleteAccount();
    const SettingsAccountState::DeletionOutcome outcome = co_await std::move(run);
    // Closed before any message is shown, as the modal dialog would otherwise stay in front of it.
    // done() is used because this dialog ignores reject().
    if (progress)
        progress->done(QDialog::Accepted);
    if (!outcome.success) {
        // The snack bar belongs to the page, so with the page gone the failure is not shown
        // anywhere.
        if (self && PageStack::isShown(this))
            m_snackBars->showSnackBar(outcome.snackBar, 4s, false);
        co_return;
    }
    // The text is empty when there is nothing to warn about, and root is null when the page was a
    // window of its own or the stack is gone.
    if (!outcome.snackBar.isEmpty() && root) {
        auto *bar = new SnackBarOverlay(root);
        styleRedSnackBar(bar);
        bar->showSnackBar(outcome.snackBar, 4s, false);
        // The message lasts 4 seconds and its overlay is removed at 5. With the bar as the timer's
        // context, the call is dropped if the root deletes the bar earlier.
        QTimer::singleShot(5s, bar, &QObject::deleteLater);
    }
}

} // namespace quendral
