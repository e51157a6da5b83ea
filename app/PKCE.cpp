/*
 * Makes the random verifier and its SHA-256 challenge for an OAuth sign-in, both as unpadded
 * base64url text that needs no escaping in a URL.
 */
#include "app/PKCE.h"

#include "logging/LogService.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <array>

namespace larkspin::PKCE {

namespace {

constexpr auto base64url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

} // namespace

Result<QString> makeVerifier(const SecureRandom::Source& random)
{
    std::array<std::byte, 32> bytes{};
    // A missing source fails like a refusing one, so the zeroed buffer never becomes a verifier.
    if (!random || !random(bytes)) {
        LogService::shared().log(QStringLiteral("pkce verifier failed reason=random_unavailable"),
                                 QStringLiteral("oauth"));
        return fail(QStringLiteral("random_unavailable"),
                    QStringLiteral("This system could not provide secure random numbers, so sign-in cannot start."));
    }
    const QByteArray raw(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    // 32 bytes encode to 44 characters, 43 without the trailing "=".
    return QString::fromLatin1(raw.toBase64(base64url));
}

QString challengeS256(const QString& verifier)
{
    // Hashes the verifier's text, not its raw bytes.
    const QByteArray digest = QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toBase64(base64url));
}

} // namespace larkspin::PKCE
