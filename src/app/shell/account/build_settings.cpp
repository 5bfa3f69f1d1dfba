/*
 * Copies the values fixed at build time into a BuildSettings and checks that the backend address
 * and key are usable. The check reads the key's role through jwtRole and throws on the first
 * problem it finds.
 */
#include "build_settings.h"

#include "shell/account/build_settings_values.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QUrl>

#include <stdexcept>

namespace quendral {

BuildSettings BuildSettings::fromBuild()
{
    BuildSettings s;
    s.supabaseUrl = QStringLiteral(QUENDRAL_BUILD_SUPABASE_URL);
    s.supabaseAnonKey = QStringLiteral(QUENDRAL_BUILD_SUPABASE_ANON_KEY);
    s.confirmRedirectUrl = QStringLiteral(QUENDRAL_BUILD_CONFIRM_REDIRECT_URL);
    s.privacyPolicyUrl = QStringLiteral(QUENDRAL_BUILD_PRIVACY_POLICY_URL);
    s.termsUrl = QStringLiteral(QUENDRAL_BUILD_TERMS_URL);
    s.modelTermsUrl = QStringLiteral(QUENDRAL_BUILD_MODEL_TERMS_URL);
    s.modelPolicyUrl = QStringLiteral(QUENDRAL_BUILD_MODEL_POLICY_URL);
    s.supportEmail = QStringLiteral(QUENDRAL_BUILD_SUPPORT_EMAIL);
    return s;
}

QString jwtRole(const QString &token)
{
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return {};
    // The middle part of a token is its payload, in base64url. Decoding only reads the claim; the
    // signature is not verified.
    const auto decoded = QByteArray::fromBase64Encoding(
        parts[1].toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return {};
    const QJsonDocument payload = QJsonDocument::fromJson(*decoded);
    if (!payload.isObject())
        return {};
    return payload.object().value(QLatin1String("role")).toString();
}

void checkBackendSettings(const BuildSettings &settings)
{
    if (settings.supabaseUrl.isEmpty() || settings.supabaseAnonKey.isEmpty())
        throw std::runtime_error("SUPABASE_URL and SUPABASE_ANON_KEY are not set in this build");
    const QUrl url(settings.supabaseUrl, QUrl::StrictMode);
    const bool loopback = url.host() == QLatin1String("127.0.0.1") || url.host() == QLatin1String("::1");
    const bool secure = url.scheme() == QLatin1String("https")
        || (url.scheme() == QLatin1String("http") && loopback);
    if (!url.isValid() || url.host().isEmpty() || !secure)
        throw std::runtime_error("SUPABASE_URL must be an https address");
    // A malformed key gives an empty role and fails here as well, as does a key with another role,
    // such as service_role.
    if (jwtRole(settings.supabaseAnonKey) != QLatin1String("anon"))
        throw std::runtime_error("SUPABASE_ANON_KEY is not the project's anonymous key");
}

} // namespace quendral
