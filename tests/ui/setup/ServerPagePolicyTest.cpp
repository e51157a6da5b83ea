/*
 * Checks the rules that decide what the server page shows and sends, as plain function calls with
 * no page, store or network. The certificate tests feed a made-up prompt through the text
 * functions and split the result into lines, because the number and order of lines is part of the
 * promise. The remaining tests cover which rows are visible for a given state, how typed secrets
 * and headers are cleaned before use, and which words describe the connection.
 */
#include "ui/setup/ServerPagePolicy.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using namespace ServerPagePolicy;

// Builds a prompt whose fingerprint has the length of a real SHA-256 in hex: 4 digits plus 60
// times "f" makes 64, or 32 bytes. Only the expiry and the changed flag vary between callers.
SubsonicCertificatePrompt prompt(bool isChange, std::optional<QDateTime> expiry)
{
    SubsonicCertificatePrompt p;
    p.host = QStringLiteral("192.168.1.20");
    p.fingerprint = QStringLiteral("0a1b") + QString(60, QLatin1Char('f'));
    p.subject = QStringLiteral("music.local");
    p.issuer = QStringLiteral("Home CA");
    p.expiry = expiry;
    p.isChange = isChange;
    return p;
}

TEST(ServerPagePolicy, TheCertificateDetailListsItsLinesAndPinsTheAustralianDate)
{
    // Given in local time, so the expected 4:05 pm for 16:05 holds in whatever zone the machine
    // runs.
    const QDateTime expiry(QDate(2027, 1, 31), QTime(16, 5), Qt::LocalTime);
    EXPECT_EQ(certificateDate(expiry), QStringLiteral("31 Jan 2027, 4:05 pm"));

    const QStringList lines = certificatePromptDetail(prompt(false, expiry)).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], QStringLiteral("The system could not verify the certificate for 192.168.1.20. Compare it "
                                       "against your server, then decide."));
    EXPECT_EQ(lines[1], QStringLiteral("Subject: music.local"));
    EXPECT_EQ(lines[2], QStringLiteral("Issuer: Home CA"));
    EXPECT_EQ(lines[3], QStringLiteral("Expires: 31 Jan 2027, 4:05 pm"));
    // The 64 lower-case digits become 32 upper-case pairs joined by colons: 0A, 1B, then 30 times
    // FF.
    EXPECT_EQ(lines[4], QStringLiteral("Fingerprint (SHA-256): 0A:1B:") + QStringList(30, QStringLiteral("FF")).join(u':'));

    // Without an expiry, four lines; a changed certificate says so.
    const QStringList changed = certificatePromptDetail(prompt(true, std::nullopt)).split(QLatin1Char('\n'));
    ASSERT_EQ(changed.size(), 4);
    EXPECT_TRUE(changed[0].startsWith(u"The certificate for 192.168.1.20 has changed since you trusted it."));
    EXPECT_EQ(certificatePromptTitle(prompt(true, std::nullopt)), QStringLiteral("Certificate Changed"));
    EXPECT_EQ(trustButtonTitle(prompt(true, std::nullopt)), QStringLiteral("Trust the New Certificate"));
    EXPECT_EQ(certificatePromptTitle(prompt(false, std::nullopt)), QStringLiteral("Certificate Not Verified"));
    EXPECT_EQ(trustButtonTitle(prompt(false, std::nullopt)), QStringLiteral("Trust This Certificate"));
}

TEST(ServerPagePolicy, HostileCertificateFieldsCannotAddLinesTurnTextOrGrowWithoutEnd)
{
    // The same hostile text is used as subject and as issuer, and shown is what must appear for
    // both.
    struct Case {
        const char* name;
        QString subject;
        QString shown;
    };
    // Each control, direction or separator character turns into one space and runs are not merged:
    // "a\r\tb" keeps two spaces, and the closing U+202C leaves a space at the end. Letters outside
    // ASCII pass unchanged.
    const Case cases[] = {
        {"forged line", QStringLiteral("x\nFingerprint (SHA-256): AA:BB"), QStringLiteral("x Fingerprint (SHA-256): AA:BB")},
        {"carriage return and tab", QStringLiteral("a\r\tb"), QStringLiteral("a  b")},
        {"bidirectional override", QStringLiteral("abc\u202Etxt.exe\u202C"), QStringLiteral("abc txt.exe ")},
        {"line and paragraph separators", QStringLiteral("a\u2028b\u2029c"), QStringLiteral("a b c")},
        {"nul", QString(QStringLiteral("a")) + QChar(0) + QStringLiteral("b"), QStringLiteral("a b")},
        {"plain accents stay", QStringLiteral("Café Ünïcode"), QStringLiteral("Café Ünïcode")},
    };
    for (const Case& c : cases) {
        SubsonicCertificatePrompt p = prompt(false, std::nullopt);
        p.subject = c.subject;
        p.issuer = c.subject;
        const QStringList lines = certificatePromptDetail(p).split(QLatin1Char('\n'));
        // Without an expiry there are four lines. A line break surviving in both fields would make
        // six, and a forged fingerprint could then pass for the real one.
        ASSERT_EQ(lines.size(), 4) << c.name;
        EXPECT_EQ(lines[1], QStringLiteral("Subject: ") + c.shown) << c.name;
        EXPECT_EQ(lines[2], QStringLiteral("Issuer: ") + c.shown) << c.name;
    }
    // 10240 characters are cut to maxFieldLength and an ellipsis is added, hence the one extra
    // character.
    const QString huge = certificateField(QString(10 * 1024, QLatin1Char('A')));
    EXPECT_EQ(huge.size(), maxFieldLength + 1);
    EXPECT_TRUE(huge.endsWith(QChar(0x2026)));
    // The boundary: text of exactly the maximum length is neither cut nor given an ellipsis.
    EXPECT_EQ(certificateField(QString(maxFieldLength, QLatin1Char('A'))).size(), maxFieldLength);
}

TEST(ServerPagePolicy, RowsFollowTheSwitchTheModeThePromptAndTheStoredSignIn)
{
    // The flags after the mode are a pending prompt, a trusted certificate and a stored sign-in.
    // All three are set here, yet the switch being off hides every row.
    const Rows off = rows(false, AuthMode::password, true, true, true);
    EXPECT_FALSE(off.serverRows || off.passwordRows || off.apiKeyRow || off.certificatePrompt ||
                 off.trustedCertificate || off.disconnect);

    const Rows password = rows(true, AuthMode::password, false, false, false);
    EXPECT_TRUE(password.serverRows && password.passwordRows);
    EXPECT_FALSE(password.apiKeyRow || password.certificatePrompt || password.trustedCertificate ||
                 password.disconnect);

    // The mode picks between the password rows and the key row, while the trusted certificate and
    // Disconnect follow their own flags in either mode.
    const Rows key = rows(true, AuthMode::apiKey, false, true, true);
    EXPECT_TRUE(key.apiKeyRow && key.trustedCertificate && key.disconnect);
    EXPECT_FALSE(key.passwordRows);

    // A pending prompt replaces the trusted-certificate row.
    const Rows prompted = rows(true, AuthMode::password, true, true, false);
    EXPECT_TRUE(prompted.certificatePrompt);
    EXPECT_FALSE(prompted.trustedCertificate);
}

TEST(ServerPagePolicy, ThePasswordGoesAsTypedTheKeyTrimmedAndBlankHeadersCannotBeAdded)
{
    const SignIn spaced = signIn(QStringLiteral("  pass word "), QStringLiteral("  key\n"));
    EXPECT_EQ(spaced.password, QStringLiteral("  pass word "));
    EXPECT_EQ(spaced.apiKey, QStringLiteral("key"));
    // Nothing typed gives no value at all instead of an empty string. The key counts as empty once
    // trimmed, whereas a password of a single space is still a password, as the last check of this
    // group shows.
    const SignIn empty = signIn(QString(), QStringLiteral(" \t"));
    EXPECT_FALSE(empty.password);
    EXPECT_FALSE(empty.apiKey);
    EXPECT_EQ(signIn(QStringLiteral(" "), QString()).password, QStringLiteral(" "));

    // Both parts need something other than white space, but blanks around a usable name do not
    // stop it.
    EXPECT_FALSE(canAddHeader(QStringLiteral("   "), QStringLiteral("v")));
    EXPECT_FALSE(canAddHeader(QStringLiteral("X-Token"), QStringLiteral(" \n ")));
    EXPECT_TRUE(canAddHeader(QStringLiteral(" X-Token "), QStringLiteral("v")));

    EXPECT_EQ(connectionValue(Connection::disconnected), QStringLiteral("Not connected"));
    EXPECT_EQ(connectionValue(Connection::connected), QStringLiteral("Connected"));
    EXPECT_EQ(connectionValue(Connection::error), QStringLiteral("Error"));
    EXPECT_EQ(statusAfterTest(Connection::connected, {}), QStringLiteral("Connected. Library loaded."));
    EXPECT_EQ(statusAfterTest(Connection::error, QStringLiteral("Invalid server URL.")),
              QStringLiteral("Invalid server URL."));
    // Neither connected nor given an error text, so the general wording is used.
    EXPECT_EQ(statusAfterTest(Connection::disconnected, {}), QStringLiteral("Connection failed."));
}

} // namespace
} // namespace larkspin
