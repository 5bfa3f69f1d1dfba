#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace quendral {

// What the root and the dashboard need of the backend: whether there is one, whether someone
// is signed in, and the stream of sign-in events.
class AuthSource {
public:
    enum class EventKind { initialSession, signedIn, tokenRefreshed, signedOut, passwordRecovery, userUpdated };
    struct Event {
        EventKind kind = EventKind::initialSession;
        bool hasSession = false;
        QString kindName;
    };
    using Listener = std::function<void(const Event &)>;

    virtual ~AuthSource() = default;
    virtual bool available() const = 0;
    virtual bool hasSession() const = 0;
    // Hands the listener every event on the context's thread, the latest one first, always by
    // a queued call; ends when the context goes. Nothing happens without a backend.
    virtual void listen(QObject *context, Listener listener) = 0;

    // The backend client behind SupabaseGuard.
    static AuthSource &guarded();
};

} // namespace quendral
