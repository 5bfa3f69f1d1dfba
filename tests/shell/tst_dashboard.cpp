/*
 * Checks the dashboard's header, counts, style switch, callbacks and keyboard focus on real
 * widgets, with fakes for the model service and sign-in. A test builds the dashboard over settings
 * in its own temporary directory, changes a fake or clicks a button, then compares the model's
 * answer with what the widgets show. After a change to the AI fake, announce() has to be called
 * before the dashboard is read.
 */
#include "tst_dashboard.h"

#include "shell_fakes.h"
#include "painted.h"

#include "shell/main_dashboard.h"
#include "shell/main_dashboard_model.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace quendral;
using Block = MainDashboardModel::Block;

// Test tables store their cells as QVariant, which needs the two enums known to the meta-type
// system. The macro has to stand at global scope, outside any namespace.
Q_DECLARE_METATYPE(quendral::EngineStatus)
Q_DECLARE_METATYPE(quendral::MainDashboardModel::Block)

namespace {

// The directory must outlive the result, because QSettings may still write its file when it is
// destroyed. Callers therefore declare the directory first.
std::unique_ptr<RedactionSettings> settingsIn(const QTemporaryDir &dir)
{
    return std::make_unique<RedactionSettings>(
        std::make_unique<QSettings>(dir.filePath("prefs.ini"), QSettings::IniFormat));
}

} // namespace

// Each row gives the service's state and sign-in first, then the expected pill, block and text.
// Values must follow the column order and types, as QFETCH reads them back by name and exact type.
void TestDashboard::header_data()
{
    QTest::addColumn<EngineStatus>("status");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<QString>("error"); // empty: none
    QTest::addColumn<double>("progress");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("pill");
    QTest::addColumn<QColor>("pillColor");
    QTest::addColumn<Block>("block");
    QTest::addColumn<QString>("text");

    // Copied into QColor variables so that the cells have the exact type of the pillColor column.
    const QColor green = MainDashboardModel::green, orange = MainDashboardModel::orange, red = MainDashboardModel::red;
    const QString signIn = "Sign in with your email to a free Quendral AI account to download the AI model. "
                           "Pattern-based redaction works without it.";
    const QString unavailable = "AI name detection isn’t available on this device. Pattern-based redaction is active.";

    QTest::newRow("ready engine") << EngineStatus::ready << true << "" << 1.0 << false << "Engine Active" << green
                                  << Block::none << "";
    // A status of ready is not enough: with the ready flag off the header falls back to Pattern
    // Mode, and being signed out adds the sign-in block.
    QTest::newRow("loaded but switched off, signed out")
        << EngineStatus::ready << false << "" << 1.0 << false << "Pattern Mode" << orange << Block::signIn << signIn;
    QTest::newRow("downloading at 0") << EngineStatus::loading << false << "" << 0.0 << true << "Downloading…" << orange
                                      << Block::downloading << "Preparing secure engine…";
    // Signed out here, yet the download block shows: a running download comes before the
    // invitation to sign in.
    QTest::newRow("downloading at half") << EngineStatus::loading << false << "" << 0.5 << false << "Downloading…"
                                         << orange << Block::downloading << "Downloading AI engine… 50%";
    // The message decides between this row and the next. One that begins with "Download failed"
    // offers a retry, while another error, or none at all, means the engine is unavailable. Both
    // rows are signed out, so an error also comes before the sign-in block.
    QTest::newRow("download failed")
        << EngineStatus::error << false << "Download failed: timeout" << 0.2 << false << "Download Failed" << red
        << Block::retryDownload
        << "Couldn’t download the AI model — check your internet connection. Pattern-based redaction is active.";
    QTest::newRow("load failed") << EngineStatus::error << false << "Model load failed" << 1.0 << false
                                 << "Pattern Mode" << orange << Block::unavailable << unavailable;
    QTest::newRow("error without message") << EngineStatus::error << false << "" << 0.0 << true << "Pattern Mode"
                                           << orange << Block::unavailable << unavailable;
    // The same idle engine as in a fresh start, but with a session there is nothing to ask of the
    // user, so no block shows.
    QTest::newRow("signed in, not started") << EngineStatus::unloaded << false << "" << 0.0 << true << "Pattern Mode"
                                            << orange << Block::none << "";
}

void TestDashboard::header()
{
    QFETCH(EngineStatus, status);
    QFETCH(bool, ready);
    QFETCH(QString, error);
    QFETCH(double, progress);
    QFETCH(bool, signedIn);
    QFETCH(QString, pill);
    QFETCH(QColor, pillColor);
    QFETCH(Block, block);
    QFETCH(QString, text);

    QTemporaryDir dir;
    auto settings = settingsIn(dir);
    test::FakeAiPort ai;
    test::FakeAuth auth;
    // Without a backend the sign-in row would get the text about accounts not being set up.
    auth.backend = true;
    auth.session = signedIn;
    // Built before the port gets the row's values, so the checks below pass only if the dashboard
    // picks up the announced change.
    MainDashboard dashboard({}, ai, 3, &auth, settings.get());
    // The dashboard follows the service's change signal.
    ai.status = status;
    ai.ready = ready;
    ai.progress = progress;
    // An empty cell leaves the optional unset, since an empty string would still count as a
    // message being present.
    if (!error.isEmpty())
        ai.error = error;
    ai.announce();

    const MainDashboardModel &model = dashboard.model();
    QCOMPARE(model.pill().text, pill);
    QCOMPARE(model.pill().textColor, pillColor);
    QCOMPARE(model.block(), block);
    QCOMPARE(model.blockText(), text);
    QCOMPARE(dashboard.pillLabel()->text(), pill);
    QCOMPARE(dashboard.blockLabel()->text(), text);
    // The window is never shown, so isVisible() would be false for every widget; isHidden() tells
    // whether the dashboard itself hid this one. Only the retry and sign-in blocks have an action,
    // so only they keep the button.
    QCOMPARE(dashboard.blockButton()->isHidden(), block != Block::retryDownload && block != Block::signIn);
    QCOMPARE(dashboard.fillingLogo()->isHidden(), block != Block::downloading);
    if (block == Block::downloading) {
        QCOMPARE(dashboard.fillingLogo()->progress(), progress);
        // An indeterminate bar has an empty range.
        QCOMPARE(dashboard.progressBar()->maximum() == 0, progress == 0);
    }
}

void TestDashboard::formatCount_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << 0 << "0";
    // 999 and 1000 stand on either side of the switch to the short form.
    QTest::newRow("below a thousand") << 999 << "999";
    QTest::newRow("one thousand") << 1000 << "1.0k";
    QTest::newRow("rounds down") << 1234 << "1.2k";
    // 1250 / 1000 is exactly 1.25 in binary, a true tie. Rounding half to even would give 1.2k, so
    // this row pins the rule to rounding up.
    QTest::newRow("half rounds up, not to even") << 1250 << "1.3k";
    QTest::newRow("tens of thousands") << 15300 << "15.3k";
}

void TestDashboard::formatCount()
{
    QFETCH(int, n);
    QFETCH(QString, expected);
    QCOMPARE(MainDashboardModel::_formatCount(n), expected);
}

void TestDashboard::styleTapsToggleAndStore()
{
    QTemporaryDir dir;
    auto settings = settingsIn(dir);
    test::FakeAiPort ai;
    test::FakeAuth auth;
    MainDashboard dashboard({}, ai, 0, &auth, settings.get());
    // Reads through a second QSettings on the same file. Qt shares pending changes between such
    // objects in one process, so the value is visible without a sync.
    const auto stored = [&dir] {
        return QSettings(dir.filePath("prefs.ini"), QSettings::IniFormat).value("redaction_style").toString();
    };
    // Nothing is stored yet, so this is the default style.
    QCOMPARE(dashboard.stylePillButton()->text(), QStringLiteral("Precision"));
    dashboard.stylePillButton()->click();
    QCOMPARE(settings->style(), RedactionStyle::fullLine);
    QCOMPARE(dashboard.stylePillButton()->text(), QStringLiteral("Full Line"));
    QCOMPARE(dashboard.model().styleLine(), QStringLiteral("Entire line containing match is blacked out"));
    // The style is stored by name, not by number; renaming it would make saved preferences
    // unreadable.
    QCOMPARE(stored(), QStringLiteral("fullLine"));
    dashboard.stylePillButton()->click();
    QCOMPARE(settings->style(), RedactionStyle::precision);
    QCOMPARE(dashboard.model().styleLine(), QStringLiteral("Only matched words are blacked out"));
    QCOMPARE(stored(), QStringLiteral("precision"));
}

void TestDashboard::actionsReachCallbacks()
{
    QTemporaryDir dir;
    auto settings = settingsIn(dir);
    test::FakeAiPort ai;
    test::FakeAuth auth;
    auth.backend = true;
    // Declared before the dashboard, whose callbacks write to it by reference.
    QStringList calls;
    MainDashboardCallbacks callbacks;
    callbacks.onSignIn = [&] { calls << "signIn"; };
    callbacks.onPickDocument = [&] { calls << "pick"; };
    callbacks.onRetryModelDownload = [&] { calls << "retry"; };
    MainDashboard dashboard(callbacks, ai, 1234, &auth, settings.get());
    QCOMPARE(dashboard.findChild<QLabel *>("shieldedCount")->text(), QStringLiteral("1.2k"));
    dashboard.findChild<QPushButton *>("browseFiles")->click();
    // Signed out with an idle engine, the block button stands for signing in. After the failed
    // download is announced, the same button must call the retry callback instead.
    QCOMPARE(dashboard.blockButton()->text(), QStringLiteral("Sign In"));
    dashboard.blockButton()->click();
    ai.status = EngineStatus::error;
    ai.error = QStringLiteral("Download failed: offline");
    ai.announce();
    QCOMPARE(dashboard.blockButton()->text(), QStringLiteral("Retry Download"));
    dashboard.blockButton()->click();
    // Comparing the whole list checks the order too, and that no click reached a second callback.
    QCOMPARE(calls, (QStringList{"pick", "signIn", "retry"}));
}

// Tab reaches ⚙ and the assistant card, each shows that it holds the focus, and Enter on the
// card opens the assistant as a click does.
void TestDashboard::keyboardFocusShowsAndReachesTheAssistant()
{
    QTemporaryDir dir;
    auto settings = settingsIn(dir);
    test::FakeAiPort ai;
    test::FakeAuth auth;
    int opened = 0;
    MainDashboardCallbacks callbacks;
    callbacks.onOpenCopilot = [&opened] { ++opened; };
    MainDashboard dashboard(callbacks, ai, 0, &auth, settings.get());
    dashboard.resize(500, 900);
    dashboard.show();
    // Qt gives keyboard focus only to widgets in the active window, so Tab would lead nowhere
    // before this.
    QApplication::setActiveWindow(&dashboard);
    QVERIFY(QTest::qWaitForWindowActive(&dashboard));

    QWidget *gear = nullptr;
    QWidget *card = nullptr;
    // Finds the two controls by the names a screen reader uses, so the test also fails if one of
    // those is lost.
    for (QWidget *w : dashboard.findChildren<QWidget *>()) {
        if (w->accessibleName() == QStringLiteral("Settings"))
            gear = w;
        if (w->accessibleName() == QStringLiteral("Quendral Assistant"))
            card = w;
    }
    QVERIFY(gear && card);
    QList<QWidget *> reached;
    for (int press = 0; press < 30; ++press) {
        // Until something holds the focus, the key goes to the window itself. Thirty presses leave
        // room to pass the other controls; the order in which they are reached does not matter.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &dashboard, Qt::Key_Tab);
        reached.append(QApplication::focusWidget());
    }
    QVERIFY2(reached.contains(gear), "Tab never reaches ⚙");
    QVERIFY2(reached.contains(card), "Tab never reaches the assistant card");
    for (QWidget *control : {gear, card})
        QVERIFY2(test::focusShows(control), qPrintable(control->accessibleName() + QStringLiteral(" shows no focus")));
    // Focus is given as Tab would give it, and Return is then sent straight to the card, so the
    // result does not depend on where the loop ended.
    card->setFocus(Qt::TabFocusReason);
    QTest::keyClick(card, Qt::Key_Return);
    QVERIFY2(opened > 0, "Enter on the card did not open the assistant");
}

void TestDashboard::withoutBackendSaysAccountsAreNotSetUp()
{
    QTemporaryDir dir;
    auto settings = settingsIn(dir);
    test::FakeAiPort ai;
    test::FakeAuth auth; // no backend settings in this build
    MainDashboard dashboard({}, ai, 0, &auth, settings.get());
    // Shown, unlike in the header test, so that isVisible() below can tell a missing button from
    // an unshown window.
    dashboard.show();
    // The block stays the sign-in one; only its text changes and the button goes, because there is
    // no account to sign in to.
    QCOMPARE(dashboard.model().block(), Block::signIn);
    QCOMPARE(dashboard.blockLabel()->text(),
             QStringLiteral("Accounts are not set up in this build, so the AI model cannot be downloaded. "
                            "Pattern-based redaction is active."));
    QVERIFY(!dashboard.blockButton()->isVisible());
}

void TestDashboard::shieldedCountFollowsTheLibraryWhenShownAgain()
{
    QTemporaryDir dir;
    auto settings = settingsIn(dir);
    test::FakeAiPort ai;
    test::FakeAuth auth;
    int inLibrary = 2;
    MainDashboardCallbacks callbacks;
    // Asked for the current number, whereas the 2 passed to the constructor is fixed. Both agree
    // at first, so only the loop below shows that the callback is used.
    callbacks.shieldedCount = [&] { return inLibrary; };
    MainDashboard dashboard(callbacks, ai, 2, &auth, settings.get());
    dashboard.show();
    auto *count = dashboard.findChild<QLabel *>("shieldedCount");
    QCOMPARE(count->text(), QStringLiteral("2"));
    // An export while a document is open, then a deletion in the library.
    for (int now : {3, 1}) {
        dashboard.hide();
        inLibrary = now;
        dashboard.show();
        QCOMPARE(count->text(), QString::number(now));
    }
}
