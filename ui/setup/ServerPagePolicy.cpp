/*
 * Decides the form's texts, its visible rows and the secrets to send, as functions of their
 * arguments alone apart from the local time zone used for dates. Text taken from a certificate
 * passes through certificateField() before it is placed in a multi-line explanation, which keeps
 * one field on one line. The page calls these functions on each read and holds the results
 * nowhere.
 */
#include "ui/setup/ServerPagePolicy.h"

#include <QLocale>

namespace larkspin::ServerPagePolicy {

QString certificateField(const QString& text)
{
    QString out;
    // Room for a cut field plus its ellipsis, 257 characters at most, however long the server's
    // text is.
    out.reserve(std::min(text.size(), maxFieldLength + 1));
    for (const QChar c : text) {
        // Checked before appending, so exactly 256 characters pass whole, while a field of 300
        // gives the first 256 and the ellipsis.
        if (out.size() == maxFieldLength) {
            out.append(QChar(0x2026));
            break;
        }
        // Each replaced character becomes one space, so the length is unchanged and words on both
        // sides of a line break stay apart.
        switch (c.category()) {
        case QChar::Other_Control:
        case QChar::Other_Format: // the bidirectional controls among them
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            out.append(QLatin1Char(' '));
            break;
        default:
            out.append(c);
        }
    }
    return out;
}

QString certificateDate(const QDateTime& expiry)
{
    // QLocale has no medium style: the Australian medium date and short time
    // spelt out.
    return QLocale(QLocale::English, QLocale::Australia)
        .toString(expiry.toLocalTime(), QStringLiteral("d MMM yyyy, h:mm ap"));
}

QString certificatePromptDetail(const SubsonicCertificatePrompt& prompt)
{
    // The host is filtered like the subject and issuer, since it lands in the same joined text.
    const QString host = certificateField(prompt.host);
    QStringList lines;
    if (prompt.isChange) {
        lines << QStringLiteral("The certificate for ") + host +
                     QStringLiteral(" has changed since you trusted it. This happens on renewal, and it is also what "
                                    "interception looks like. Check the server before trusting it again.");
    } else {
        lines << QStringLiteral("The system could not verify the certificate for ") + host +
                     QStringLiteral(". Compare it against your server, then decide.");
    }
    lines << QStringLiteral("Subject: ") + certificateField(prompt.subject);
    lines << QStringLiteral("Issuer: ") + certificateField(prompt.issuer);
    // A certificate without a readable expiry simply gets no such line.
    if (prompt.expiry) {
        lines << QStringLiteral("Expires: ") + certificateDate(*prompt.expiry);
    }
    lines << QStringLiteral("Fingerprint (SHA-256): ") + certificateField(prompt.displayFingerprint());
    return lines.join(QLatin1Char('\n'));
}

QString certificatePromptTitle(const SubsonicCertificatePrompt& prompt)
{
    return prompt.isChange ? QStringLiteral("Certificate Changed") : QStringLiteral("Certificate Not Verified");
}

QString trustButtonTitle(const SubsonicCertificatePrompt& prompt)
{
    return prompt.isChange ? QStringLiteral("Trust the New Certificate") : QStringLiteral("Trust This Certificate");
}

// Expects a host already passed through certificateField(); it is inserted here as it stands.
QString trustedCertificateSubtitle(const QString& host)
{
    return QStringLiteral("You trusted one certificate for ") + host +
           QStringLiteral(". Any other certificate from that host is refused.");
}

bool canAddHeader(const QString& name, const QString& value)
{
    return !name.trimmed().isEmpty() && !value.trimmed().isEmpty();
}

// With the switch off all rows stay hidden, even for a stored sign-in or a waiting prompt.
Rows rows(bool selfHosted, AuthMode mode, bool hasPrompt, bool hasPinnedHost, bool signInStored)
{
    Rows r;
    if (!selfHosted) {
        return r;
    }
    r.serverRows = true;
    r.passwordRows = mode == AuthMode::password;
    r.apiKeyRow = mode == AuthMode::apiKey;
    r.certificatePrompt = hasPrompt;
    // An open prompt outranks the pin. When a trusted certificate changes, both inputs are true
    // and only the prompt shows, until it is answered.
    r.trustedCertificate = !hasPrompt && hasPinnedHost;
    r.disconnect = signInStored;
    return r;
}

// A password of two blanks is sent as two blanks, while a key of two blanks counts as empty. A key
// pasted with a trailing line feed loses it.
SignIn signIn(const QString& typedPassword, const QString& typedApiKey)
{
    SignIn s;
    if (!typedPassword.isEmpty()) {
        s.password = typedPassword;
    }
    const QString key = typedApiKey.trimmed();
    if (!key.isEmpty()) {
        s.apiKey = key;
    }
    return s;
}

QString connectionValue(Connection state)
{
    switch (state) {
    case Connection::connected:
        return QStringLiteral("Connected");
    case Connection::error:
        return QStringLiteral("Error");
    case Connection::disconnected:
        break;
    }
    return QStringLiteral("Not connected");
}

QString statusAfterTest(Connection state, const QString& errorText)
{
    // There is no default, so the compiler can warn when a new state is not handled; disconnected
    // leaves the switch for the general failure text.
    switch (state) {
    case Connection::connected:
        return QStringLiteral("Connected. Library loaded.");
    case Connection::error:
        return errorText;
    case Connection::disconnected:
        break;
    }
    return QStringLiteral("Connection failed.");
}

} // namespace larkspin::ServerPagePolicy
