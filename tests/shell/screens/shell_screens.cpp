// Saves pictures of the splash, the onboarding, the dashboard and the account pages as PNG files in the given
// folder and checks that each has the window's size and is not blank. Runs under Xvfb.
#include "../shell_fakes.h"
#include "library_shots.h"

#include "shell/account/backend_client.h"
#include "shell/account/code_password_reset_screen.h"
#include "shell/account/login_screen.h"
#include "shell/account/login_state.h"
#include "shell/account/settings_screen.h"
#include "shell/account/supabase_guard.h"
#include "shell/guarded_zone.h"
#include "shell/main_dashboard.h"
#include "shell/onboarding_screen.h"
#include "shell/onboarding_state.h"
#include "shell/onboarding_store.h"
#include "shell/splash_screen.h"

#include "services/settings/redaction_settings.h"

#include "await.h"
#include "fake_delay.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>

#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantAnimation>

#include <cstdio>

using namespace quendral;

namespace {

const QSize kSize(1000, 700);
// Failed pictures add up here instead of ending the run, so one bad page does not hide the others;
// main turns a count above zero into exit code 1.
int failures = 0;

// Shows the widget at the common size, saves what it paints, then judges the file read back from
// disk rather than the image in memory. A failure is printed, counted and ends this picture only.
// The caller keeps ownership of the widget, which stays shown afterwards.
void shoot(QWidget &widget, const QString &folder, const QString &name)
{
    widget.resize(kSize);
    widget.show();
    if (!QTest::qWaitForWindowExposed(&widget)) {
        std::fprintf(stderr, "%s: window not exposed\n", qPrintable(name));
        ++failures;
        return;
    }
    // Exposed only means the window is on screen; this gives queued layout and paint work time to
    // run before the grab.
    QTest::qWait(50);
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    const QImage image = widget.grab().toImage();
    if (!image.save(path)) {
        std::fprintf(stderr, "%s: not saved\n", qPrintable(path));
        ++failures;
        return;
    }
    // A file that cannot be read gives a null image of size 0 by 0 with no colours, so the check
    // below catches it too.
    const QImage back(path);
    QSet<QRgb> colours;
    // Samples every seventh pixel both ways and stops at the second colour, which is enough to
    // prove the picture is not blank. A blank 1000 by 700 image costs the full 143 by 100 samples.
    for (int y = 0; y < back.height() && colours.size() < 2; y += 7)
        for (int x = 0; x < back.width() && colours.size() < 2; x += 7)
            colours.insert(back.pixel(x, y));
    // A grab is in device pixels: at a ratio of 2, a 1000 by 700 widget must give a 2000 by 1400
    // file.
    if (back.size() != widget.size() * widget.devicePixelRatio() || colours.size() < 2) {
        std::fprintf(stderr, "%s: wrong size or blank\n", qPrintable(path));
        ++failures;
        return;
    }
    std::printf("screenshot: %s\n", qPrintable(path));
}

// JWT parts use the URL-safe alphabet without padding, which plain toBase64() would not give.
QByteArray base64url(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// A client that holds a stored session and never needs the network: nothing has expired.
std::shared_ptr<BackendClient> signedInClient()
{
    BackendClient::Options options;
    options.settings.supabaseUrl = QStringLiteral("http://127.0.0.1:9");
    // The key only has the shape of a JWT, header.payload.signature, with the role in its payload;
    // the signature is a dummy.
    options.settings.supabaseAnonKey = QString::fromLatin1(base64url(R"({"alg":"HS256"})") + "."
                                                           + base64url(R"({"role":"anon"})") + "." + base64url("s"));
    auto store = std::make_shared<MemorySessionStore>();
    const QJsonObject session{{"access_token", "a"}, {"refresh_token", "r"},
                              {"expires_at", QDateTime::currentSecsSinceEpoch() + 3600},
                              {"user", QJsonObject{{"id", "u"}, {"email", "jordan@example.com"}}}};
    // The session must be in the store before initialize() runs, so both steps are awaited in this
    // order. Its expiry lies 3600 seconds ahead, so no refresh falls due while the pictures are
    // taken.
    test::await(store->write(QJsonDocument(QJsonObject{{"session", session}}).toJson()));
    options.store = store;
    auto client = std::make_shared<BackendClient>(options);
    test::await(client->initialize());
    return client;
}

// Each page lives in its own block, so it is gone before the next one opens. The signed-out
// settings page comes first, while SupabaseGuard has no client.
void shootAccountPages(const QString &folder, RedactionSettings &settings)
{
    SettingsScreen::Dependencies dependencies;
    dependencies.settings = &settings;
    dependencies.links.supportEmail = QStringLiteral("support@quendral.example");
    {
        SettingsScreen page({}, dependencies);
        shoot(page, folder, QStringLiteral("settings_signed_out"));
    }
    {
        auto client = signedInClient();
        // The guard is shared by the whole process, so it must be set and marked ready before the
        // page is built. The lambda holds its own reference to the client.
        SupabaseGuard::setObtain([client] { return client; });
        SupabaseGuard::markReady();
        SettingsScreen page({}, dependencies);
        shoot(page, folder, QStringLiteral("settings_signed_in"));
        // Without this the login pages below would find the signed-in client.
        SupabaseGuard::reset();
    }
    {
        LoginScreen page({});
        shoot(page, folder, QStringLiteral("login_sign_in"));
        // Filling the fields only makes the picture match the attempt; the sign-in itself is
        // called on the state with the same values and awaited, so its result is there before the
        // second shot.
        page.findChild<QLineEdit *>(QStringLiteral("email"))->setText(QStringLiteral("jordan@example.com"));
        page.findChild<QLineEdit *>(QStringLiteral("password"))->setText(QStringLiteral("123"));
        test::await(page.state().signInWithEmail(QStringLiteral("jordan@example.com"), QStringLiteral("123")));
        shoot(page, folder, QStringLiteral("login_error"));
    }
    {
        // Declared before the page so that it outlives it. Advancing it moves the page 18 seconds
        // on without any real waiting.
        FakeDelay delay;
        CodePasswordResetScreen page(QStringLiteral("jordan@example.com"), delay);
        delay.advance(std::chrono::seconds(18));
        shoot(page, folder, QStringLiteral("code_reset"));
    }
}

} // namespace

int main(int argc, char **argv)
{
    GuardedApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: shell_screens <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);

    // Each t is a fraction of the splash's running time: 0.25 stops it a quarter of the way
    // through, 1.0 at its end.
    for (const auto &[t, name] : {std::pair{0.25, "splash_typing"}, std::pair{0.57, "splash_sweep"},
                                  std::pair{1.0, "splash_redacted"}}) {
        QuendralSplashScreen splash([] {});
        splash.resize(kSize);
        splash.show();
        // The animation must be running before it can be paused; pausing a stopped one has no
        // effect, and a later start would then move the frame.
        if (!QTest::qWaitForWindowExposed(&splash)
            || !QTest::qWaitFor([&splash] { return splash.animation()->state() == QAbstractAnimation::Running; }, 2000)) {
            std::fprintf(stderr, "%s: the splash did not start\n", name);
            ++failures;
            continue;
        }
        // Paused first, because shoot() waits before it grabs and a running animation would have
        // left the wanted frame by then.
        splash.animation()->pause();
        splash.animation()->setCurrentTime(int(t * QuendralSplashScreen::kDurationMs));
        shoot(splash, folder, QString::fromLatin1(name));
    }

    // Preferences go to a temporary file, so the run neither reads nor changes the user's own
    // settings. The directory is declared before everything that uses the file and is removed
    // last.
    QTemporaryDir prefs;
    const QString prefsFile = prefs.filePath("p.ini");
    OnboardingStore store([prefsFile] { return std::make_unique<QSettings>(prefsFile, QSettings::IniFormat); });
    {
        OnboardingScreen onboarding([] {}, &store);
        shoot(onboarding, folder, QStringLiteral("onboarding_slide1"));
        // Slides count from 0, so 3 is the fourth. The wait lets the change of slide play out
        // before the grab.
        onboarding.state().setCurrentSlide(3);
        QTest::qWait(400);
        shoot(onboarding, folder, QStringLiteral("onboarding_slide4"));
    }

    // One settings object serves the dashboards and the settings pages below, so a style changed
    // on one carries over to the next.
    RedactionSettings settings(std::make_unique<QSettings>(prefsFile, QSettings::IniFormat));
    struct HeaderState {
        const char *name;
        EngineStatus status;
        bool ready;
        double progress;
        // Null means no error, which leaves the port's optional empty.
        const char *error;
    };
    for (const HeaderState &state : {HeaderState{"dashboard_engine_active", EngineStatus::ready, true, 1.0, nullptr},
                                     HeaderState{"dashboard_downloading", EngineStatus::loading, false, 0.42, nullptr},
                                     HeaderState{"dashboard_download_failed", EngineStatus::error, false, 0.3,
                                                 "Download failed: connection reset"},
                                     HeaderState{"dashboard_pattern_mode", EngineStatus::unloaded, false, 0, nullptr}}) {
        test::FakeAiPort ai;
        ai.status = state.status;
        ai.ready = state.ready;
        ai.progress = state.progress;
        if (state.error)
            ai.error = QString::fromLatin1(state.error);
        test::FakeAuth auth;
        // The port is filled in before the dashboard is built, so no change signal is needed. A
        // count of 1250 shows the shortened form, 1.3k.
        MainDashboard dashboard({}, ai, 1250, &auth, &settings);
        shoot(dashboard, folder, QString::fromLatin1(state.name));
    }
    {
        test::FakeAiPort ai;
        test::FakeAuth auth;
        auth.backend = true;
        auth.session = true;
        MainDashboard dashboard({}, ai, 3, &auth, &settings);
        dashboard.resize(kSize);
        dashboard.show();
        if (!QTest::qWaitForWindowExposed(&dashboard))
            ++failures;
        // Only the panel around the style button is saved here, at its own size, so this does not
        // go through shoot() and its window-size check.
        QWidget *panel = dashboard.stylePillButton()->parentWidget();
        for (const char *name : {"dashboard_settings_first_style", "dashboard_settings_other_style"}) {
            const QString path = QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
            QTest::qWait(50);
            const QImage image = panel->grab().toImage();
            if (image.isNull() || !image.save(path)) {
                std::fprintf(stderr, "%s: not saved\n", qPrintable(path));
                ++failures;
            } else {
                std::printf("screenshot: %s\n", qPrintable(path));
            }
            // The click after the first picture switches to the other style; the one after the
            // second switches back, so the settings pages later show the style this loop began
            // with.
            dashboard.stylePillButton()->click();
        }
    }
    shootAccountPages(folder, settings);
    // The library pictures get the same checks through this callback. Failures found by shoot()
    // are already in the count, and the returned number is added to them.
    failures += test::shootLibraryScreens([&folder](QWidget &widget, const QString &name) { shoot(widget, folder, name); });
    return failures == 0 ? 0 : 1;
}
