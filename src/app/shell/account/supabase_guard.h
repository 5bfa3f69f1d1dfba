#pragma once

#include <functional>
#include <memory>

namespace quendral {

class BackendClient;

// The only way into the backend client: nothing until start-up has marked the backend ready,
// so a missing or failed backend shows up as "no client" and never as an error deep inside a
// screen. UI thread only.
class SupabaseGuard {
public:
    SupabaseGuard() = delete;

    static bool backendReady();
    static void markReady();

    // The client, or nullptr (with a debug line). Never throws; a client that cannot be taken
    // leaves the guard not ready for the rest of the run.
    static std::shared_ptr<BackendClient> client();

    // The client, or a std::logic_error naming the two build-time settings.
    static std::shared_ptr<BackendClient> requireClient();

    // How the client is taken; by default the process's BackendClient::instance.
    using Obtain = std::function<std::shared_ptr<BackendClient>()>;
    static void setObtain(Obtain obtain);

    // Makes the services' backend provider (backendFunctions()) go through this guard.
    static void installAsBackendProvider();

    // Back to the state at start, default obtain step included (tests).
    static void reset();
};

} // namespace quendral
