/*
 * Decides whether a certificate that failed the normal checks may be used, by comparing it with
 * the fingerprint pinned for its host. handleSslErrors() passes a reply's errors to evaluate(),
 * which accepts, or refuses and stores a prompt for the user. trustPendingCertificate() later
 * turns that prompt into a pin, so that a new request to the host can match it. The stored prompt
 * is guarded by lock_, as handshakes are judged on the thread of their reply.
 */
#include "sources/subsonic/SubsonicTrustCoordinator.h"

#include "core/async/NextTurn.h"
#include "logging/Logger.h"
#include "sources/subsonic/SubsonicHostPolicy.h"
#include "sources/subsonic/SubsonicLogPolicy.h"
#include "sources/subsonic/SubsonicTrustStore.h"

#include <QNetworkReply>
#include <QPointer>
#include <QSslConfiguration>

namespace larkspin {

namespace {

// The failures a pin stands in for: who issued the certificate, and whether
// it names this host or is in its validity window. Anything else (a revoked
// or blacklisted certificate, a missing peer certificate) is never ignored.
bool pinCovers(const QSslError& error)
{
    switch (error.error()) {
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain:
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::CertificateUntrusted:
    case QSslError::HostNameMismatch:
    case QSslError::CertificateExpired:
    case QSslError::CertificateNotYetValid:
        return true;
    default:
        return false;
    }
}

} // namespace

SubsonicTrustCoordinator::SubsonicTrustCoordinator(SubsonicTrustStore& pins, QObject* parent)
    : QObject(parent), pins_(pins), logger_(std::make_unique<Logger>(SubsonicLogPolicy::logPath()))
{
}

// Defined here, where Logger is a complete type, as deleting it through the smart pointer
// requires.
SubsonicTrustCoordinator::~SubsonicTrustCoordinator() = default;

// Log through this and not through logger_ directly, so that query strings are redacted before a
// line is written.
void SubsonicTrustCoordinator::log(const QString& line)
{
    logger_->log(SubsonicLogPolicy::redactQueries(line));
}

SubsonicTrustCoordinator::Outcome SubsonicTrustCoordinator::evaluate(const QString& host,
                                                                     const QList<QSslError>& errors,
                                                                     const QList<QSslCertificate>& chain)
{
    if (errors.isEmpty()) {
        return Outcome::defaultHandling;
    }
    const QString key = SubsonicHostPolicy::hostKey(host);
    // Checked before any pin is read: a public host is refused without a prompt, even if a pin for
    // it exists.
    if (!SubsonicHostPolicy::isPrivateHost(key)) {
        log(QStringLiteral("subsonic: rejected untrusted certificate for public host=") + key);
        return Outcome::reject;
    }
    const QSslCertificate leaf = chain.isEmpty() ? QSslCertificate() : chain.first();
    const QString fingerprint = SubsonicCertificatePrompt::fingerprintOf(leaf);
    const QString pin = pins_.loadAll().value(key);
    // An empty fingerprint or pin never matches, so two missing values can't pass for equal.
    const bool matches = !fingerprint.isEmpty() && !pin.isEmpty() && fingerprint.compare(pin, Qt::CaseInsensitive) == 0;
    if (matches) {
        bool covered = true;
        for (const QSslError& error : errors) {
            // One uncovered error spoils the whole list, as does an error about a certificate
            // other than the leaf, since the pin speaks for the leaf alone. A pinned leaf that is
            // self-signed and expired is accepted; add a revocation error and it is refused.
            covered = covered && pinCovers(error) && (error.certificate().isNull() || error.certificate() == leaf);
        }
        if (covered) {
            publish(std::nullopt);
            return Outcome::accept;
        }
        log(QStringLiteral("subsonic: pinned certificate has other failures host=") + key);
        return Outcome::reject;
    }
    // True when the host has a pin but now shows another certificate, so the prompt can tell a
    // change from a first meeting.
    const bool isChange = !fingerprint.isEmpty() && !pin.isEmpty();
    // Without a peer certificate there is nothing to pin, so the stored prompt is left as it was.
    if (!leaf.isNull()) {
        publish(SubsonicCertificatePrompt::describe(leaf, key, isChange));
    }
    log(QStringLiteral("subsonic: certificate not trusted host=%1 changed=%2")
            .arg(key, isChange ? QStringLiteral("true") : QStringLiteral("false")));
    return Outcome::reject;
}

void SubsonicTrustCoordinator::handleSslErrors(QNetworkReply* reply, const QList<QSslError>& errors)
{
    if (!reply) {
        return;
    }
    const Outcome outcome = evaluate(reply->url().host(), errors, reply->sslConfiguration().peerCertificateChain());
    if (outcome == Outcome::accept) {
        // Ignores just the errors that were judged. The call has to be made before the sslErrors
        // signal returns, as the handshake goes on or fails right after it.
        reply->ignoreSslErrors(errors);
    }
    // A refusal leaves the errors in force: the handshake fails and the reply
    // ends with SslHandshakeFailedError.
}

std::optional<SubsonicCertificatePrompt> SubsonicTrustCoordinator::storedPrompt() const
{
    const std::lock_guard guard(lock_);
    return storedPrompt_;
}

void SubsonicTrustCoordinator::publish(const std::optional<SubsonicCertificatePrompt>& prompt)
{
    {
        const std::lock_guard guard(lock_);
        // Repeated requests that fail over the same certificate publish equal prompts, so
        // listeners hear of it once.
        if (storedPrompt_ == prompt) {
            return;
        }
        storedPrompt_ = prompt;
    }
    // The signal carries no value: a listener reads storedPrompt() and gets the newest state, even
    // if it changed again before this ran.
    onNextTurn(this, [this] { emit certificatePromptChanged(); });
}

// Pins the certificate the user was asked about. The result is false when no prompt is stored or
// its host is public, an error when the pin could not be written, and true otherwise.
QCoro::Task<Result<bool>> SubsonicTrustCoordinator::trustPendingCertificate()
{
    // A copy, so the host and fingerprint stay the same through the steps below even if another
    // handshake replaces the stored prompt.
    const std::optional<SubsonicCertificatePrompt> prompt = storedPrompt();
    if (!prompt) {
        co_return false;
    }
    if (!SubsonicHostPolicy::isPrivateHost(prompt->host)) {
        log(QStringLiteral("subsonic: refused to pin certificate for public host=") + prompt->host);
        co_return false;
    }
    // The pin holds from here on; only its Keychain write is awaited.
    QCoro::Task<Result<void>> pinned = pins_.pin(prompt->host, prompt->fingerprint);
    log(QStringLiteral("subsonic: pinned certificate host=%1 fingerprint=%2").arg(prompt->host, prompt->fingerprint));
    publish(std::nullopt);
    // Awaited last, after the prompt is cleared, so a slow write doesn't keep the question open.
    const Result<void> written = co_await std::move(pinned);
    if (!written) {
        co_return tl::unexpected(written.error());
    }
    co_return true;
}

} // namespace larkspin
