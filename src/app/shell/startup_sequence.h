#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>

namespace quendral {

// The module's start-up, step by step; each step is a seam so tests can record and fail them.
struct StartupSteps {
    std::function<void()> installErrorHooks;
    std::function<QString()> tempFolder;         // the private temporary folder; throws when none
    std::function<void(const QString &)> sweep;  // leftovers of earlier runs
    std::function<void()> initRuntime;           // the model runtime
    std::function<QCoro::Task<>()> initSettings; // the redaction settings
    std::function<QCoro::Task<>()> recordFirstLaunch;
    std::function<QCoro::Task<>()> initBackend;  // client initialised and guard marked ready
    std::function<void()> afterBackend;          // the guard as backend provider, account deletion
    std::function<QCoro::Task<>()> initLibrary;
    std::function<QCoro::Task<bool>()> readOnboarding;
    std::function<void(bool showOnboarding)> startRoot;

    // The application's services; startRoot is the caller's.
    static StartupSteps real();
};

// Runs start-up on the arguments after the program path. The library, settings, runtime and
// onboarding-flag steps are reported when they fail and start-up goes on with defaults, so a
// first screen always appears. Never throws.
QCoro::Task<> runStartup(QStringList arguments, StartupSteps steps);

} // namespace quendral
