#pragma once

#include "scrobbling/ListenBrainzPolicy.h"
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
class QNetworkRequest;

namespace larkspin {

class UserDefaults;

// The one ListenBrainz client: a pasted user token checked once and kept in
// the keychain, "playing_now" announcements, and the queue of listens
// submitted in batches of 50 (listenbrainz_queue.json). Main thread.
class ListenBrainzService final : public QObject, public ScrobbleService {
    Q_OBJECT
    Q_PROPERTY(QString username READ username NOTIFY stateChanged)
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY stateChanged)
    Q_PROPERTY(bool isConnecting READ isConnecting NOTIFY stateChanged)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY stateChanged)
    Q_PROPERTY(int queuedCount READ queuedCount NOTIFY stateChanged)
    Q_PROPERTY(QString lastSubmittedDescription READ lastSubmittedDescription NOTIFY stateChanged)
    Q_PROPERTY(bool scrobblingEnabled READ scrobblingEnabled WRITE setScrobblingEnabled NOTIFY stateChanged)
public:
    static constexpr char queueFileName[] = "listenbrainz_queue.json";
    static constexpr char enabledKey[] = "larkspin.listenbrainz.enabled";

    struct Config {
        // The API v1 base ("…/1/"): https, or loopback http (tests).
        QUrl base;
        // Named in the token text, without a scheme.
        QString settingsPage;
        // The user pages' base: the user name, as one path segment, and "/" follow it.
        QString userPage;
        QString keychainService;
        QString supportDir;
        QString version;
        static Config fromBuild(const QString& supportDir);
    };
    using LogFunction = std::function<void(const QString& message, const QString& category)>;

    // `network`: the app's manager; it outlives the service.
    ListenBrainzService(Config config, QNetworkAccessManager& network, Clock& clock, UserDefaults& defaults,
                        LogFunction log, QObject* parent = nullptr);
    ~ListenBrainzService() override;

    void start();

    bool isConnected() const;
    QString username() const { return username_.value_or(QString()); }
    bool isConnecting() const { return isConnecting_; }
    QString statusMessage() const { return statusMessage_.value_or(QString()); }
    int queuedCount() const { return queuedCount_; }
    QString lastSubmittedDescription() const { return lastSubmittedDescription_.value_or(QString()); }
    bool scrobblingEnabled() const { return scrobblingEnabled_; }
    void setScrobblingEnabled(bool on);

    void connectToken(const QString& token);
    void disconnect();
    void scheduleFlush(Clock::Duration delay);
    // The user asked to send the queue now: an earlier failure's pause no
    // longer holds it back.
    void sendNow();
    const QString& userPage() const { return config_.userPage; }
    const QString& settingsPage() const { return config_.settingsPage; }

    // ScrobbleService
    void announceNowPlaying(const QString& artist, const QString& track, const QString& album) override;
    void enqueue(const ScrobblePlay& play) override;

    bool waitForQueueWrites(int timeoutMs);

signals:
    void stateChanged();

private:
    QCoro::Task<void> restore(std::stop_token token);
    QCoro::Task<void> validate(QString token, std::stop_token stop);
    QCoro::Task<std::optional<ListenBrainzPolicy::Failure>> submit(QString listenType, std::vector<QueuedPlay> listens,
                                                                   std::stop_token token);
    QCoro::Task<void> announce(QueuedPlay listen, std::stop_token token);
    QCoro::Task<void> flush(std::stop_token token);
    QCoro::Task<void> storeCredentials(std::optional<QString> token, std::optional<QString> name,
                                       std::stop_token stop);
    QNetworkRequest request(const QString& endpoint, const QString& token) const;
    void run(std::function<QCoro::Task<void>(std::stop_token)> start);
    void saveQueue();
    void setStatus(std::optional<QString> message);
    void log(const QString& message);
    QString describe(const ListenBrainzPolicy::Failure& failure) const;

    Config config_;
    Clock& clock_;
    UserDefaults& defaults_;
    LogFunction log_;
    QNetworkAccessManager& network_;
    ScrobbleQueue queue_;
    ScrobbleSendSchedule schedule_;
    std::stop_source stop_;

    std::optional<QString> token_;
    std::optional<QString> username_;
    bool isConnecting_ = false;
    std::optional<QString> statusMessage_;
    int queuedCount_ = 0;
    std::optional<QString> lastSubmittedDescription_;
    bool scrobblingEnabled_ = true;
    double lastFailureAt_ = 0;
};

} // namespace larkspin
