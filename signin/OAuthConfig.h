#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace larkspin {

// The Google client identifier and the token backend's base addresses, the
// backend being the small service that exchanges and refreshes Google codes
// for us. The values are build settings; they are handed in so tests can
// supply their own.
class OAuthConfig {
public:
    struct BundleValues {
        // "GOOGLE_OAUTH_CLIENT_ID"; empty or absent means sign-in is unavailable.
        std::optional<QString> clientID;
        // "GOOGLE_OAUTH_BACKEND_BASE_URL": replaces the default backend when set.
        std::optional<QString> backendBaseURL;
        // The two addresses of the same token service built into the program.
        QString defaultBackendBaseURL;
        QString fallbackBackendBaseURL;

        // The values this build was configured with.
        static BundleValues fromBuild();
    };

    explicit OAuthConfig(BundleValues values = BundleValues::fromBuild());

    // Not trimmed; the Google sign-in refuses to start when it is empty.
    QString clientID() const { return values_.clientID.value_or(QString()); }

    // The override (or the default), then the fallback unless it is the very
    // same text. An override that would send codes and tokens in the clear is
    // refused when the configuration is made.
    QStringList backendBaseURLs() const { return baseURLs_; }

    // `path` joined to each base address in order; a missing leading "/" is
    // added, one trailing "/" of a base is dropped, and results that are not
    // absolute URLs are skipped.
    QList<QUrl> backendURLs(QString path) const;

    // The fixed address the override never changes (milestones go there).
    QString fallbackBackendBaseURL() const { return values_.fallbackBackendBaseURL; }

    // True for a base address the backend may be reached at: https, or plain
    // http to this machine only (127.0.0.0/8, ::1, "localhost").
    static bool isAcceptableBackendBaseURL(const QString& address);

private:
    BundleValues values_;
    QStringList baseURLs_;
};

// Which failed Google token refreshes count as temporary, so the stored
// sign-in is kept and tried again later.
namespace OAuthRefreshFailurePolicy {

// "rate_limited", "rate_limit_unavailable", "quota_exceeded",
// "configuration_error", "temporarily_unavailable", "server_error",
// "backend_unreachable".
const QSet<QString>& transientErrorCodes();

// Membership tested on the lower-cased code.
bool isTransientErrorCode(const QString& errorCode);

// HTTP 408, 429 or any 5xx, or a transient error code. `httpStatus` is 0 when
// no HTTP answer came back.
bool isTransientFailure(int httpStatus, const QString& errorCode);

} // namespace OAuthRefreshFailurePolicy

} // namespace larkspin
