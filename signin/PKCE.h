#pragma once

#include "core/SecureRandom.h"
#include "core/async/Result.h"

#include <QString>

// The proof key for a public client's authorisation-code sign-in: a fresh
// random verifier per attempt, and the "S256" challenge sent in its place.
namespace larkspin::PKCE {

// A new code verifier: 32 secure random bytes in unpadded base64url, which is
// always 43 characters. Fails with "random_unavailable" when the secure
// generator fails: a guessable verifier would defeat the proof, so the
// sign-in must not start.
Result<QString> makeVerifier(const SecureRandom::Source& random = SecureRandom::fill);

// The "S256" challenge: unpadded base64url of SHA-256 over the verifier's
// UTF-8 bytes (43 characters).
QString challengeS256(const QString& verifier);

// A new sign-in state value: 16 secure random bytes in unpadded base64url,
// always 22 characters. The state is what ties a redirect to the attempt that
// asked for it, so it comes only from the secure generator: when that fails
// this fails with "random_unavailable" and the sign-in must not start.
Result<QString> randomState(const SecureRandom::Source& random = SecureRandom::fill);

} // namespace larkspin::PKCE
