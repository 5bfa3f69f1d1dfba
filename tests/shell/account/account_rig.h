/*
 * Sets up account tests without a real network service or real waiting. AccountRig holds the fakes
 * and turns them into client options, guardedClient builds and initializes a client from them and
 * publishes it through SupabaseGuard, and EventLog records what that client announces.
 */
#pragma once

#include "await.h"
#include "fake_backend.h"
#include "fake_delay.h"
#include "shell/account/backend_client.h"
#include "shell/account/supabase_guard.h"

#include <QObject>
#include <QTest>

#include <memory>
#include <vector>

namespace quendral::test {

// A fake backend, virtual time and a client wired to them.
struct AccountRig {
    // The clock stands before the server because the server keeps a reference to it: members are
    // built in this order and destroyed in reverse.
    FakeClock clock;
    FakeDelay delay;
    std::unique_ptr<FakeBackend> server = std::make_unique<FakeBackend>(clock);
    std::shared_ptr<SessionStore> store = std::make_shared<MemorySessionStore>();

    BackendClient::Options options() const
    {
        BackendClient::Options o;
        o.settings.supabaseUrl = server->url();
        o.settings.supabaseAnonKey = anonKey();
        o.settings.confirmRedirectUrl = QStringLiteral("https://quendral.example/confirmed?from=app");
        o.store = store;
        // The method is const but the options take mutable pointers. They point into the rig, so
        // it must outlive the clients built from them.
        o.delay = const_cast<FakeDelay *>(&delay);
        o.clock = const_cast<FakeClock *>(&clock);
        return o;
    }
    static QString anonKey() { return tokenWithRole(QStringLiteral("anon")); }
};

// A client behind a ready guard, as the pages find it.
inline std::shared_ptr<BackendClient> guardedClient(AccountRig &rig)
{
    auto client = std::make_shared<BackendClient>(rig.options());
    // Initialization is finished before the guard is marked ready, so no page gets a client that
    // is still starting.
    test::await(client->initialize());
    // The lambda holds its own shared pointer, so the same client is handed out each time.
    SupabaseGuard::setObtain([client] { return client; });
    SupabaseGuard::markReady();
    return client;
}

// The result fits the server's refusals and functions tables.
inline FakeBackend::Answer refusal(int status, const char *body) { return {status, "application/json", body}; }

// Collects the events a listener hears.
class EventLog : public QObject {
public:
    std::vector<AuthEvent> events;
    void listen(BackendClient &client)
    {
        client.onAuthStateChange(this, [this](const AuthEvent &e) { events.push_back(e); });
    }
    // Dropping the payloads lets a test compare just the order of events.
    std::vector<AuthEventKind> kinds() const
    {
        std::vector<AuthEventKind> out;
        for (const AuthEvent &e : events)
            out.push_back(e.kind);
        return out;
    }
};

} // namespace quendral::test
