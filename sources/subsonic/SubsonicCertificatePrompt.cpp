/*
 * Turns a certificate into the plain values a trust question shows. describe fills the whole
 * record and takes its fingerprint from fingerprintOf; displayFingerprint only reformats the
 * stored digits, which stay lower-case for comparing.
 */
#include "sources/subsonic/SubsonicCertificatePrompt.h"

#include <QCryptographicHash>
#include <QSslCertificate>
#include <QStringList>

namespace larkspin {

QString SubsonicCertificatePrompt::displayFingerprint() const
{
    QStringList groups;
    // Cuts the digits into pairs, so "0a1b2c" becomes "0A:1B:2C"; an empty fingerprint gives an
    // empty text.
    for (qsizetype i = 0; i < fingerprint.size(); i += 2) {
        groups.append(fingerprint.mid(i, 2));
    }
    return groups.join(u':').toUpper();
}

// A null certificate gives an empty string instead of a digest.
QString SubsonicCertificatePrompt::fingerprintOf(const QSslCertificate& certificate)
{
    if (certificate.isNull()) {
        return {};
    }
    return QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex());
}

SubsonicCertificatePrompt SubsonicCertificatePrompt::describe(const QSslCertificate& certificate, const QString& host,
                                                              bool isChange)
{
    // A certificate may hold several values for one name field; the first that is not empty is
    // used.
    auto first = [](const QStringList& values) -> QString {
        for (const QString& value : values) {
            if (!value.isEmpty()) {
                return value;
            }
        }
        return {};
    };
    SubsonicCertificatePrompt prompt;
    prompt.host = host;
    prompt.fingerprint = fingerprintOf(certificate);
    QString subject = first(certificate.subjectInfo(QSslCertificate::CommonName));
    if (subject.isEmpty()) {
        subject = first(certificate.subjectInfo(QSslCertificate::Organization));
    }
    prompt.subject = subject.isEmpty() ? QStringLiteral("Unknown") : subject;
    QString issuer = first(certificate.issuerInfo(QSslCertificate::CommonName));
    if (issuer.isEmpty()) {
        issuer = first(certificate.issuerInfo(QSslCertificate::Organization));
    }
    prompt.issuer = issuer.isEmpty() ? QStringLiteral("Unknown") : issuer;
    const QDateTime expiry = certificate.expiryDate();
    // An invalid date leaves expiry unset, so callers need only test the optional.
    if (expiry.isValid()) {
        prompt.expiry = expiry;
    }
    prompt.isChange = isChange;
    return prompt;
}

} // namespace larkspin
