#pragma once

#include "scrobbling/LastFMPolicy.h"
#include "scrobbling/ScrobbleQueue.h"
#include "scrobbling/ScrobbleSendSchedule.h"
#include "scrobbling/ScrobbleService.h"

#include <QCoroTask>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class QNetworkAccessManager;

namespace larkspin {

class Opener;
class UserDefaults;

// The one Last.fm client: signed calls, the browser sign-in, the session key
// and user name in the keychain, now playing, loves, and the queue of plays
// sent in batches of 50 (lastfm_queue.json). Main thread.
class LastFMService final : public QObject, public ScrobbleService {
    Q_OBJECT
    Q_PROPERTY(QString username READ username NOTIFY stateChanged)
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY stateChanged)
    Q_PROPERTY(bool isAuthorising READ isAuthorising NOTIFY stateChanged)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY stateChanged)
    Q_PROPERTY(int queuedCount READ queuedCount NOTIFY stateChanged)
    Q_PROPERTY(QString lastScrobbledDescription READ lastScrobbledDescription NOTIFY stateChanged)
    Q_PROPERTY(int sessionScrobbleCount READ sessionScrobbleCount NOTIFY stateChanged)
    Q_PROPERTY(bool scrobblingEnabled READ scrobblingEnabled WRITE setScrobblingEnabled NOTIFY stateChanged)
public:
    static constexpr char queueFileName[] = "lastfm_queue.json";
    static constexpr char enabledKey[] = "larkspin.lastfm.scrobblingEnabled";

    struct Config {
        QString apiKey;
        QString sharedSecret;
        // https, or loopback http (tests).
        QUrl endpoint;
        QUrl authPage;
        // The user pages' base: the user name, as one path segment, follows it.
        QString userPage;
        QString keychainService;
        QString supportDir;
        QString version;
        // The build's key and secret and Last.fm's own addresses.
        static Config fromBuild(const QString& supportDir);
    };
    using LogFunction = std::function<void(const QString& message, const QString& category)>;

    // `network`: the app's manager; it outlives the service.
    LastFMService(Config config, QNetworkAccessManager& network, Clock& clock, UserDefaults& defaults, Opener& opener,
                  LogFunction log, QObject* parent = nullptr);
    ~LastFMService() override;

    // Reads the keychain items and the queue file; schedules the first send.
    void start();

    bool isConfigured() const;
    bool isConnected() const;
    QString username() const { return username_.value_or(QString()); }
    bool isAuthorising() const { return isAuthorising_; }
    QString statusMessage() const { return statusMessage_.value_or(QString()); }
    int queuedCount() const { return queuedCount_; }
    QString lastScrobbledDescription() const { return lastScrobbledDescription_.value_or(QString()); }
    int sessionScrobbleCount() const { return sessionScrobbleCount_; }
    bool scrobblingEnabled() const { return scrobblingEnabled_; }
    void setScrobblingEnabled(bool on);

    void beginAuthorisation();
    void completeAuthorisation();
    void cancelAuthorisation();
    void disconnect();
    void setLoved(const QString& artist, const QString& track, bool loved);
    void scheduleFlush(Clock::Duration delay);
    // The user asked to send the queue now: an earlier failure's pause no
    // longer holds it back.
    void sendNow();
    const QString& userPage() const { return config_.userPage; }

    // ScrobbleService
    void announceNowPlaying(const QString& artist, const QString& track, const QString& album) override;
    void enqueue(const ScrobblePlay& play) override;

    // At quit: waits at most timeoutMs for the queue file's writes.
    bool waitForQueueWrites(int timeoutMs);

signals:
    void stateChanged();

private:
    using CallResult = tl::expected<QJsonObject, LastFMPolicy::Failure>;

    QCoro::Task<CallResult> call(QString method, LastFMPolicy::Parameters params, bool post, std::stop_token token);
    QCoro::Task<void> restore(std::stop_token token);
    QCoro::Task<void> authorise(std::stop_token token);
    QCoro::Task<void> completeWith(QString token, std::stop_token stop);
    QCoro::Task<void> send(QString method, LastFMPolicy::Parameters params, QString failurePrefix,
                           QString successLine, std::stop_token token);
    QCoro::Task<void> flush(std::stop_token token);
    QCoro::Task<void> storeCredentials(std::optional<QString> key, std::optional<QString> name,
                                       std::stop_token token);
    void run(std::function<QCoro::Task<void>(std::stop_token)> start);
    void saveQueue();
    void setStatus(std::optional<QString> message);
    void log(const QString& message);

    Config config_;
    Clock& clock_;
    UserDefaults& defaults_;
    Opener& opener_;
    LogFunction log_;
    QNetworkAccessManager& network_;
    ScrobbleQueue queue_;
    ScrobbleSendSchedule schedule_;
    std::stop_source stop_;

    std::optional<QString> sessionKey_;
    std::optional<QString> username_;
    std::optional<QString> pendingToken_;
    bool isAuthorising_ = false;
    std::optional<QString> statusMessage_;
    int queuedCount_ = 0;
    std::optional<QString> lastScrobbledDescription_;
    int sessionScrobbleCount_ = 0;
    bool scrobblingEnabled_ = true;
    double lastFlushFailureAt_ = 0;
};

} // namespace larkspin
