#pragma once

#include <QString>

namespace larkspin {

// One extra request header for a gateway in front of the server. Its identity
// is the lower-cased name; the name's case is kept when sending. The value is
// a secret: it lives in the Keychain only and is never shown or published.
struct SubsonicCustomHeader {
    QString name;
    QString value;

    QString id() const { return name.toLower(); }
    bool operator==(const SubsonicCustomHeader&) const = default;
};

} // namespace larkspin
