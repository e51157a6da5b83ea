#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

class QSslCertificate;

namespace larkspin {

// An untrusted certificate of a local-network server waiting for the user's
// decision.
struct SubsonicCertificatePrompt {
    QString host;        // host key
    QString fingerprint; // SHA-256 of the DER form, 64 lower-case hex digits
    QString subject;     // or "Unknown"
    QString issuer;      // issuer common name, else organisation, else "Unknown"
    std::optional<QDateTime> expiry;
    bool isChange = false; // another certificate was pinned for this host

    // "0A:1B:2C..." for display.
    QString displayFingerprint() const;

    static QString fingerprintOf(const QSslCertificate& certificate);
    static SubsonicCertificatePrompt describe(const QSslCertificate& certificate, const QString& host, bool isChange);

    bool operator==(const SubsonicCertificatePrompt&) const = default;
};

} // namespace larkspin
