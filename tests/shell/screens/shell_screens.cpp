// Saves pictures of the splash, the onboarding and the dashboard as PNG files in the given
// folder and checks that each has the window's size and is not blank. Runs under Xvfb.
#include "../shell_fakes.h"
#include "library_shots.h"

#include "shell/guarded_zone.h"
#include "shell/main_dashboard.h"
#include "shell/onboarding_screen.h"
#include "shell/onboarding_state.h"
#include "shell/onboarding_store.h"
#include "shell/splash_screen.h"

#include "services/settings/redaction_settings.h"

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
int failures = 0;

void shoot(QWidget &widget, const QString &folder, const QString &name)
{
    widget.resize(kSize);
    widget.show();
    if (!QTest::qWaitForWindowExposed(&widget)) {
        std::fprintf(stderr, "%s: window not exposed\n", qPrintable(name));
        ++failures;
        return;
    }
    QTest::qWait(50);
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    const QImage image = widget.grab().toImage();
    if (!image.save(path)) {
        std::fprintf(stderr, "%s: not saved\n", qPrintable(path));
        ++failures;
        return;
    }
    const QImage back(path);
    QSet<QRgb> colours;
    for (int y = 0; y < back.height() && colours.size() < 2; y += 7)
        for (int x = 0; x < back.width() && colours.size() < 2; x += 7)
            colours.insert(back.pixel(x, y));
    if (back.size() != widget.size() * widget.devicePixelRatio() || colours.size() < 2) {
        std::fprintf(stderr, "%s: wrong size or blank\n", qPrintable(path));
        ++failures;
        return;
    }
    std::printf("screenshot: %s\n", qPrintable(path));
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

    for (const auto &[t, name] : {std::pair{0.25, "splash_typing"}, std::pair{0.57, "splash_sweep"},
                                  std::pair{1.0, "splash_redacted"}}) {
        QuendralSplashScreen splash([] {});
        splash.resize(kSize);
        splash.show();
        if (!QTest::qWaitForWindowExposed(&splash)
            || !QTest::qWaitFor([&splash] { return splash.animation()->state() == QAbstractAnimation::Running; }, 2000)) {
            std::fprintf(stderr, "%s: the splash did not start\n", name);
            ++failures;
            continue;
        }
        splash.animation()->pause();
        splash.animation()->setCurrentTime(int(t * QuendralSplashScreen::kDurationMs));
        shoot(splash, folder, QString::fromLatin1(name));
    }

    QTemporaryDir prefs;
    const QString prefsFile = prefs.filePath("p.ini");
    OnboardingStore store([prefsFile] { return std::make_unique<QSettings>(prefsFile, QSettings::IniFormat); });
    {
        OnboardingScreen onboarding([] {}, &store);
        shoot(onboarding, folder, QStringLiteral("onboarding_slide1"));
        onboarding.state().setCurrentSlide(3);
        QTest::qWait(400);
        shoot(onboarding, folder, QStringLiteral("onboarding_slide4"));
    }

    RedactionSettings settings(std::make_unique<QSettings>(prefsFile, QSettings::IniFormat));
    struct HeaderState {
        const char *name;
        EngineStatus status;
        bool ready;
        double progress;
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
            dashboard.stylePillButton()->click();
        }
    }
    failures += test::shootLibraryScreens([&folder](QWidget &widget, const QString &name) { shoot(widget, folder, name); });
    return failures == 0 ? 0 : 1;
}
