#pragma once

#include "core/SecureRandom.h"

#include <QString>

#include <optional>

// The salt and token of the Subsonic token sign-in.
namespace larkspin::SubsonicAuth {

// `length` characters (at least 1) from the 62 letters and digits, one
// secure random byte per character taken modulo 62. None when the generator
// fails: there is no weaker fallback.
std::optional<QString> makeSalt(int length, const SecureRandom::Source& random = SecureRandom::fill);

// MD5 of the UTF-8 password immediately followed by the salt, as 32
// lower-case hexadecimal digits. The password is used exactly as given.
QString token(const QString& password, const QString& salt);

} // namespace larkspin::SubsonicAuth
