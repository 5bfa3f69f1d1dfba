/*
 * Runs the launch steps in a fixed order and hands over to startRoot at the end. real() binds the
 * steps to the application's services, and runStartup() calls them one after another. The steps
 * that may fail have their own try blocks, so a failure is reported, logged or passed over and the
 * next step still runs. The onboarding flag, read last, decides what startRoot is given.
 */
#include "startup_sequence.h"

#include "guarded_zone.h"
#include "launch_file.h"
#include "leftover_sweep.h"
#include "onboarding_store.h"
#include "review_service.h"

#include "services/ai/ai_service.h"
#include "services/library/library_service.h"
#include "services/log_categories.h"
#include "services/pending_file_path.h"
#include "services/settings/redaction_settings.h"
#include "base/temp_folder.h"
#include "shell/account/account_deletion_service.h"
#include "shell/account/backend_client.h"
#include "shell/account/supabase_guard.h"

namespace quendral {

namespace {

// Has to be called inside a catch block, where std::current_exception() still holds the failure.
void reportCurrent()
{
    _reportFatalError(describeException(std::current_exception()));
}

} // namespace

StartupSteps StartupSteps::real()
{
    // Calling an empty std::function throws, so the caller has to set startRoot before passing the
    // result to runStartup().
    StartupSteps steps;
    steps.installErrorHooks = &quendral::installErrorHooks;
    steps.tempFolder = [] { return TempFolder::instance().path(); };
    steps.sweep = [](const QString &folder) {
        // Another library's running window may use the same folders: its files stay.
        sweepLeftovers(claimTempFolder(folder) ? folder : QString());
        // Pages that did not fit the runtime folder went to the disk folder.
        try {
            if (const QString disk = TempFolder::instance().diskPath(); !disk.isEmpty() && claimTempFolder(disk))
                sweepLeftovers(disk, {});
        } catch (const TempFolderError &) {
        }
    };
    steps.initRuntime = [] { globalAiService().initRuntime(); };
    steps.initSettings = [] { return RedactionSettings::instance().init(); };
    steps.recordFirstLaunch = [] { return ReviewService::instance().recordFirstLaunchIfNeeded(); };
    steps.initBackend = []() -> QCoro::Task<> {
        BackendClient::Options options = BackendClient::Options::fromBuild();
        co_await BackendClient::initializeInstance(std::move(options));
        // Reached only when initialisation returned; if it throws, the guard is not marked here.
        SupabaseGuard::markReady();
    };
    steps.afterBackend = [] {
        SupabaseGuard::installAsBackendProvider();
        AccountDeletionService::instance().setClearLibrary(
            [] { return LibraryService::instance().deleteAllDocuments(); });
    };
    steps.initLibrary = [] { return LibraryService::instance().init(); };
    steps.readOnboarding = [] { return hasCompletedOnboarding(); };
    return steps;
}

QCoro::Task<> runStartup(QStringList arguments, StartupSteps steps)
{
    if (const auto file = launchFileFromArguments(arguments)) {
        qCDebug(lcShell).noquote() << "[main] Launch file from args: " + *file;
        // Stored before the first suspension, so the path is already there when the root view is
        // started.
        pendingFilePath().setValue(*file);
    }

    try {
        steps.sweep(steps.tempFolder());
    } catch (...) {
        // No private temporary folder: nothing of an earlier run can be in it either.
    }

    steps.installErrorHooks();

    try {
        steps.initRuntime();
    } catch (...) {
        reportCurrent();
    }
    try {
        co_await steps.initSettings();
    } catch (...) {
        reportCurrent();
    }

    // Not awaited here, so the steps below do not depend on the record being written.
    startGuarded(steps.recordFirstLaunch());

    try {
        co_await steps.initBackend();
        qCDebug(lcShell).noquote() << "Supabase initialized.";
    } catch (...) {
        // Logged rather than reported as an error: start-up goes on without the backend.
        qCDebug(lcShell).noquote() << "Supabase init failed: " + describeException(std::current_exception());
    }
    try {
        // Runs after a failed backend step too, since that failure went no further than the log.
        steps.afterBackend();
    } catch (...) {
        reportCurrent();
    }

    try {
        co_await steps.initLibrary();
    } catch (...) {
        reportCurrent();
    }

    // Stays false when the flag cannot be read, so a failure here leads to onboarding being shown.
    bool completed = false;
    try {
        completed = co_await steps.readOnboarding();
    } catch (...) {
        reportCurrent();
    }

    steps.startRoot(!completed);
}

} // namespace quendral
