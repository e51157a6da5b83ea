#pragma once

#include "core/async/Result.h"
#include "core/async/TaskSlot.h"
#include "sources/subsonic/SubsonicCertificatePrompt.h"
#include "sources/subsonic/SubsonicClient.h"
#include "sources/subsonic/SubsonicClientError.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace larkspin {

class Clock;
class Logger;
class SerialQueue;
class SubsonicSession;

// The Subsonic source's connection side: the address as typed and its
// security warning, the health check behind connectionState, the connection
// test, forgetting the server, custom headers and the pinned-certificate
// surface. It owns the server's client and the source's log, which the
// store's library and playback share. Main thread.
class SubsonicConnection : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString serverURL READ serverURL WRITE setServerURL NOTIFY serverURLChanged)
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY usernameChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString connectionStateName READ connectionStateName NOTIFY connectionStateChanged)
    Q_PROPERTY(QString connectionMessage READ connectionMessage NOTIFY connectionStateChanged)
    Q_PROPERTY(QString serverURLSecurityMessage READ serverURLSecurityMessageText NOTIFY serverURLChanged)
    Q_PROPERTY(QStringList customHeaderNames READ customHeaderNames NOTIFY customHeaderNamesChanged)
    Q_PROPERTY(bool hasCertificatePrompt READ hasCertificatePrompt NOTIFY certificatePromptChanged)
    Q_PROPERTY(QString pinnedCertificateHost READ pinnedCertificateHostText NOTIFY pinsChanged)
    Q_PROPERTY(QString storageWarning READ storageWarning NOTIFY storageWarningChanged)

public:
    struct ConnectionState {
        enum class Kind { disconnected, connected, error };
        Kind kind = Kind::disconnected;
        QString message; // error only, shown unchanged

        static ConnectionState disconnected() { return {}; }
        static ConnectionState connected() { return {Kind::connected, {}}; }
        static ConnectionState error(QString message) { return {Kind::error, std::move(message)}; }
        bool operator==(const ConnectionState&) const = default;
    };

    // Which sign-in the user chose in the settings window; the other field's
    // content is never used.
    enum class SignInMode { password, apiKey };

    static constexpr qint64 healthCheckMinIntervalMs = 6'000;

    // Loads the library once a server answers: after a connection test
    // always, after a health check only while there is none (`onlyIfEmpty`).
    using LibraryLoad = std::function<QCoro::Task<>(bool onlyIfEmpty)>;

    SubsonicConnection(Clock& clock, SubsonicSession& session, LibraryLoad loadLibrary, QObject* parent = nullptr);
    ~SubsonicConnection() override;

    const QString& serverURL() const { return serverURL_; }
    void setServerURL(const QString& text);
    const QString& username() const { return username_; }
    void setUsername(const QString& text);
    bool isLoading() const { return isLoading_; }
    const ConnectionState& connectionState() const { return connectionState_; }
    QString connectionStateName() const;
    QString connectionMessage() const { return connectionState_.message; }
    const QStringList& customHeaderNames() const { return customHeaderNames_; }
    const std::optional<SubsonicCertificatePrompt>& certificatePrompt() const { return certificatePrompt_; }
    bool hasCertificatePrompt() const { return certificatePrompt_.has_value(); }
    const QString& storageWarning() const { return storageWarning_; }
    SubsonicClient& client() { return *client_; }

    // What the library and playback learn of the server: its answer or
    // failure, and whether a request for the user is on its way.
    void setConnectionState(ConnectionState state);
    void setLoading(bool loading);
    void log(const QString& line);

    std::optional<QString> serverURLSecurityMessage() const;
    QString serverURLSecurityMessageText() const { return serverURLSecurityMessage().value_or(QString()); }
    std::optional<QUrl> normalizedServerURL() const;

    // Tests the typed address (and its variants) with the chosen sign-in and
    // stores the credentials of the first one that answers. Nothing is stored
    // before a candidate answers; the outcome shows in connectionState.
    QCoro::Task<> testConnection(SignInMode mode, std::optional<QString> password, std::optional<QString> token,
                                 std::optional<QString> salt, std::optional<QString> apiKey);
    // Stops checking the server; the first step of forgetting it.
    void stopChecks();
    // Forgets the sign-in, the headers, the prompt and the typed address.
    void forget();

    // An error message, or none on success.
    std::optional<QString> addCustomHeader(const QString& name, const QString& value);
    void removeCustomHeader(const QString& name);

    std::optional<QString> pinnedCertificateHost() const;
    QString pinnedCertificateHostText() const { return pinnedCertificateHost().value_or(QString()); }
    void forgetPinnedCertificate();
    // Mirrors the trust coordinator's pending prompt now, without waiting
    // for its change notification.
    void refreshCertificatePrompt();

    // Pings the server at most every 6 s unless forced.
    void scheduleHealthCheck(const QString& reason, bool force);
    QCoro::Task<> performHealthCheck(QString reason, bool force);
    // Reads the stored sign-in, headers and pins, then checks the server.
    QCoro::Task<> validateStoredConnection();

public slots:
    void applicationBecameActive();
    void systemDidWake();
    // The secret store unlocked: the stored sign-in is read again and, when
    // there is one, used to sign in.
    void secretStoreUnlocked();

signals:
    void serverURLChanged();
    void usernameChanged();
    void isLoadingChanged();
    void connectionStateChanged();
    void customHeaderNamesChanged();
    void certificatePromptChanged();
    void pinsChanged();
    void storageWarningChanged();
    // The stored items could not be read because the secret store is locked.
    void secretStoreLocked();

private:
    void registerAppEventObservers();
    void setStorageWarning(const QString& text);
    // Reads the sign-in, the custom headers and the pins from the Keychain
    // (once per run); false while the Keychain cannot be read, which leaves
    // the store neither claiming a server nor saying there is none.
    QCoro::Task<bool> restoreStoredItems();
    // Sets the storage warning to `failure` once the write ends, if it fails.
    void warnIfWriteFails(QCoro::Task<Result<void>> write, QString failure);
    void refreshCustomHeaderNames();
    bool allowsInsecureHTTP(const QUrl& url) const;
    QCoro::Task<> resolveForHTTP(QString host);
    SubsonicResult<SubsonicCredentials> credentialsForCandidate(const QUrl& candidate, SignInMode mode,
                                                                 const std::optional<QString>& password,
                                                                 const std::optional<QString>& token,
                                                                 const std::optional<QString>& salt,
                                                                 const std::optional<QString>& apiKey,
                                                                 const std::optional<SubsonicCredentials>& stored) const;

    // Published.
    QString serverURL_;
    QString username_;
    bool isLoading_ = false;
    ConnectionState connectionState_;
    std::optional<SubsonicCertificatePrompt> certificatePrompt_;
    QStringList customHeaderNames_;
    QString storageWarning_;
    bool storedItemsRead_ = false;

    // Fixed.
    std::unique_ptr<SubsonicClient> client_;
    std::unique_ptr<Logger> logger_;
    Clock& clock_;
    SubsonicSession& session_;
    LibraryLoad loadLibrary_;

    // Health check.
    TaskSlot healthCheckTask_;
    TaskSlot validationTask_;
    bool isHealthCheckInFlight_ = false;
    qint64 lastHealthCheckAtMs_ = 0;
    // Counts connection tests, so that the launch's check of the stored
    // connection leaves alone a test that answered while it read the Keychain.
    quint64 connectionTests_ = 0;

    // Single-label names and what they resolved to.
    std::function<QList<QHostAddress>(const QString&)> resolver_;
    std::unique_ptr<SerialQueue> lookupQueue_;
    QHash<QString, QList<QHostAddress>> resolvedHosts_;

    // Stopped first thing in the destructor: the coroutines, which run side
    // by side, check its token after every await.
    std::stop_source lifetime_;
};

} // namespace larkspin
