/*
 * Drives file opening, tabs, page stacking and exception handling with fakes and plain labels in
 * place of the real services and pages. Open-file requests go through FileOpenBinding into the one
 * pendingFilePath() slot. That slot and the page factories of AppShell and QuendralApp outlive a
 * single test, so the tests that use them set them first and empty them again at the end.
 * Asynchronous calls are waited for with test::await, and changes that come through the event loop
 * with the QTRY macros.
 */
#include "tst_root_shell.h"

#include "shell_fakes.h"
#include "painted.h"

#include "shell/app_shell.h"
#include "shell/file_open_binding.h"
#include "shell/friendly_error_view.h"
#include "shell/guarded_zone.h"
#include "shell/onboarding_screen.h"
#include "shell/quendral_app.h"
#include "shell/splash_screen.h"

#include "await.h"
#include "fake_delay.h"

#include "channel/channel_names.h"
#include "channel/method_channel.h"
#include "services/pending_file_path.h"

#include <QCoroTimer>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>

using namespace quendral;

namespace {

// Creates a one-byte file in the folder and returns its full path, or an empty string when the
// file cannot be opened.
QString makeFile(const QTemporaryDir &dir, const QString &name)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("x");
    return file.fileName();
}

} // namespace

void TestRootShell::openFileHandler()
{
    QTemporaryDir dir;
    const QString text = makeFile(dir, "notes.txt");
    // Emptied first, because a path left by an earlier test would be seen by the checks below.
    pendingFilePath().setValue(std::nullopt);
    test::ShellLog log;
    // What cannot be opened still reaches the workspace, which says why.
    for (const QString &path : {dir.filePath("missing.pdf"), dir.path()}) {
        FileOpenBinding::handleOpenFile(path);
        // value_or turns an empty slot into an empty string, so a lost path fails as a plain
        // mismatch.
        QCOMPARE(pendingFilePath().value().value_or(QString()), path);
        // The last round must leave the slot empty too: the next checks expect that an empty path
        // sets nothing.
        pendingFilePath().setValue(std::nullopt);
    }
    FileOpenBinding::handleOpenFile(QString());
    QVERIFY(!pendingFilePath().value());
    FileOpenBinding::handleOpenFile(QVariant());
    QVERIFY(!pendingFilePath().value());
    // A value of the wrong type throws, while an empty string or an empty QVariant is quietly
    // ignored.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, FileOpenBinding::handleOpenFile(42));
    FileOpenBinding::handleOpenFile(text);
    QCOMPARE(pendingFilePath().value().value_or(QString()), text);
    QCOMPARE(log.count("[file_open] Received from native: " + text), 1);
    pendingFilePath().setValue(std::nullopt);
}

void TestRootShell::openFileOverTheChannel()
{
    QTemporaryDir dir;
    const QString pdf = makeFile(dir, "a.pdf");
    pendingFilePath().setValue(std::nullopt);
    // The pair joins two messenger ends inside the process: the test plays the native host on one,
    // and the binding listens on the other.
    auto [hostEnd, appEnd] = BinaryMessenger::createPair();
    FileOpenBinding binding(appEnd);
    binding.bind();
    const MethodChannel host(fileOpenChannelName(), hostEnd);
    QCOMPARE(test::await(host.invokeMethod(QStringLiteral("openFile"), pdf)), QVariant());
    QCOMPARE(pendingFilePath().value().value_or(QString()), pdf);
    // A number instead of a path comes back to the host as a MethodChannelError; the same mistake
    // in a direct call throws std::invalid_argument.
    QVERIFY_THROWS_EXCEPTION(MethodChannelError, test::await(host.invokeMethod(QStringLiteral("openFile"), 7)));
    // An unknown method is answered with an empty QVariant, not with an error.
    QCOMPARE(test::await(host.invokeMethod(QStringLiteral("somethingElse"))), QVariant());
    pendingFilePath().setValue(std::nullopt);
}

void TestRootShell::initialFileFromHost()
{
    QTemporaryDir dir;
    const QString image = makeFile(dir, "b.png");
    pendingFilePath().setValue(std::nullopt);
    auto [hostEnd, appEnd] = BinaryMessenger::createPair();
    const MethodChannel host(fileOpenChannelName(), hostEnd);
    // The handler captures this by reference, so it can answer first with a file that does not
    // exist and then with a real one.
    QString answer = dir.filePath("gone.png");
    host.setMethodCallHandler([&answer](const MethodCall &, MethodResult result) { result.success(answer); });
    FileOpenBinding binding(appEnd);
    test::await(binding.askInitialFile());
    // Unlike a path sent with openFile, an initial file that does not exist is dropped here.
    QVERIFY(!pendingFilePath().value());
    answer = image;
    test::await(binding.askInitialFile());
    QCOMPARE(pendingFilePath().value().value_or(QString()), image);
    pendingFilePath().setValue(std::nullopt);
    // No handler on the host side: ignored.
    host.setMethodCallHandler({});
    // The call has to end normally even so: test::await would pass an exception on and fail the
    // test.
    test::await(binding.askInitialFile());
    QVERIFY(!pendingFilePath().value());
}

void TestRootShell::libraryRebuiltOnEveryChoice()
{
    int scannerBuilds = 0;
    QList<int> libraryKeys;
    // Both factories capture locals of this test, so they have to be cleared before it returns.
    AppShell::setScannerFactory([&scannerBuilds] {
        ++scannerBuilds;
        return new QLabel(QStringLiteral("scanner"));
    });
    AppShell::setLibraryFactory([&libraryKeys](int version) {
        libraryKeys << version;
        return new QLabel(QStringLiteral("library"));
    });
    {
        // The inner block destroys the shell before the factories are cleared.
        AppShell shell;
        QWidget *scanner = shell.scannerPage();
        shell.choose(AppShellState::library);
        QWidget *firstLibrary = shell.libraryPage();
        shell.choose(AppShellState::library);
        // Choosing the library while it is already shown builds it again: the second choice adds
        // version 2 and gives another page.
        QCOMPARE(libraryKeys, (QList<int>{1, 2}));
        QVERIFY(shell.libraryPage() != firstLibrary);
        shell.choose(AppShellState::scanner);
        // The scanner page outlives the tab changes: the pointer is the same and the factory ran
        // once.
        QCOMPARE(shell.scannerPage(), scanner);
        QCOMPARE(shell.state().tabIndex(), int(AppShellState::scanner));
        QCOMPARE(scannerBuilds, 1);
    }
    AppShell::setScannerFactory({});
    AppShell::setLibraryFactory({});
}

void TestRootShell::tabsShowTheKeyboardFocus()
{
    AppShell::setScannerFactory([] { return new QLabel(QStringLiteral("scanner")); });
    AppShell::setLibraryFactory([](int) { return new QLabel(QStringLiteral("library")); });
    {
        AppShell shell;
        shell.resize(600, 700);
        for (const QString &tab : {QStringLiteral("Scanner"), QStringLiteral("Library")}) {
            QToolButton *button = nullptr;
            for (QToolButton *b : shell.findChildren<QToolButton *>())
                if (b->accessibleName() == tab)
                    button = b;
            // Buttons are found by accessible name, so a tab that lost its name stops here, before
            // a null pointer reaches focusShows.
            QVERIFY(button);
            QVERIFY2(test::focusShows(button), qPrintable(tab + QStringLiteral(" shows no focus")));
        }
    }
    AppShell::setScannerFactory({});
    AppShell::setLibraryFactory({});
}

void TestRootShell::rootWidgetWalksSplashOnboardingShell()
{
    QTemporaryDir dir;
    test::FakeAiPort ai;
    test::FakeAuth auth;
    FakeDelay delay;
    // The first argument asks for onboarding. With true the splash leads to the onboarding screen;
    // with false, as in pagesStackOverTheHome, it leads straight to the shell.
    QuendralApp app(true, {&ai, &auth, &delay, [] {}});
    app.resize(640, 480);
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    auto *splash = qobject_cast<QuendralSplashScreen *>(app.homeView());
    QVERIFY(splash);
    QTRY_COMPARE(splash->animation()->state(), QAbstractAnimation::Running);
    // Jumping to the full duration ends the animation without the wait. It has to be running by
    // then, because a stopped animation does not emit finished() again.
    splash->animation()->setCurrentTime(QuendralSplashScreen::kDurationMs);
    QTRY_VERIFY(qobject_cast<OnboardingScreen *>(app.homeView()));
    app.state()._onOnboardingComplete();
    QTRY_VERIFY(app.shell() != nullptr);
    // The shell takes over as the home view; it is not a page pushed on top of it.
    QCOMPARE(app.homeView(), app.shell());
}

void TestRootShell::pagesStackOverTheHome()
{
    test::FakeAiPort ai;
    test::FakeAuth auth;
    FakeDelay delay;
    QuendralApp app(false, {&ai, &auth, &delay, [] {}});
    auto *page = new QLabel(QStringLiteral("settings"));
    app.pushPage(page);
    QCOMPARE(app.currentWidget(), page);
    app.state()._onSplashComplete(); // a rebuild under the page keeps the page on top
    QTRY_VERIFY(app.shell() != nullptr);
    QCOMPARE(app.currentWidget(), page);
    Navigator &navigator = app;
    QVERIFY(navigator.canPop());
    navigator.popTop();
    QCOMPARE(app.currentWidget(), app.homeView());
    // The home view is not counted, so 0 means that no page lies over it.
    QCOMPARE(app.pageCount(), 0);
    QVERIFY(!navigator.canPop());
    navigator.popTop(); // the home view stays
    QCOMPARE(app.currentWidget(), app.homeView());
    // The settings hook opens its page over the live root, once the page is known.
    QuendralApp::setSettingsFactory({});
    // With an empty factory the call does nothing: it neither throws nor adds a page.
    QuendralApp::openSettings();
    QCOMPARE(app.pageCount(), 0);
    QuendralApp::setSettingsFactory([] { return new QLabel(QStringLiteral("settings screen")); });
    QuendralApp::openSettings();
    QCOMPARE(app.pageCount(), 1);
    QCOMPARE(qobject_cast<QLabel *>(app.currentWidget())->text(), QStringLiteral("settings screen"));
    // After a sign-out every page goes, however many are stacked.
    app.pushPage(new QLabel(QStringLiteral("sign-in")));
    QuendralApp::closePages();
    QCOMPARE(app.pageCount(), 0);
    QCOMPARE(app.currentWidget(), app.homeView());
    QuendralApp::setSettingsFactory({});
}

void TestGuardedZone::throwsAreReportedAndTheLoopGoesOn()
{
    test::ShellLog log;
    bool afterwards = false;
    QObject receiver;
    // The timer and the queued call both throw out of event delivery, where the GuardedApplication
    // made in main catches them.
    QTimer::singleShot(0, &receiver, [] { throw std::runtime_error("timer failure"); });
    QMetaObject::invokeMethod(&receiver, [] { throw std::runtime_error("slot failure"); }, Qt::QueuedConnection);
    // The sleep lets startGuarded return before the throw, so the failure comes later, from the
    // event loop. The lambda captures nothing because its temporary closure is gone when the
    // coroutine resumes.
    startGuarded([]() -> QCoro::Task<> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        throw std::runtime_error("task failure");
    }());
    // Due after the three failures, so its firing shows that the loop outlived them.
    QTimer::singleShot(20, &receiver, [&afterwards] { afterwards = true; });
    QTRY_VERIFY(afterwards);
    // Only the start of each report is compared: the heading, the message and a blank line. What
    // follows is left open.
    for (const char *what : {"timer failure", "slot failure", "task failure"})
        QCOMPARE(log.countStartingWith(QStringLiteral("FATAL ERROR:\n%1\n\n").arg(QLatin1String(what))), 1);
}

void TestGuardedZone::throwingFactoryShowsFriendlyText()
{
    test::ShellLog log;
    // The return type is spelled out because a lambda that only throws would be deduced to return
    // void.
    std::unique_ptr<QWidget> view(buildGuarded([]() -> QWidget * { throw std::runtime_error("build failure"); }));
    QVERIFY(qobject_cast<FriendlyErrorView *>(view.get()));
    const auto labels = view->findChildren<QLabel *>();
    // One label only: the exception's own text goes to the log and is not shown to the user.
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.first()->text(),
             QStringLiteral("This part of the screen couldn't be displayed. Go back and try again."));
    QCOMPARE(log.countStartingWith("FATAL ERROR:\nbuild failure"), 1);
}
