/*
 * Converts a session between the backend's JSON and the Session type, and gives auth events their
 * text names. toJson() writes the same keys that fromJson() reads, so a saved session can be
 * loaded again.
 */
#include "auth_types.h"

#include <QJsonValue>

namespace quendral {

namespace {
// A missing key or a value that is not a string gives an empty string.
QString text(const QJsonObject &json, const char *key) { return json.value(QLatin1String(key)).toString(); }
} // namespace

QString Session::email() const
{
    const QString own = text(user, "email");
    if (!own.isEmpty())
        return own;
    // Missing objects along the way read as empty, so a user without an address gives an empty
    // string.
    return user.value(QLatin1String("user_metadata")).toObject().value(QLatin1String("email")).toString();
}

Session Session::fromJson(const QJsonObject &json, qint64 nowSecs)
{
    Session s;
    s.accessToken = text(json, "access_token");
    s.refreshToken = text(json, "refresh_token");
    s.user = json.value(QLatin1String("user")).toObject();
    const QJsonValue expiresAt = json.value(QLatin1String("expires_at"));
    const QJsonValue expiresIn = json.value(QLatin1String("expires_in"));
    // The absolute time wins over the lifetime. With only expires_in 3600 and nowSecs 1000, the
    // session expires at 4600.
    if (expiresAt.isDouble())
        s.expiresAt = static_cast<qint64>(expiresAt.toDouble());
    else if (expiresIn.isDouble())
        s.expiresAt = nowSecs + static_cast<qint64>(expiresIn.toDouble());
    // A partly filled session never leaves this function; an empty user object counts as missing.
    if (s.accessToken.isEmpty() || s.refreshToken.isEmpty() || s.user.isEmpty()
        || !(expiresAt.isDouble() || expiresIn.isDouble()))
        throw std::runtime_error("The backend's session reply is missing its tokens, lifetime or user");
    return s;
}

QJsonObject Session::toJson() const
{
    // Only the absolute expiry is saved, since a lifetime would be counted afresh from each
    // loading.
    return QJsonObject{
        {QLatin1String("access_token"), accessToken},
        {QLatin1String("refresh_token"), refreshToken},
        {QLatin1String("expires_at"), double(expiresAt)},
        {QLatin1String("user"), user},
    };
}

QString authEventKindName(AuthEventKind kind)
{
    switch (kind) {
    case AuthEventKind::InitialSession:
        return QStringLiteral("initialSession");
    case AuthEventKind::SignedIn:
        return QStringLiteral("signedIn");
    case AuthEventKind::TokenRefreshed:
        return QStringLiteral("tokenRefreshed");
    case AuthEventKind::SignedOut:
        return QStringLiteral("signedOut");
    case AuthEventKind::PasswordRecovery:
        return QStringLiteral("passwordRecovery");
    case AuthEventKind::UserUpdated:
        return QStringLiteral("userUpdated");
    }
    // Reached only by a value outside the named kinds.
    return {};
}

} // namespace quendral
