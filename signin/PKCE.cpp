/*
 * Turns secure random bytes and a SHA-256 digest into the text values of an OAuth sign-in.
 * Verifier and state share one template that differs only in byte count and log word, and the
 * challenge is derived from a verifier already made.
 */
#include "signin/PKCE.h"

#include "logging/LogService.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <array>

namespace larkspin::PKCE {

namespace {

// The URL alphabet without '=' lets a value stand in a query string unescaped.
constexpr auto base64url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

template <std::size_t N>
Result<QString> randomBase64Url(const SecureRandom::Source& random, const char* what)
{
    std::array<std::byte, N> bytes{};
    // An empty source counts as a failed one, so a buffer still holding zeros is not encoded.
    if (!random || !random(bytes)) {
        LogService::shared().log(QStringLiteral("pkce %1 failed reason=random_unavailable").arg(QLatin1String(what)),
                                 QStringLiteral("oauth"));
        return fail(QStringLiteral("random_unavailable"),
                    QStringLiteral("This system could not provide secure random numbers, so sign-in cannot start."));
    }
    const QByteArray raw(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    return QString::fromLatin1(raw.toBase64(base64url));
}

} // namespace

Result<QString> makeVerifier(const SecureRandom::Source& random)
{
    return randomBase64Url<32>(random, "verifier");
}

Result<QString> randomState(const SecureRandom::Source& random)
{
    return randomBase64Url<16>(random, "state");
}

QString challengeS256(const QString& verifier)
{
    const QByteArray digest = QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toBase64(base64url));
}

} // namespace larkspin::PKCE
