/*
 * Answers sign-in questions from whatever client SupabaseGuard holds at that moment and passes
 * that client's events on in the shell's own terms. Nothing is cached here, so without a client
 * the answers are false and listening does nothing.
 */
#include "auth_source.h"

#include "shell/account/backend_client.h"
#include "shell/account/supabase_guard.h"

namespace quendral {

namespace {

AuthSource::EventKind kindOf(AuthEventKind kind)
{
    switch (kind) {
    case AuthEventKind::InitialSession:
        return AuthSource::EventKind::initialSession;
    case AuthEventKind::SignedIn:
        return AuthSource::EventKind::signedIn;
    case AuthEventKind::TokenRefreshed:
        return AuthSource::EventKind::tokenRefreshed;
    case AuthEventKind::SignedOut:
        return AuthSource::EventKind::signedOut;
    case AuthEventKind::PasswordRecovery:
        return AuthSource::EventKind::passwordRecovery;
    case AuthEventKind::UserUpdated:
        return AuthSource::EventKind::userUpdated;
    }
    // Reached only by a value outside the enumerators above; it then counts as an initial session.
    return AuthSource::EventKind::initialSession;
}

class GuardedAuthSource final : public AuthSource {
public:
    bool available() const override { return SupabaseGuard::client() != nullptr; }
    bool hasSession() const override
    {
        const auto client = SupabaseGuard::client();
        return client && client->currentSession().has_value();
    }
    void listen(QObject *context, Listener listener) override
    {
        const auto client = SupabaseGuard::client();
        if (!client)
            return;
        client->onAuthStateChange(context, [listener = std::move(listener)](const AuthEvent &event) {
            // The listener learns whether a session exists, not the session itself; the name comes
            // from the backend's kind, before the mapping.
            listener(Event{kindOf(event.kind), event.session.has_value(), authEventKindName(event.kind)});
        });
    }
};

} // namespace

AuthSource &AuthSource::guarded()
{
    static GuardedAuthSource source;
    return source;
}

} // namespace quendral
