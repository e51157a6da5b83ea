#pragma once

#include "sources/subsonic/SubsonicCertificatePrompt.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// What the Server page shows and sends, from plain inputs.
namespace larkspin::ServerPagePolicy {

enum class AuthMode { password, apiKey };

// A certificate field from the server, made safe to show on one line:
// line breaks, other control characters and bidirectional controls become
// spaces (so a subject cannot forge a "Fingerprint" line or turn text
// around), and a field of more than `maxFieldLength` characters is cut with
// an ellipsis.
inline constexpr qsizetype maxFieldLength = 256;
QString certificateField(const QString& text);

// An expiry as the "en_AU" medium date and short time, in local time:
// "31 Jan 2027, 4:05 pm".
QString certificateDate(const QDateTime& expiry);

// The certificate row's explanation: the lines joined with a line feed.
QString certificatePromptDetail(const SubsonicCertificatePrompt& prompt);
QString certificatePromptTitle(const SubsonicCertificatePrompt& prompt);
QString trustButtonTitle(const SubsonicCertificatePrompt& prompt);
QString trustedCertificateSubtitle(const QString& host);

// "Add" is offered once both header fields hold more than blanks.
bool canAddHeader(const QString& name, const QString& value);

struct Rows {
    bool serverRows = false;  // everything under the switch
    bool passwordRows = false;
    bool apiKeyRow = false;
    bool certificatePrompt = false;
    bool trustedCertificate = false;
    bool disconnect = false;
};
Rows rows(bool selfHosted, AuthMode mode, bool hasPrompt, bool hasPinnedHost, bool signInStored);

// The values the test-and-save sends: the password exactly as typed (blanks
// can be part of it), the API key trimmed; none for an empty field.
struct SignIn {
    std::optional<QString> password;
    std::optional<QString> apiKey;
};
SignIn signIn(const QString& typedPassword, const QString& typedApiKey);

// The Connection row's value and the status after a test.
enum class Connection { connected, disconnected, error };
QString connectionValue(Connection state);
QString statusAfterTest(Connection state, const QString& errorText);

} // namespace larkspin::ServerPagePolicy
