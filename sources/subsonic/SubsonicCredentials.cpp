/*
 * Builds credentials in one of two shapes, API key or user name with salted token, and refuses
 * input that completes neither.
 */
#include "sources/subsonic/SubsonicCredentials.h"

namespace larkspin {

std::optional<SubsonicCredentials> SubsonicCredentials::make(const QUrl& serverURL, const QString& username,
                                                             const QString& token, const QString& salt,
                                                             const std::optional<QString>& apiKey)
{
    if (apiKey) {
        QString key = apiKey->trimmed();
        // A blank key does not fail here: it falls through to the token rule, so apiKey "  " with
        // a full token still yields credentials.
        if (!key.isEmpty()) {
            return SubsonicCredentials{serverURL, QString(), QString(), QString(), std::move(key)};
        }
    }
    QString user = username.trimmed();
    QString tokenText = token.trimmed();
    QString saltText = salt.trimmed();
    if (user.isEmpty() || tokenText.isEmpty() || saltText.isEmpty()) {
        return std::nullopt;
    }
    return SubsonicCredentials{serverURL, std::move(user), std::move(tokenText), std::move(saltText), std::nullopt};
}

} // namespace larkspin
