/*
 * Makes the two values of a proof-key exchange, a random verifier and the challenge hashed from
 * it, both as URL-safe text.
 */
#include "pkce.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QRandomGenerator>

#include <array>

namespace quendral {

QString generateCodeVerifier()
{
    // Eight 32-bit words give 32 bytes; base64 makes 44 characters of them, one being padding, so
    // 43 remain.
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char *>(words.data()), sizeof(words));
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString codeChallengeFor(const QString &verifier)
{
    // The hash covers the verifier's text, not the 32 bytes behind it.
    const QByteArray digest = QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace quendral
