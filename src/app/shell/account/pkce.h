#pragma once

#include <QString>

namespace quendral {

// A fresh proof-key verifier: 43 characters of unpadded base64url from 32 random bytes.
QString generateCodeVerifier();

// The S256 challenge of a verifier: unpadded base64url of its SHA-256.
QString codeChallengeFor(const QString &verifier);

} // namespace quendral
