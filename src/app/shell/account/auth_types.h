#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>
#include <stdexcept>

namespace quendral {

// A signed-in user's tokens and record, as the backend's auth service hands them out.
struct Session {
    QString accessToken;
    QString refreshToken;
    qint64 expiresAt = 0; // seconds since the epoch
    QJsonObject user;

    // The user's e-mail address: the record's, else the one in its metadata, else empty.
    QString email() const;

    // Reads a session reply; `nowSecs` serves replies that give only a lifetime. Throws
    // std::runtime_error when a field the client needs is missing.
    static Session fromJson(const QJsonObject &json, qint64 nowSecs);
    QJsonObject toJson() const;
};

enum class AuthEventKind {
    InitialSession,
    SignedIn,
    TokenRefreshed,
    SignedOut,
    PasswordRecovery,
    UserUpdated,
};

// The name a log line gives the kind ("initialSession", "signedIn", ...).
QString authEventKindName(AuthEventKind kind);

struct AuthEvent {
    AuthEventKind kind = AuthEventKind::InitialSession;
    std::optional<Session> session;
};

// The backend refused a request: its message, the HTTP status and its error code as texts
// (either may be empty). Every other failure (no connection, time limit, malformed reply) is a
// plain std::runtime_error.
class AuthFailure : public std::runtime_error {
public:
    AuthFailure(QString message, QString status, QString code)
        : std::runtime_error(message.toStdString()), m_message(std::move(message)), m_status(std::move(status)),
          m_code(std::move(code))
    {
    }
    const QString &message() const { return m_message; }
    const QString &status() const { return m_status; }
    const QString &code() const { return m_code; }

private:
    QString m_message;
    QString m_status;
    QString m_code;
};

// What a sign-up gives: a session when the backend confirms at once, else only the user, who
// must confirm by e-mail first.
struct SignUpResult {
    std::optional<Session> session;
    QJsonObject user;
};

} // namespace quendral
