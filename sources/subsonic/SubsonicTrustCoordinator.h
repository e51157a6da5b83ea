#pragma once

#include "core/async/Result.h"
#include "sources/subsonic/SubsonicCertificatePrompt.h"

#include <QList>
#include <QObject>
#include <QCoroTask>
#include <QSslCertificate>
#include <QSslError>

#include <memory>
#include <mutex>
#include <optional>

class QNetworkReply;

namespace larkspin {

class Logger;
class SubsonicTrustStore;

// Decides every certificate the Subsonic session meets that the system does
// not trust: a local-network server whose certificate the user pinned is
// accepted (only the errors of this handshake are ignored, and only for that
// reply; verification is never turned off); any other untrusted certificate
// is refused, and for a local-network server a prompt is raised so that the
// user can pin it. Public hosts never get a prompt or an exception.
//
// Lives on the main thread. evaluate() and handleSslErrors() also run on the
// stream relay's thread, and storedPrompt() may be read from any thread: the
// prompt is guarded by a lock and its change is announced on the main thread.
class SubsonicTrustCoordinator : public QObject {
    Q_OBJECT
public:
    enum class Outcome { accept, defaultHandling, reject };

    // `pins` is kept for the coordinator's life.
    explicit SubsonicTrustCoordinator(SubsonicTrustStore& pins, QObject* parent = nullptr);
    ~SubsonicTrustCoordinator() override;

    SubsonicTrustStore& pins() { return pins_; }

    // The decision for one handshake: `errors` are the verification failures
    // (none: the system trusts the server), `chain` the peer's chain with the
    // leaf first.
    Outcome evaluate(const QString& host, const QList<QSslError>& errors, const QList<QSslCertificate>& chain);

    // Applies evaluate() to a reply's sslErrors signal.
    void handleSslErrors(QNetworkReply* reply, const QList<QSslError>& errors);

    std::optional<SubsonicCertificatePrompt> storedPrompt() const;
    // Stores the prompt (or none); announces a change later on the main thread.
    void publish(const std::optional<SubsonicCertificatePrompt>& prompt);

    // Pins the pending prompt's certificate when its host is a local-network
    // host: true when pinned, false when there is nothing to pin or the host
    // is public. A failed Keychain write is returned as an error (the pin
    // holds for this run).
    QCoro::Task<Result<bool>> trustPendingCertificate();

signals:
    void certificatePromptChanged();

private:
    void log(const QString& line);

    SubsonicTrustStore& pins_;
    mutable std::mutex lock_;
    std::optional<SubsonicCertificatePrompt> storedPrompt_;
    std::unique_ptr<Logger> logger_;
};

} // namespace larkspin
