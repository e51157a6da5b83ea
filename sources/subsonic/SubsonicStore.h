#pragma once

#include "core/Playlist.h"
#include "core/Track.h"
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

namespace larkspin {

class Clock;
class Logger;
class SerialQueue;
class SettingsStore;
class SubsonicSession;
class SubsonicStreamRelay;

// The application's one object for the Subsonic source. This file holds its
// frame and the connection side: the address as typed and its security
// warning, the health check behind connectionState, the connection test,
// disconnecting, custom headers and the pinned-certificate surface. The
// library and playback halves build on the same fields. Main thread.
class SubsonicStore : public QObject {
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

    // `settings` is kept for the store's life (it may be null in tests).
    SubsonicStore(SettingsStore* settings, Clock& clock, SubsonicSession& session, QObject* parent = nullptr);
    ~SubsonicStore() override;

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
    SubsonicStreamRelay& streamRelay() { return *relay_; }

    std::optional<QString> serverURLSecurityMessage() const;
    QString serverURLSecurityMessageText() const { return serverURLSecurityMessage().value_or(QString()); }
    std::optional<QUrl> normalizedServerURL() const;

    // Tests the typed address (and its variants) with the chosen sign-in and
    // stores the credentials of the first one that answers. Nothing is stored
    // before a candidate answers; the outcome shows in connectionState.
    QCoro::Task<> testConnection(SignInMode mode, std::optional<QString> password, std::optional<QString> token,
                                 std::optional<QString> salt, std::optional<QString> apiKey);
    void disconnect();

    // An error message, or none on success.
    std::optional<QString> addCustomHeader(const QString& name, const QString& value);
    void removeCustomHeader(const QString& name);

    std::optional<QString> pinnedCertificateHost() const;
    QString pinnedCertificateHostText() const { return pinnedCertificateHost().value_or(QString()); }
    void forgetPinnedCertificate();

    void scheduleHealthCheck(const QString& reason, bool force);
    QCoro::Task<> performHealthCheck(QString reason, bool force);
    QCoro::Task<> validateStoredConnection();

    // Shared with the library and playback halves.
    QCoro::Task<> loadPlaylists();
    void stopPlayback();
    void publishStateChange(const QString& reason);

    // Single-label names are resolved off the main thread with this
    // function (the system resolver by default).
    void setHostResolver(std::function<QList<QHostAddress>(const QString&)> resolver);

public slots:
    void applicationBecameActive();
    void systemDidWake();

signals:
    void serverURLChanged();
    void usernameChanged();
    void isLoadingChanged();
    void connectionStateChanged();
    void customHeaderNamesChanged();
    void certificatePromptChanged();
    void pinsChanged();
    void storageWarningChanged();

private slots:
    void onPrepareForSleep(bool sleeping);

private:
    void registerAppEventObservers();
    void setConnectionState(ConnectionState state);
    void setLoading(bool loading);
    void setStorageWarning(const QString& text);
    void refreshCertificatePrompt();
    void refreshCustomHeaderNames();
    void log(const QString& line);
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
    QList<Playlist> playlists_;
    bool isLoading_ = false;
    ConnectionState connectionState_;
    std::optional<SubsonicCertificatePrompt> certificatePrompt_;
    QStringList customHeaderNames_;
    QString storageWarning_;

    // Fixed.
    std::unique_ptr<SubsonicClient> client_;
    std::unique_ptr<Logger> logger_;
    SettingsStore* settings_;
    Clock& clock_;
    SubsonicSession& session_;
    SubsonicStreamRelay* relay_;

    // Health check.
    TaskSlot healthCheckTask_;
    TaskSlot validationTask_;
    bool isHealthCheckInFlight_ = false;
    qint64 lastHealthCheckAtMs_ = 0;

    // Single-label names and what they resolved to.
    std::function<QList<QHostAddress>(const QString&)> resolver_;
    std::unique_ptr<SerialQueue> lookupQueue_;
    QHash<QString, QList<QHostAddress>> resolvedHosts_;

    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace larkspin
