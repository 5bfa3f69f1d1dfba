/*
 * Drives the account and settings pages the way a user would: widgets are found by object name,
 * rows by title, then clicked and typed into. The results are read from texts, visibility, the
 * page stack and the requests that reached the rig's backend. The pages take their client from the
 * process-wide SupabaseGuard, so a test calls guardedClient(rig) before it uses a page that needs
 * one, and cleanup() resets the guard afterwards. Requests finish through the event loop, which is
 * why their outcomes are awaited with the QTRY_ macros.
 */
#include "tst_account_screens.h"

#include "painted.h"

#include "account_rig.h"
#include "await.h"
#include "shell/account/account_deletion_service.h"
#include "shell/account/code_password_reset_screen.h"
#include "shell/account/code_password_reset_state.h"
#include "shell/account/login_screen.h"
#include "shell/account/login_state.h"
#include "shell/account/reset_password_screen.h"
#include "shell/account/settings_dialogs.h"
#include "shell/account/settings_screen.h"
#include "shell/account/settings_tile.h"
#include "shell/account/supabase_guard.h"

#include "services/library/library_service.h"
#include "services/settings/redaction_settings.h"
#include "workspace/snack_bar_overlay.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace quendral;
using namespace quendral::test;
using namespace std::chrono_literals;

namespace {

// The root's page stack in small: a home page and the pages pushed over it.
struct Pages {
    QStackedWidget stack;
    Pages()
    {
        stack.addWidget(new QWidget);
        stack.resize(800, 900);
        stack.show();
    }
    void push(QWidget *page)
    {
        stack.addWidget(page);
        // addWidget leaves the current page as it is once there is one. Without this call the new
        // page would stay hidden and the isVisible() checks on its children would fail.
        stack.setCurrentWidget(page);
    }
    QWidget *top() const { return stack.widget(stack.count() - 1); }
    // The home page at index 0 is not counted, so 0 means that every pushed page has left the
    // stack.
    int pushed() const { return stack.count() - 1; }
};

// Finds a descendant by object name and type. The warning names the child when there is none, as
// many callers use the pointer straight away.
template <typename T> T *child(const QObject *parent, const char *name)
{
    T *found = parent->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qWarning("no child %s", name);
    return found;
}

QPushButton *backButton(const QWidget *page)
{
    for (QPushButton *button : page->findChildren<QPushButton *>()) {
        if (button->accessibleName() == QLatin1String("Back"))
            return button;
    }
    return nullptr;
}

// processEvents() alone does not reliably carry out deleteLater(), so the pending deletions are
// sent explicitly first. Afterwards a QPointer to a closed page reads null.
void flushDeletions()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Types any characters, as a keyboard layout would give them (QTest::keyClicks takes ASCII only).
void typeText(QWidget *widget, const QString &text)
{
    // The key code is 0 and only the event's text carries the character, which is what QLineEdit
    // inserts. This lets digits outside ASCII reach the field.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

void fillCodePage(const QWidget *page, const QString &code, const QString &password)
{
    QTest::keyClicks(child<QLineEdit>(page, "code"), code);
    QTest::keyClicks(child<QLineEdit>(page, "password"), password);
    QTest::keyClicks(child<QLineEdit>(page, "confirm"), password);
}

} // namespace

void AccountScreensTest::cleanup()
{
    // Runs after each row as well as each test. The "none" rows of the login form rely on finding
    // no client here, and the flush destroys closed pages before the next row begins.
    SupabaseGuard::reset();
    flushDeletions();
}

void AccountScreensTest::loginFormThroughTheWidgets_data()
{
    QTest::addColumn<bool>("signUp");
    QTest::addColumn<QString>("backend"); // "up", "offline", or "none" (a build without its settings)
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("error"); // empty: sent and signed in
    for (bool signUp : {false, true}) {
        const char *mode = signUp ? "sign-up" : "sign-in";
        // Nine characters with the blanks but five without, so the row passes only if the length
        // is checked after trimming. Its neighbour has ten characters, of which exactly the
        // required six remain.
        QTest::addRow("%s: five between blanks refused", mode) << signUp << "up" << "  12345  "
                                                               << "Password must be at least 6 characters.";
        QTest::addRow("%s: six between blanks sent trimmed", mode) << signUp << "up" << "  123456  " << QString();
        QTest::addRow("%s: no backend says there are no accounts", mode)
            << signUp << "none" << "secret1" << LoginState::noAccountsText();
    }
    QTest::newRow("refused connection") << false << "offline" << "secret1" << "Authentication failed. Please try again.";
}

void AccountScreensTest::loginFormThroughTheWidgets()
{
    QFETCH(bool, signUp);
    QFETCH(QString, backend);
    QFETCH(QString, password);
    QFETCH(QString, error);
    AccountRig rig;
    // Lets a sign-up end in a session straight away, so that both modes share the success path
    // below. signUpAwaitingConfirmationKeepsTheInputs covers the sign-up that has to be confirmed
    // by email.
    rig.server->autoConfirm = true;
    if (backend != QLatin1String("none"))
        guardedClient(rig);
    // The client is set up first and loses its server afterwards. That gives a failed connection,
    // which the page words differently from having no client at all.
    if (backend == QLatin1String("offline"))
        rig.server.reset();
    int succeeded = 0;
    LoginScreen page([&succeeded] { ++succeeded; });
    page.show();
    if (signUp)
        child<QPushButton>(&page, "signUpTab")->click();
    auto *primary = child<QPushButton>(&page, "primary");
    QCOMPARE(primary->text(), signUp ? "Create Account" : "Sign In");
    QCOMPARE(child<QPushButton>(&page, "forgot")->isVisible(), !signUp);
    QTest::keyClicks(child<QLineEdit>(&page, "email"), " a@example.com ");
    QTest::keyClicks(child<QLineEdit>(&page, "password"), password);
    primary->click();

    auto *errorBox = child<QLabel>(&page, "error");
    if (!error.isEmpty()) {
        QTRY_COMPARE(errorBox->text(), error);
        QVERIFY(errorBox->isVisible());
        QVERIFY(primary->isVisible()); // the form is back for another try
        QCOMPARE(succeeded, 0);
        // A refusal by the form itself must send nothing, so a short password never reaches the
        // backend. The offline row has no server left to ask.
        if (rig.server)
            QVERIFY(rig.server->requests().empty());
        return;
    }
    QTRY_COMPARE(succeeded, 1);
    QVERIFY(!errorBox->isVisible());
    QVERIFY(!primary->isVisible()); // busy until the caller closes the page
    const auto &sent = rig.server->requests();
    QCOMPARE(sent.at(0).route, signUp ? "signup" : "token:password");
    QCOMPARE(sent.at(0).json().value("email").toString(), "a@example.com");
    QCOMPARE(sent.at(0).json().value("password").toString(), "123456");
}

void AccountScreensTest::signUpAwaitingConfirmationKeepsTheInputs()
{
    AccountRig rig;
    guardedClient(rig);
    int succeeded = 0;
    LoginScreen page([&succeeded] { ++succeeded; });
    page.show();
    child<QPushButton>(&page, "signUpTab")->click();
    QTest::keyClicks(child<QLineEdit>(&page, "email"), "a@example.com");
    QTest::keyClicks(child<QLineEdit>(&page, "password"), "secret1");
    child<QPushButton>(&page, "primary")->click();

    // autoConfirm is not set here, so the backend accepts the sign-up without giving a session.
    // The page then moves to sign-in mode by itself, which the button text and the visible
    // "forgot" show, and onSuccess must not run.
    auto *info = child<QLabel>(&page, "info");
    QTRY_VERIFY(info->isVisible());
    QCOMPARE(info->text(), "Check your email and click the confirmation link, then come back here and sign in.");
    QCOMPARE(child<QPushButton>(&page, "primary")->text(), "Sign In");
    QVERIFY(child<QPushButton>(&page, "forgot")->isVisible());
    QCOMPARE(child<QLineEdit>(&page, "email")->text(), "a@example.com");
    QCOMPARE(child<QLineEdit>(&page, "password")->text(), "secret1");
    QCOMPARE(succeeded, 0);

    auto *resend = child<QPushButton>(&page, "resend");
    QVERIFY(resend->isVisible());
    resend->click();
    QTRY_COMPARE(info->text(), "Confirmation email resent to a@example.com");
    QCOMPARE(rig.server->requestsTo("resend").size(), 1u);
}

void AccountScreensTest::escapeClosesLikeBack()
{
    int succeeded = 0;
    {
        // Nothing to go back to: no back button, Escape does nothing.
        LoginScreen alone([&succeeded] { ++succeeded; });
        alone.show();
        QVERIFY(!backButton(&alone)->isVisible());
        QTest::keyClick(&alone, Qt::Key_Escape);
        QVERIFY(alone.isVisible());
    }
    Pages pages;
    QPointer<LoginScreen> page = new LoginScreen([&succeeded] { ++succeeded; });
    pages.push(page);
    QVERIFY(backButton(page)->isVisible());
    // The key goes to the email field and not to the page, since that is where the focus usually
    // is. Escape has to work from inside an input too. The page leaves the stack at once but is
    // destroyed later, hence the flush before the QPointer is checked.
    QTest::keyClick(child<QLineEdit>(page, "email"), Qt::Key_Escape);
    QCOMPARE(pages.pushed(), 0);
    flushDeletions();
    QVERIFY(!page);
    QCOMPARE(succeeded, 0);
}

void AccountScreensTest::enterInThePasswordSignsIn()
{
    AccountRig rig;
    guardedClient(rig);
    int succeeded = 0;
    LoginScreen page([&succeeded] { ++succeeded; });
    page.show();
    QTest::keyClicks(child<QLineEdit>(&page, "email"), "a@example.com");
    QTest::keyClicks(child<QLineEdit>(&page, "password"), "secret1");
    QTest::keyClick(child<QLineEdit>(&page, "password"), Qt::Key_Return);
    QTRY_VERIFY2(succeeded > 0, "Enter in the password field did not sign in");
}

void AccountScreensTest::codePageResultReachesTheSignInPage()
{
    AccountRig rig;
    guardedClient(rig);
    int succeeded = 0;
    Pages pages;
    auto *login = new LoginScreen([&succeeded] { ++succeeded; });
    // Hands the rig's delay to the code page that "forgot" opens, so its resend countdown does not
    // run on real time.
    login->setCodePageDelay(rig.delay);
    pages.push(login);
    QTest::keyClicks(child<QLineEdit>(login, "email"), " a@example.com ");

    // Back from the code page while its request hangs: false, the form again, no messages.
    rig.server->stalled.insert("verify");
    child<QPushButton>(login, "forgot")->click();
    QTRY_VERIFY(qobject_cast<CodePasswordResetScreen *>(pages.top()));
    QPointer<QWidget> codePage = pages.top();
    QCOMPARE(static_cast<CodePasswordResetScreen *>(codePage.data())->state().email(), "a@example.com");
    fillCodePage(codePage, "123456", "secret1");
    child<QPushButton>(codePage, "submit")->click();
    QTRY_COMPARE(rig.server->requestsTo("verify").size(), 1u);
    QVERIFY(!child<QPushButton>(codePage, "submit")->isVisible());
    backButton(codePage)->click();
    QCOMPARE(pages.top(), login);
    QTRY_VERIFY(child<QPushButton>(login, "primary")->isVisible());
    QVERIFY(!child<QLabel>(login, "error")->isVisible());
    QVERIFY(!child<QLabel>(login, "info")->isVisible());
    rig.server->stalled.clear();
    // Clearing the list first lets the second reset below through, and this call then answers the
    // request that was held. The closed page's work still goes on to the password update, which is
    // why a "user" request is awaited, but its success must not reach onSuccess.
    rig.server->releaseStalled();
    QTRY_COMPARE(rig.server->requestsTo("user").size(), 1u);
    QTest::qWait(20);
    QCOMPARE(succeeded, 0);

    // A finished reset closes the code page with true: the sign-in page runs onSuccess.
    child<QPushButton>(login, "forgot")->click();
    QTRY_VERIFY(qobject_cast<CodePasswordResetScreen *>(pages.top()));
    codePage = pages.top();
    fillCodePage(codePage, "654321", "secret2");
    child<QPushButton>(codePage, "submit")->click();
    QTRY_COMPARE(succeeded, 1);
    QCOMPARE(pages.top(), login);
    // Two code checks have been sent by now, and the last one has to carry the code typed on the
    // second page and not the 123456 from the abandoned one.
    QCOMPARE(rig.server->requestsTo("verify").back().json().value("token").toString(), "654321");
}

void AccountScreensTest::codeInputFilterOnTheField_data()
{
    QTest::addColumn<bool>("paste");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("kept");
    // The three rows cover the filter's rules: blanks are dropped from pasted text, the eleventh
    // digit is cut so that ten remain, and digits outside ASCII are dropped, so 12, two
    // Arabic-Indic digits and 56 leave 1256.
    QTest::newRow("pasted with blanks") << true << "12 34 56" << "123456";
    QTest::newRow("eleventh digit typed") << false << "12345678901" << "1234567890";
    QTest::newRow("Arabic-Indic digits typed") << false << QString::fromUtf8("12٣٤56") << "1256";
}

void AccountScreensTest::codeInputFilterOnTheField()
{
    QFETCH(bool, paste);
    QFETCH(QString, input);
    QFETCH(QString, kept);
    AccountRig rig;
    CodePasswordResetScreen page("a@example.com", rig.delay);
    page.show();
    auto *code = child<QLineEdit>(&page, "code");
    if (paste) {
        QApplication::clipboard()->setText(input);
        code->setFocus();
        // Pastes through the keyboard shortcut, because the filter has to act on what a user's
        // paste brings in. The field and the page's state are both compared, since the state must
        // not keep characters that the field has dropped.
        QTest::keySequence(code, QKeySequence::Paste);
    } else {
        typeText(code, input);
    }
    QCOMPARE(code->text(), kept);
    QCOMPARE(page.state().code(), kept);
}

void AccountScreensTest::verifiedCodeHidesItsInputAndResend()
{
    AccountRig rig;
    guardedClient(rig);
    // Refuses only the password update, not the code check before it. The page is left with a code
    // that is already verified and a password that still has to be replaced.
    rig.server->refusals.insert("user", refusal(422, R"({"code":422,"error_code":"same_password","msg":"x"})"));
    Pages pages;
    auto *page = new CodePasswordResetScreen("a@example.com", rig.delay);
    // Taken before the page is pushed and held separately, so the result can still be read after
    // the page has closed itself.
    const auto outcome = page->outcome();
    pages.push(page);
    fillCodePage(page, "123456", "secret1");
    child<QPushButton>(page, "submit")->click();
    auto *error = child<QLabel>(page, "error");
    QTRY_COMPARE(error->text(), "Choose a password different from your old one.");
    QVERIFY(error->isVisible());
    QVERIFY(!child<QLineEdit>(page, "code")->isVisible());
    QVERIFY(!child<QPushButton>(page, "resend")->isVisible());
    QVERIFY(child<QPushButton>(page, "submit")->isVisible());

    rig.server->refusals.clear();
    // Counted after the refusal. Exactly one more request, to "user", shows that the second
    // attempt does not verify the code again.
    const std::size_t before = rig.server->requests().size();
    // setText replaces the old password, whereas keyClicks would add to whatever the field holds.
    child<QLineEdit>(page, "password")->setText("secret2");
    child<QLineEdit>(page, "confirm")->setText("secret2");
    child<QPushButton>(page, "submit")->click();
    QTRY_VERIFY(outcome->closed.isOpen());
    QVERIFY(outcome->value);
    QCOMPARE(rig.server->requests().size(), before + 1);
    QCOMPARE(rig.server->requests().back().route, "user");
    QCOMPARE(pages.pushed(), 0);
}

void AccountScreensTest::resendButtonFollowsTheCooldown()
{
    AccountRig rig;
    guardedClient(rig);
    CodePasswordResetScreen page("a@example.com", rig.delay);
    page.show();
    auto *resend = child<QPushButton>(&page, "resend");
    QCOMPARE(resend->text(), "Resend code (60 s)");
    QVERIFY(!resend->isEnabled());
    // The countdown starts with the page at 60. One second gives 59, and 59 more bring it to 0,
    // where the number disappears and the button is enabled. The rig's delay moves only when
    // advanced, so the test does not wait a minute.
    rig.delay.advance(1s);
    QCOMPARE(resend->text(), "Resend code (59 s)");
    rig.delay.advance(59s);
    QCOMPARE(resend->text(), "Resend code");
    QVERIFY(resend->isEnabled());

    // With a limit of 0 the very first resend is refused. A refused request must not start a new
    // countdown, so the button stays enabled and shows no seconds.
    rig.server->rateLimitAfter.insert("recover", 0);
    resend->click();
    QTRY_COMPARE(child<QLabel>(&page, "error")->text(), "Please wait a minute before requesting another code.");
    QVERIFY(resend->isVisible());
    QCOMPARE(resend->text(), "Resend code");
    QVERIFY(resend->isEnabled());
}

void AccountScreensTest::newPasswordPageShowsItsConfirmation()
{
    AccountRig rig;
    auto client = guardedClient(rig);
    test::await(client->signInWithPassword("a@example.com", "secret0"));
    Pages pages;
    QPointer<ResetPasswordScreen> page = new ResetPasswordScreen;
    pages.push(page);
    child<QPushButton>(page, "update")->click();
    // Compared without waiting: the empty field is caught on the page itself, before anything is
    // sent.
    QCOMPARE(child<QLabel>(page, "error")->text(), "Please enter a new password.");
    // Blanks around one of the two entries do not count as a difference. Both are trimmed before
    // they are compared, and "secret1" is what the backend receives.
    QTest::keyClicks(child<QLineEdit>(page, "password"), " secret1 ");
    QTest::keyClicks(child<QLineEdit>(page, "confirm"), "secret1");
    child<QPushButton>(page, "update")->click();
    auto *backToSignIn = child<QPushButton>(page, "backToSignIn");
    QTRY_VERIFY(backToSignIn->isVisible());
    QVERIFY(!child<QPushButton>(page, "update")->isVisible());
    QCOMPARE(rig.server->requestsTo("user").back().json().value("password").toString(), "secret1");
    backToSignIn->click();
    QCOMPARE(pages.pushed(), 0);
}

// --- Settings ---

namespace {

struct SettingsRig {
    QTemporaryDir dir;
    // Declared after dir, so it is destroyed first and its preference file is written before the
    // temporary folder is removed.
    RedactionSettings settings{std::make_unique<QSettings>(dir.filePath("prefs.ini"), QSettings::IniFormat)};
    QList<QUrl> opened;
    SettingsScreen::Dependencies dependencies(AccountDeletionService *deletion = nullptr)
    {
        SettingsScreen::Dependencies d;
        d.settings = &settings;
        d.deletion = deletion;
        // Records the address in place of opening a browser. The lambda points back to this rig,
        // so the rig has to outlive the pages built from these dependencies.
        d.openUrl = [this](const QUrl &url) {
            opened << url;
            return true;
        };
        d.links = BuildSettings{};
        return d;
    }
};

QStringList titles(const SettingsScreen &page)
{
    QStringList out;
    for (const SettingsTile *tile : page.tiles())
        out << tile->title();
    return out;
}

} // namespace

void SettingsScreenTest::cleanup()
{
    SupabaseGuard::reset();
    flushDeletions();
}

void SettingsScreenTest::accountCardFollowsTheSignIn()
{
    SettingsRig settingsRig;
    {
        // No backend: only "Sign In".
        SettingsScreen page({}, settingsRig.dependencies());
        // "Privacy Policy" directly after "Sign In" shows that the card has no rows for signing
        // out or deleting while nobody is signed in.
        QCOMPARE(titles(page).mid(0, 2), (QStringList{"Sign In", "Privacy Policy"}));
        SettingsTile *signIn = page.tile("Sign In");
        QCOMPARE(signIn->subtitle(), "Sign in to turn on AI name detection");
        QVERIFY(signIn->hasChevron() && signIn->hasAction());
    }

    AccountRig rig;
    guardedClient(rig);
    Pages pages;
    auto *page = new SettingsScreen({}, settingsRig.dependencies());
    pages.push(page);
    page->tile("Sign In")->activate();
    auto *login = qobject_cast<LoginScreen *>(pages.top());
    QVERIFY(login);
    QTest::keyClicks(child<QLineEdit>(login, "email"), "a@example.com");
    QTest::keyClicks(child<QLineEdit>(login, "password"), "secret1");
    child<QPushButton>(login, "primary")->click();
    // Signed in: the sign-in page closes and the card shows the account.
    QTRY_COMPARE(pages.top(), page);
    QTRY_COMPARE(titles(*page).mid(0, 3), (QStringList{"a@example.com", "Sign Out", "Delete Account"}));
    QCOMPARE(page->tile("a@example.com")->subtitle(), "Signed in");
    QVERIFY(!page->tile("a@example.com")->hasAction());
    QCOMPARE(page->tile("Delete Account")->subtitle(), "Permanently remove all data");
    // Only the settings page is left above the home page, so the sign-in page is off the stack and
    // not merely covered.
    QCOMPARE(pages.pushed(), 1);
}

void SettingsScreenTest::deleteForeverFollowsTheTypedText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("backspaces");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("lower case") << "delete" << 0 << false;
    QTest::newRow("trailing blank") << "DELETE " << 0 << false;
    QTest::newRow("exact") << "DELETE" << 0 << true;
    // Typing DELETE enables the button, and one backspace leaves DELET, which has to disable it
    // again. The state follows each edit and does not stay on after the first match.
    QTest::newRow("one letter removed again") << "DELETE" << 1 << false;
}

void SettingsScreenTest::deleteForeverFollowsTheTypedText()
{
    QFETCH(QString, typed);
    QFETCH(int, backspaces);
    QFETCH(bool, enabled);
    QWidget host;
    host.show();
    auto *dialog = new AccountDeletionDialog(&host);
    dialog->open();
    QVERIFY(dialog->findChild<QLabel *>("body")->text().contains("the scan history"));
    QVERIFY(!dialog->deleteButton()->isEnabled());
    QTest::keyClicks(dialog->confirmation(), typed);
    for (int i = 0; i < backspaces; ++i)
        QTest::keyClick(dialog->confirmation(), Qt::Key_Backspace);
    QCOMPARE(dialog->deleteButton()->isEnabled(), enabled);
    // Escape would normally close a QDialog. This one has to stay open, so that it is not
    // dismissed by a stray key.
    QTest::keyClick(dialog, Qt::Key_Escape);
    QVERIFY(dialog->isVisible());
}

void SettingsScreenTest::deletion_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("deleted") << 200;
    QTest::newRow("refused") << 500;
}

void SettingsScreenTest::deletion()
{
    QFETCH(int, status);
    const bool deleted = status == 200;
    AccountRig rig;
    auto client = guardedClient(rig);
    test::await(client->signInWithPassword("a@example.com", "secret1"));
    rig.server->functions.insert("delete-account", {status, "application/json", "{}"});
    QTemporaryDir libraryDir;
    LibraryService library(libraryDir.path());
    test::await(library.init());
    test::await(library.createDocument(1, std::nullopt, std::nullopt, "First"));
    test::await(library.createDocument(1, std::nullopt, std::nullopt, "Second"));
    AccountDeletionService service;
    // The service calls this only once the backend has agreed. The library is captured by
    // reference and declared before the service, so it is still there when the service is
    // destroyed.
    service.setClearLibrary([&library] { return library.deleteAllDocuments(); });

    SettingsRig settingsRig;
    Pages pages;
    int signedOutRuns = 0;
    // Plays the part of the app, which returns to the home page after an account is gone. The
    // pages are destroyed with deleteLater() because the settings page that makes this call is
    // among them and is still running its own code.
    auto *page = new SettingsScreen(
        [&] {
            ++signedOutRuns;
            while (pages.pushed() > 0) {
                QWidget *top = pages.top();
                pages.stack.removeWidget(top);
                top->deleteLater();
            }
        },
        settingsRig.dependencies(&service));
    QPointer<SettingsScreen> alive(page);
    pages.push(page);
    page->tile("Delete Account")->activate();
    auto *dialog = page->findChild<AccountDeletionDialog *>();
    QVERIFY(dialog);
    QTest::keyClicks(dialog->confirmation(), "DELETE");
    dialog->deleteButton()->click();

    if (deleted) {
        QTRY_COMPARE(signedOutRuns, 1);
        QVERIFY(library.documents().isEmpty());
        QVERIFY(!client->currentSession());
        QCOMPARE(pages.pushed(), 0);
        flushDeletions();
        QVERIFY(!alive);
        return;
    }
    QTRY_COMPARE(page->snackBars()->currentText(), "An error occurred. Please try again.");
    // The progress dialog has to go after a failure as well, or it would keep the page blocked.
    // Its removal may take another turn of the event loop, hence the wait.
    QTRY_VERIFY(!page->findChild<QDialog *>("progressDialog"));
    QCOMPARE(library.documents().size(), 2);
    QVERIFY(client->currentSession());
    QCOMPARE(signedOutRuns, 0);
    QCOMPARE(pages.top(), page);
}

void SettingsScreenTest::signOutClosesThePageFirst()
{
    AccountRig rig;
    auto client = guardedClient(rig);
    test::await(client->signInWithPassword("a@example.com", "secret1"));
    // The session has to end on this device even when the backend cannot be told about it.
    rig.server.reset(); // offline: signing out still ends here
    SettingsRig settingsRig;
    Pages pages;
    int signedOutRuns = 0;
    bool closedFirst = false;
    auto *page = new SettingsScreen(
        [&] {
            ++signedOutRuns;
            // Recorded inside the callback, because the order cannot be seen afterwards: by then
            // the page is closed in either case.
            closedFirst = pages.pushed() == 0;
        },
        settingsRig.dependencies());
    pages.push(page);

    page->tile("Sign Out")->activate();
    QPointer<QDialog> dialog = page->findChild<QDialog *>();
    QVERIFY(dialog);
    child<QPushButton>(dialog, "cancel")->click();
    flushDeletions();
    // The dialog is looked up by type alone. The cancelled one has to be destroyed first, or the
    // second search could find it again.
    QTRY_VERIFY(!dialog);
    QTest::qWait(10);
    QCOMPARE(pages.top(), page);
    QVERIFY(client->currentSession());

    page->tile("Sign Out")->activate();
    dialog = page->findChild<QDialog *>();
    child<QPushButton>(dialog, "confirm")->click();
    QTRY_COMPARE(signedOutRuns, 1);
    QVERIFY(closedFirst);
    QVERIFY(!client->currentSession());
    QTest::qWait(20); // the revoke's refused connection
}

void SettingsScreenTest::privacySwitchIsStoredAtOnce()
{
    SettingsRig rig;
    {
        SettingsScreen page({}, rig.dependencies());
        auto *toggle = child<QCheckBox>(&page, "deleteOriginalAfterExport");
        QVERIFY(!toggle->isChecked());
        toggle->click();
        QTRY_VERIFY(rig.settings.deleteOriginalAfterExport());
        QSettings stored(rig.dir.filePath("prefs.ini"), QSettings::IniFormat);
        QCOMPARE(stored.value("delete_original_after_export").toBool(), true);
    }
    // A new page over the same settings has to show the stored choice, so the switch starts from
    // the setting and not from its default.
    SettingsScreen reopened({}, rig.dependencies());
    QVERIFY(child<QCheckBox>(&reopened, "deleteOriginalAfterExport")->isChecked());
}

void SettingsScreenTest::linksOpenOnlyWhenSet()
{
    SettingsRig rig;
    SettingsScreen::Dependencies dependencies = rig.dependencies();
    dependencies.links.privacyPolicyUrl = "https://quendral.example/privacy";
    dependencies.links.supportEmail = "help@quendral.example";
    SettingsScreen page({}, dependencies);

    page.tile("Privacy Policy")->activate();
    page.tile("Terms of Use (EULA)")->activate(); // left empty by the build
    page.tile("Contact Support")->activate();
    // Two entries for three activated rows: the empty address opens nothing. The support address
    // is stored bare and gets its mailto: scheme on the way out.
    QCOMPARE(rig.opened, (QList<QUrl>{QUrl("https://quendral.example/privacy"), QUrl("mailto:help@quendral.example")}));
    QCOMPARE(page.tile("Contact Support")->subtitle(), "help@quendral.example");
    QCOMPARE(page.tile(QString::fromUtf8("Gemma AI Model — Terms of Use"))->subtitle(),
             "Quendral AI's on-device name detection uses Gemma, Google's open model. Gemma is provided under and "
             "subject to the Gemma Terms of Use.");
    for (const char *about : {"Version", "Processing", "Redaction Disclaimer"})
        QVERIFY2(!page.tile(about)->hasAction(), about);
    QCOMPARE(page.tile("Version")->subtitle(), "1.0.15 (66)");
}

void SettingsScreenTest::linksThatCannotOpenSaySo_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<bool>("set");  // the build gave the row an address
    QTest::addColumn<QString>("said");
    for (const char *row : {"Privacy Policy", "Terms of Use (EULA)", "Gemma AI Model — Terms of Use",
                            "Gemma Prohibited Use Policy", "Contact Support"})
        QTest::newRow(row) << QString::fromUtf8(row) << false << QString::fromUtf8(row) + " is not set up in this build.";
    QTest::newRow("an address nothing opens") << "Privacy Policy" << true
                                              << "Nothing on this system could open https://quendral.example/privacy.";
}

// A row that shows › never does nothing: what stops it is said on the page.
void SettingsScreenTest::linksThatCannotOpenSaySo()
{
    QFETCH(QString, row);
    QFETCH(bool, set);
    QFETCH(QString, said);
    SettingsRig rig;
    SettingsScreen::Dependencies dependencies = rig.dependencies();
    // Reports that no program took the address. Only the row with an address gets as far as this
    // answer; the others have to explain that the build left theirs empty.
    dependencies.openUrl = [](const QUrl &) { return false; };
    if (set)
        dependencies.links.privacyPolicyUrl = "https://quendral.example/privacy";
    SettingsScreen page({}, dependencies);
    page.resize(600, 900);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QVERIFY(page.tile(row)->hasChevron());
    page.tile(row)->activate();
    QTRY_VERIFY2(page.snackBars()->isVisible(), "the row did nothing");
    QCOMPARE(page.snackBars()->text(), said);
    // isVisible() and the text would also be right for a message lying under another widget. This
    // last check asks what is really painted on top, for which the window had to be exposed first.
    QTRY_VERIFY2(test::paintedOnTop(&page, page.snackBars()), "the message is not on screen");
}

void SettingsScreenTest::escapeLeavesSettings()
{
    SettingsRig rig;
    Pages pages;
    QPointer<SettingsScreen> page = new SettingsScreen({}, rig.dependencies());
    pages.push(page);
    QApplication::setActiveWindow(&pages.stack);
    // Waits until the page or something inside it has the focus. The key then goes to whichever
    // widget that is, so Escape is tested from where a user would start after opening the page.
    QTRY_VERIFY(QApplication::focusWidget() && (QApplication::focusWidget() == page || page->isAncestorOf(QApplication::focusWidget())));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(pages.pushed(), 0);
}
