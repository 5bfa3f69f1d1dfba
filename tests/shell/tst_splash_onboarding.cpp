/*
 * Checks the splash as data and the onboarding as live widgets. SplashPainter::frame turns a time
 * from 0 to 1 into a list of drawing operations, whose kinds and positions are compared without
 * reading pixels. The onboarding tests click and key through the slides, then store the finished
 * flag through an OnboardingStore. Its factory opens a settings file in a temporary folder, so the
 * user's own settings stay out of the tests.
 */
#include "tst_splash_onboarding.h"

#include "shell/onboarding_screen.h"
#include "shell/onboarding_state.h"
#include "shell/onboarding_store.h"
#include "shell/splash_painter.h"
#include "shell/splash_screen.h"

#include "await.h"

#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantAnimation>

using namespace quendral;
using Op = SplashPainter::Op;

namespace {
// The kinds are kept as ints so that the table rows and the kinds() helper can share QList<int>.
constexpr int kCursor = int(Op::Kind::cursor);
constexpr int kText = int(Op::Kind::text);
constexpr int kBar = int(Op::Kind::bar);
constexpr int kCaption = int(Op::Kind::caption);
} // namespace

namespace {

// Every letter 10 wide, lines 20 high: positions can be worked out by hand.
SplashPainter::Metrics fixedMetrics()
{
    // The title "Quendral AI" has 11 characters, so it measures 110 × 20.
    return {[](const QString &text) { return 10.0 * text.size(); }, 20.0};
}

// Keeps the drawing order, so a comparison also shows what is painted over what.
QList<int> kinds(const std::vector<Op> &ops)
{
    QList<int> out;
    for (const Op &op : ops)
        out << int(op.kind);
    return out;
}

} // namespace

void TestSplashOnboarding::splashFrame_data()
{
    QTest::addColumn<double>("t");
    QTest::addColumn<QList<int>>("expectedKinds");
    QTest::addColumn<QString>("typed");

    // The text operation is listed even while no letter has been typed.
    QTest::newRow("t=0 cursor, no letter") << 0.0 << QList<int>{kCursor, kText} << "";
    // The counts fit typing over the first half, rounded up: 11 × 0.25 / 0.5 = 5.5 gives 6
    // letters, and t = 0.375 gives 8.25, so 9 with the space.
    QTest::newRow("t=0.25 six letters, cursor on") << 0.25 << QList<int>{kCursor, kText} << "Quendr";
    QTest::newRow("t=0.375 cursor off") << 0.375 << QList<int>{kText} << "Quendral ";
    // The sweep has no width yet at exactly 0.5, so no bar is listed.
    QTest::newRow("t=0.5 all letters, sweep at 0") << 0.5 << QList<int>{kText} << "Quendral AI";
    // The typed column is read only for text and cursor operations; this row and the next have
    // neither.
    QTest::newRow("t=0.65 bar box only") << 0.65 << QList<int>{kBar} << "";
    QTest::newRow("t=1 canvas black, caption") << 1.0 << QList<int>{kBar, kCaption} << "";
}

void TestSplashOnboarding::splashFrame()
{
    QFETCH(double, t);
    QFETCH(QList<int>, expectedKinds);
    QFETCH(QString, typed);
    const qreal W = 1000, H = 600;
    const auto ops = SplashPainter::frame(t, W, H, fixedMetrics());
    QCOMPARE(kinds(ops), expectedKinds);
    // Title 110 × 20 centred: x = 445, y = 290; F = 120, bar padding 18.
    for (const Op &op : ops) {
        switch (op.kind) {
        case Op::Kind::text:
            QCOMPARE(op.text, typed);
            // x is (1000 - 110) / 2 and y is (600 - 20) / 2. The whole title is centred, not the
            // typed part, so the text does not shift as letters are added.
            QCOMPARE(op.origin, QPointF(445, 290));
            break;
        case Op::Kind::cursor:
            // The cursor stands 2 beyond the typed part. At t = 0.25 that is 445 + 60 + 2 = 507,
            // with a width of 9.6.
            QCOMPARE(op.rect, QRectF(445 + 10 * typed.size() + 2, 290, 0.08 * 120, 20));
            break;
        case Op::Kind::bar:
            // At 0.65 the bar is the title box with its padding, at (427, 272) and 146 × 56. On
            // the other bar row, t = 1, it fills the canvas.
            if (t == 0.65)
                QCOMPARE(op.rect, QRectF(445 - 18, 290 - 18, 110 + 36, 20 + 36));
            else
                QCOMPARE(op.rect, QRectF(0, 0, W, H));
            break;
        case Op::Kind::caption:
            QCOMPARE(op.text, QStringLiteral("[ REDACTED ]"));
            QVERIFY(qAbs(op.opacity - 0.6) < 1e-9);
            break;
        }
    }
    // Mid-sweep the bar is drawn under and over the text.
    const auto sweep = SplashPainter::frame(0.55, W, H, fixedMetrics());
    QCOMPARE(kinds(sweep), (QList<int>{kBar, kText, kBar}));
    // 146 is the full bar, 110 + 2 × 18, so the sweep is still partway across.
    QVERIFY(sweep[0].rect.width() > 0 && sweep[0].rect.width() < 146);
    // No caption until g passes 0.3 (t = 0.755).
    QCOMPARE(kinds(SplashPainter::frame(0.75, W, H, fixedMetrics())), (QList<int>{kBar}));
    // With g going from 0 at t = 0.65 to 1 at t = 1, it is about 0.286 at 0.75 and 0.314 at 0.76,
    // one on each side of the limit.
    QCOMPARE(kinds(SplashPainter::frame(0.76, W, H, fixedMetrics())), (QList<int>{kBar, kCaption}));
}

void TestSplashOnboarding::narrowWindowScalesAndCentres()
{
    const QFont wide = SplashPainter::titleFont(1000);
    const QFont narrow = SplashPainter::titleFont(200);
    // Both sizes come to 0.12 of the window width: 120 for 1000 and 24 for 200.
    QCOMPARE(wide.pixelSize(), 120);
    QCOMPARE(narrow.pixelSize(), 24);
    // Real font metrics this time, so the title's width depends on the installed font and is
    // measured below, not written as a number.
    const auto metrics = SplashPainter::metricsFor(narrow);
    const auto ops = SplashPainter::frame(0.5, 200, 400, metrics);
    const qreal w = metrics.width(SplashPainter::title);
    // At t = 0.5 the text is the only operation, so back() is the title.
    QCOMPARE(ops.back().origin.x(), 100 - w / 2);
}

void TestSplashOnboarding::splashCompletesOnce()
{
    int completed = 0;
    QuendralSplashScreen splash([&completed] { ++completed; });
    splash.resize(400, 300);
    splash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splash));
    QTRY_COMPARE(splash.animation()->state(), QAbstractAnimation::Running);
    splash.animation()->setCurrentTime(QuendralSplashScreen::kDurationMs / 2);
    QCOMPARE(completed, 0);
    splash.animation()->setCurrentTime(QuendralSplashScreen::kDurationMs);
    // Read straight after the jump, with no wait: the callback runs inside setCurrentTime.
    QCOMPARE(completed, 1);
    // A second run reaches the end again but must not call back again, or the owner would be told
    // twice to move on.
    splash.animation()->start();
    splash.animation()->setCurrentTime(QuendralSplashScreen::kDurationMs);
    QCOMPARE(completed, 1);
}

void TestSplashOnboarding::nextUpToEnterAndSwipeBack()
{
    QTemporaryDir dir;
    // The path is captured by value, and each call of the factory opens a new QSettings on that
    // file.
    OnboardingStore store([file = dir.filePath("p.ini")] { return std::make_unique<QSettings>(file, QSettings::IniFormat); });
    OnboardingScreen screen([] {}, &store);
    QCOMPARE(screen.button()->text(), QStringLiteral("Next"));
    screen.button()->click();
    screen.button()->click();
    QCOMPARE(screen.state().currentSlide(), 2);
    QCOMPARE(screen.button()->text(), QStringLiteral("Next"));
    screen.button()->click();
    QCOMPARE(screen.state().currentSlide(), 3);
    // The pager has to follow the state's slide number, which is why both are compared.
    QCOMPARE(screen.pager()->currentIndex(), 3);
    QCOMPARE(screen.button()->text(), QStringLiteral("Enter Quendral AI"));
    // This key goes to the screen itself; further down the same keys go to the focused button.
    QTest::keyClick(&screen, Qt::Key_Left);
    QCOMPARE(screen.state().currentSlide(), 2);
    QCOMPARE(screen.button()->text(), QStringLiteral("Next"));

    // The focused button takes Enter and Return as a click.
    screen.show();
    screen.button()->setFocus(Qt::TabFocusReason);
    // Set back to a middle slide, so that both key presses have a slide to move on to: 1 to 2,
    // then 2 to 3.
    screen.state().setCurrentSlide(1);
    QTest::keyClick(screen.button(), Qt::Key_Return);
    QCOMPARE(screen.state().currentSlide(), 2);
    QTest::keyClick(screen.button(), Qt::Key_Enter);
    QCOMPARE(screen.state().currentSlide(), 3);

    // Clicked, the button holds the focus; the arrow keys still turn the slides.
    screen.activateWindow();
    // hasFocus() is true only in the active window, so activation is waited for first.
    QVERIFY(QTest::qWaitForWindowActive(&screen));
    screen.state().setCurrentSlide(0);
    QTest::mouseClick(screen.button(), Qt::LeftButton);
    QCOMPARE(screen.state().currentSlide(), 1);
    QVERIFY(screen.button()->hasFocus());
    // A Qt button uses the arrow keys itself to move the focus, so the screen has to deal with
    // them ahead of that.
    QTest::keyClick(screen.button(), Qt::Key_Right);
    QCOMPARE(screen.state().currentSlide(), 2);
    QTest::keyClick(screen.button(), Qt::Key_Left);
    QCOMPARE(screen.state().currentSlide(), 1);
}

// The slides speak of a desktop program and claim no protection the library does not have.
void TestSplashOnboarding::slidesSayWhatIsTrue()
{
    for (const SlideData &slide : onboardingSlides()) {
        for (const QString &text : {slide.title, slide.body}) {
            // The search is case-sensitive, and the space in "tap " leaves words such as "tape"
            // alone.
            for (const char *wrong : {"Tap", "tap ", "Vault", "vault"})
                QVERIFY2(!text.contains(QLatin1String(wrong)), qPrintable(text));
        }
    }
    // The library slide has to stay last: one added after it would be checked in its place.
    const SlideData &library = onboardingSlides().back();
    QVERIFY2(library.body.contains(QLatin1String("on this computer")) &&
                 library.body.contains(QLatin1String("only your user account can read")),
             qPrintable(library.body));
}

void TestSplashOnboarding::enterStoresTheFlag()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("p.ini");
    OnboardingStore store([file] { return std::make_unique<QSettings>(file, QSettings::IniFormat); });
    // A settings file that does not exist yet reads as not completed.
    QVERIFY(!test::await(store.hasCompleted()));
    int completed = 0;
    OnboardingState state([&completed] { ++completed; }, &store);
    state.setCurrentSlide(3);
    test::await(state._completeOnboarding());
    QCOMPARE(completed, 1);
    // Read back through a separate QSettings and then through a new store, so the flag is not just
    // something the first store remembers.
    QVERIFY(QSettings(file, QSettings::IniFormat).value(OnboardingStore::key).toBool());
    QVERIFY(test::await(OnboardingStore([file] {
                            return std::make_unique<QSettings>(file, QSettings::IniFormat);
                        }).hasCompleted()));
}

void TestSplashOnboarding::failedStoreKeepsOnboarding()
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath("notADir"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A file where the store's folder should be: the write cannot land, even as root.
    OnboardingStore store([file = dir.filePath("notADir/p.ini")] {
        return std::make_unique<QSettings>(file, QSettings::IniFormat);
    });
    int completed = 0;
    OnboardingState state([&completed] { ++completed; }, &store);
    state.setCurrentSlide(3);
    // The write comes before the callback: its error leaves _completeOnboarding, and the user
    // stays in the onboarding.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::await(state._completeOnboarding()));
    QCOMPARE(completed, 0);
    // The button can try again.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::await(state._completeOnboarding()));
}
