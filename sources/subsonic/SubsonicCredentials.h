#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace larkspin {

// How the application signs in to the Subsonic server: either a user name with
// a salted token derived from the password (the password itself is never
// kept), or an API key. Only make() builds values, so a value is always in
// exactly one of those two shapes.
struct SubsonicCredentials {
    QUrl serverURL;
    QString username;
    QString token;
    QString salt;
    std::optional<QString> apiKey;

    bool operator==(const SubsonicCredentials&) const = default;

    // The one rule every read and write passes through. A trimmed, non-empty
    // API key wins and drops the user name, token and salt; otherwise the
    // trimmed user name, token and salt must all be non-empty; otherwise
    // there are no credentials.
    static std::optional<SubsonicCredentials> make(const QUrl& serverURL, const QString& username,
                                                   const QString& token, const QString& salt,
                                                   const std::optional<QString>& apiKey);
};

} // namespace larkspin
