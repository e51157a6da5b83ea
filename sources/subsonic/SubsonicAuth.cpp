/*
 * Makes the random salt and the MD5 token that stand in for the password in a request's query.
 */
#include "sources/subsonic/SubsonicAuth.h"

#include <QCryptographicHash>

#include <vector>

namespace larkspin::SubsonicAuth {

std::optional<QString> makeSalt(int length, const SecureRandom::Source& random)
{
    static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // A length of 0 or less is raised to 1, so the salt is never empty.
    const int count = length < 1 ? 1 : length;
    std::vector<std::byte> bytes(static_cast<size_t>(count));
    if (!random || !random(bytes)) {
        return std::nullopt;
    }
    QString salt;
    salt.reserve(count);
    for (std::byte b : bytes) {
        // Byte 75 gives 75 % 62 = 13, the letter "n"; the index stops at 61, short of the
        // terminating zero.
        salt.append(QLatin1Char(alphabet[std::to_integer<unsigned>(b) % 62]));
    }
    return salt;
}

QString token(const QString& password, const QString& salt)
{
    return QString::fromLatin1(
        QCryptographicHash::hash((password + salt).toUtf8(), QCryptographicHash::Md5).toHex());
}

} // namespace larkspin::SubsonicAuth
