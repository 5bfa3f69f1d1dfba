/*
 * Hands out the backend client through one process-wide state: a ready flag and an optional obtain
 * step. markReady() has to come before client() can return anything. A failed attempt clears the
 * flag, so later calls stop at the first check until markReady() is called again.
 */
#include "supabase_guard.h"

#include "shell/account/backend_client.h"
#include "services/backend_functions.h"
#include "services/log_categories.h"

#include <stdexcept>

namespace quendral {

namespace {

struct GuardState {
    bool ready = false;
    SupabaseGuard::Obtain obtain;
};

GuardState &state()
{
    static GuardState s;
    return s;
}

std::shared_ptr<BackendClient> obtainClient()
{
    const GuardState &s = state();
    if (s.obtain)
        return s.obtain();
    return BackendClient::instance();
}

} // namespace

bool SupabaseGuard::backendReady() { return state().ready; }

void SupabaseGuard::markReady() { state().ready = true; }

std::shared_ptr<BackendClient> SupabaseGuard::client()
{
    if (!state().ready) {
        qCDebug(lcAccount).noquote() << "SupabaseGuard: Supabase not initialized — call blocked.";
        return nullptr;
    }
    QString failure;
    try {
        // A null client counts as a failure just like an exception, so both reach the lines that
        // log and clear the flag.
        if (auto c = obtainClient())
            return c;
        failure = QStringLiteral("no client");
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    qCDebug(lcAccount).noquote() << "SupabaseGuard: Supabase.instance threw — " + failure;
    state().ready = false;
    return nullptr;
}

std::shared_ptr<BackendClient> SupabaseGuard::requireClient()
{
    if (auto c = client())
        return c;
    throw std::logic_error("The backend is not available: it was not set up at start-up. Check the build-time "
                           "settings SUPABASE_URL and SUPABASE_ANON_KEY.");
}

// An empty function brings back BackendClient::instance().
void SupabaseGuard::setObtain(Obtain obtain) { state().obtain = std::move(obtain); }

void SupabaseGuard::installAsBackendProvider()
{
    // The guard is asked when the lambda runs, not when it is installed, so this may come before
    // markReady().
    setBackendProvider([]() -> std::shared_ptr<BackendFunctions> { return SupabaseGuard::client(); });
}

void SupabaseGuard::reset() { state() = GuardState{}; }

} // namespace quendral
