/*
 * Connects a ListenBrainz account by token and delivers plays to it from a queue kept on disk.
 * start() loads the queue and then the stored token; connectToken() has a new one checked before
 * it replaces the old. enqueue() saves a play and asks schedule_ for a flush, which sends one
 * batch, removes it on success and schedules the next, or pauses after a failure. The coroutines
 * share token_, username_, queue_ and lastFailureAt_, and look at their stop token after a wait
 * before they touch a member. Changes that the properties show end in stateChanged.
 */
#include "scrobbling/ListenBrainzService.h"

#include "signin/KeychainStore.h"
#include "core/AppConfig.h"
#include "core/UserDefaults.h"
#include "net/HttpTransfer.h"
#include "scrobbling/ScrobbleServicePolicy.h"

#include <QCoreApplication>
#include <QDir>
#include <QNetworkAccessManager>

namespace larkspin {

namespace {

const QString kCategory = QStringLiteral("listenbrainz");
const QString kTokenAccount = QStringLiteral("user-token");
const QString kUsernameAccount = QStringLiteral("username");
constexpr int kBatchSize = 50;
// flush() sends nothing for this long after a failure, and kPause is the delay until it tries
// again. Were kPause the shorter of the two, the retry would wake up only to be put off once more.
constexpr double kFailurePauseSeconds = 60;
constexpr Clock::Duration kPause{60'000};

using ListenBrainzPolicy::Failure;

} // namespace

ListenBrainzService::Config ListenBrainzService::Config::fromBuild(const QString& supportDir)
{
    Config c;
    // The closing slash matters: request() resolves endpoint names against this address, and
    // without the slash "validate-token" would replace the "1" instead of following it.
    c.base = QUrl(QStringLiteral("https://api.listenbrainz.org/1/"));
    c.settingsPage = QStringLiteral("listenbrainz.org/settings");
    c.userPage = QStringLiteral("https://listenbrainz.org/user/");
    c.keychainService = AppConfig::keychainService(QStringLiteral("com.larkspin.listenbrainz"));
    c.supportDir = supportDir;
    c.version = ScrobbleServicePolicy::version(QCoreApplication::applicationVersion());
    return c;
}

// queue_ builds its file path from config_, not from the moved-from parameter, which works because
// config_ is declared, and so initialized, before queue_.
ListenBrainzService::ListenBrainzService(Config config, QNetworkAccessManager& network, Clock& clock,
                                         UserDefaults& defaults, LogFunction log, QObject* parent)
    : QObject(parent)
    , config_(std::move(config))
    , clock_(clock)
    , defaults_(defaults)
    , log_(std::move(log))
    , network_(network)
    , queue_(QDir(config_.supportDir).filePath(QLatin1String(queueFileName)),
             QueueFileFormat{QStringLiteral("listenedAt"), QStringLiteral("durationMs")}, QStringLiteral("Larkspin.lbq"))
    , schedule_(*this, clock, [this](std::stop_token token) { return flush(token); })
{
    scrobblingEnabled_ = defaults_.boolValue(QLatin1String(enabledKey), true);
}

ListenBrainzService::~ListenBrainzService()
{
    // Coroutines started through run() may still be waiting. They hold their stop token by value,
    // so after this they can see the request and return without using the service.
    stop_.request_stop();
}

void ListenBrainzService::start()
{
    const Result<void> loaded = queue_.load(QDateTime::currentDateTimeUtc());
    // A missing file is the normal first start and is not logged.
    if (!loaded && loaded.error().code != QLatin1String("not_found")) {
        log(QStringLiteral("listenbrainz: queue file unusable, kept aside: ") + loaded.error().message);
    }
    queuedCount_ = static_cast<int>(queue_.entries().size());
    emit stateChanged();
    // The queue must be loaded by now, because restore() looks at it to decide whether a flush is
    // due.
    run([this](std::stop_token token) { return restore(token); });
}

bool ListenBrainzService::isConnected() const
{
    return token_.has_value() && username_ && !username_->isEmpty();
}

void ListenBrainzService::setScrobblingEnabled(bool on)
{
    // The switch holds back new plays and announcements only. flush() does not look at it, so
    // plays already queued are still sent.
    scrobblingEnabled_ = on;
    defaults_.setBool(QLatin1String(enabledKey), on);
    emit stateChanged();
}

QCoro::Task<void> ListenBrainzService::restore(std::stop_token token)
{
    const QString service = config_.keychainService;
    // The lambda takes a copy of the service name and not `this`, so the keyring work does not
    // depend on the service being alive.
    const auto items = co_await KeychainStore::run([service] {
        return std::make_pair(KeychainStore::load(service, kTokenAccount), KeychainStore::load(service, kUsernameAccount));
    });
    if (token.stop_requested()) {
        co_return;
    }
    // A failed read is told apart from a read that found nothing: the first sets a status, the
    // second just leaves the service unconnected.
    if (!items.first || !items.second) {
        setStatus(QStringLiteral("Larkspin could not read the ListenBrainz token from the keyring."));
    } else if (!isConnected() && !isConnecting_) {
        // The user may have pasted a token while the keyring was being read; the stored one is
        // taken only if no token is in use or being checked.
        token_ = *items.first ? std::optional<QString>((*items.first)->trimmed()) : std::nullopt;
        username_ = *items.second;
    }
    emit stateChanged();
    if (isConnected() && !queue_.entries().empty()) {
        scheduleFlush(std::chrono::seconds(3));
    }
}

QNetworkRequest ListenBrainzService::request(const QString& endpoint, const QString& token) const
{
    // submit() uses this request for its POST as well, so both calls carry the same authorization
    // and user agent.
    QNetworkRequest request = Http::makeGetRequest(config_.base.resolved(QUrl(endpoint)));
    request.setRawHeader("Authorization", QStringLiteral("Token %1").arg(token).toUtf8());
    request.setHeader(QNetworkRequest::UserAgentHeader, ScrobbleServicePolicy::userAgent(config_.version));
    return request;
}

void ListenBrainzService::connectToken(const QString& rawToken)
{
    const QString token = rawToken.trimmed();
    if (token.isEmpty()) {
        setStatus(QStringLiteral("Paste the user token from your ListenBrainz settings."));
        return;
    }
    // token_ is left alone until the check succeeds, so a mistyped token does not end a working
    // connection.
    isConnecting_ = true;
    setStatus(QStringLiteral("Checking with ListenBrainz…"));
    run([this, token](std::stop_token stop) { return validate(token, stop); });
}

QCoro::Task<void> ListenBrainzService::validate(QString token, std::stop_token stop)
{
    HttpOptions options;
    options.limits = ScrobbleServicePolicy::limits();
    // Starts out as a failure, so with a base address that is not allowed the token is never sent
    // and the user reads that ListenBrainz could not be reached.
    HttpResult reply = tl::unexpected(HttpFailure{});
    if (ScrobbleServicePolicy::isAllowedAddress(config_.base)) {
        reply = co_await Http::get(network_, request(QStringLiteral("validate-token"), token), clock_, stop, options);
    }
    if (stop.stop_requested()) {
        co_return;
    }
    const tl::expected<QString, Failure> name = reply ? ListenBrainzPolicy::parseValidation(reply->status, reply->body)
                                                      : tl::expected<QString, Failure>(tl::unexpected(Failure{}));
    isConnecting_ = false;
    if (!name) {
        setStatus(describe(name.error()));
        co_return;
    }
    // The token is put to use before it is stored, so the connection works for this run even if
    // the keyring refuses it.
    token_ = token;
    username_ = *name;
    setStatus(std::nullopt);
    log(QStringLiteral("listenbrainz: connected"));
    if (!queue_.entries().empty()) {
        scheduleFlush(std::chrono::seconds(1));
    }
    co_await storeCredentials(token, *name, stop);
}

void ListenBrainzService::disconnect()
{
    token_.reset();
    username_.reset();
    statusMessage_.reset();
    // Waiting plays are dropped with the account, so they cannot reach another one connected
    // later. flush() keeps them by taking a copy first.
    queue_.replace({});
    // This emits stateChanged, so the token, name and message have to be cleared before it.
    saveQueue();
    log(QStringLiteral("listenbrainz: disconnected"));
    run([this](std::stop_token stop) { return storeCredentials(std::nullopt, std::nullopt, stop); });
}

QCoro::Task<void> ListenBrainzService::storeCredentials(std::optional<QString> token, std::optional<QString> name,
                                                        std::stop_token stop)
{
    const QString service = config_.keychainService;
    const Result<void> stored = co_await KeychainStore::run([service, token, name] {
        return storeKeychainPair(service, kTokenAccount, kUsernameAccount, token, name);
    });
    // Success stays silent and leaves the current status message as it is.
    if (stop.stop_requested() || stored) {
        co_return;
    }
    setStatus(token ? QStringLiteral("Connected for now, but the keyring refused to keep the token: ListenBrainz "
                                     "will ask again next time.")
                    : QStringLiteral("Disconnected for now, but the keyring refused to forget the token: it will be "
                                     "back next time."));
}

QCoro::Task<std::optional<Failure>> ListenBrainzService::submit(QString listenType, std::vector<QueuedPlay> listens,
                                                                std::stop_token token)
{
    if (!token_) {
        // No status came from the server, hence 0; the outcome is treated like a token that was
        // refused.
        co_return Failure{Failure::Kind::invalidToken, 0};
    }
    if (!ScrobbleServicePolicy::isAllowedAddress(config_.base)) {
        co_return Failure{};
    }
    HttpOptions options;
    options.limits = ScrobbleServicePolicy::limits();
    const HttpResult reply = co_await Http::post(network_, request(QStringLiteral("submit-listens"), *token_),
                                                 "application/json",
                                                 ListenBrainzPolicy::submission(listenType, listens, config_.version),
                                                 clock_, token, options);
    // No reply at all gives the default Failure, unreachable; a reply with an error status is
    // judged below.
    if (!reply) {
        co_return Failure{};
    }
    co_return ListenBrainzPolicy::judgeSubmission(reply->status);
}

void ListenBrainzService::announceNowPlaying(const QString& artist, const QString& track, const QString& album)
{
    if (!isConnected() || !scrobblingEnabled_) {
        return;
    }
    run([this, listen = QueuedPlay{artist, track, album, 0, std::nullopt}](std::stop_token token) {
        return announce(listen, token);
    });
}

QCoro::Task<void> ListenBrainzService::announce(QueuedPlay listen, std::stop_token token)
{
    const std::optional<Failure> failure = co_await submit(QStringLiteral("playing_now"), {listen}, token);
    if (token.stop_requested()) {
        co_return;
    }
    // An announcement is neither queued nor repeated, and its failure does not set lastFailureAt_,
    // so it cannot delay the queued plays. Even a refused token is only logged here; flush() is
    // what disconnects.
    if (failure) {
        log(QStringLiteral("listenbrainz: playing_now failed: ") + describe(*failure));
    }
}

void ListenBrainzService::enqueue(const ScrobblePlay& play)
{
    if (!isConnected() || !scrobblingEnabled_) {
        return;
    }
    // Whole seconds become milliseconds, 213 to 213000. ScrobbleDispatchPolicy lets through
    // lengths below 1e15 s only, so the product stays within a qint64.
    const std::optional<qint64> durationMs =
        play.durationSeconds ? std::optional<qint64>(*play.durationSeconds * 1000) : std::nullopt;
    // If the queue does not take the play, nothing has changed, so there is nothing to save or
    // send.
    if (!queue_.append(QueuedPlay{play.artist, play.track, play.album, play.timestamp, durationMs})) {
        return;
    }
    saveQueue();
    scheduleFlush(std::chrono::milliseconds(500));
}

void ListenBrainzService::scheduleFlush(Clock::Duration delay)
{
    schedule_.schedule(delay);
}

void ListenBrainzService::sendNow()
{
    // Has to come before the flush, which would otherwise still see the recent failure and put
    // itself off.
    lastFailureAt_ = 0;
    scheduleFlush(Clock::Duration::zero());
}

void ListenBrainzService::saveQueue()
{
    // Every change to the queue is followed by this call, which keeps the count in step with the
    // entries before stateChanged is emitted.
    queuedCount_ = static_cast<int>(queue_.entries().size());
    queue_.save();
    emit stateChanged();
}

bool ListenBrainzService::waitForQueueWrites(int timeoutMs)
{
    return queue_.waitForWrites(timeoutMs);
}

QCoro::Task<void> ListenBrainzService::flush(std::stop_token token)
{
    if (!isConnected() || queue_.entries().empty()) {
        co_return;
    }
    const double now = static_cast<double>(clock_.nowMs()) / 1000.0;
    // After a failure at second 1000, a flush at 1030 finds 30 < 60 and schedules another; from
    // 1060 on the batch is sent.
    if (now - lastFailureAt_ < kFailurePauseSeconds) {
        scheduleFlush(kPause);
        co_return;
    }
    // This is a copy, and the plays stay queued while it is sent, so a failure or a stop loses
    // none of them. A queue of 120 goes out as 50, 50 and 20.
    const std::vector<QueuedPlay> batch = queue_.head(kBatchSize);
    const std::optional<Failure> failure =
        co_await submit(ListenBrainzPolicy::listenType(batch.size()), batch, token);
    if (token.stop_requested()) {
        co_return;
    }
    if (!failure) {
        queue_.removeFront(batch.size());
        // back() needs a batch that is not empty, which the check at the top of flush() ensures.
        lastSubmittedDescription_ = batch.back().track + QStringLiteral(" by ") + batch.back().artist;
        saveQueue();
        log(QStringLiteral("listenbrainz: submitted batch=%1 remaining=%2")
                .arg(QString::number(batch.size()), QString::number(queue_.entries().size())));
        if (!queue_.entries().empty()) {
            scheduleFlush(std::chrono::seconds(2));
        }
        co_return;
    }
    if (failure->kind == Failure::Kind::invalidToken) {
        log(QStringLiteral("listenbrainz: token rejected; disconnecting"));
        // disconnect() empties the queue, so the plays are copied out first and put back after it.
        // They wait for the next accepted token, when validate() schedules a flush.
        std::vector<QueuedPlay> kept = queue_.entries();
        disconnect();
        queue_.replace(std::move(kept));
        saveQueue();
        // Set last because disconnect() clears the status message.
        setStatus(QStringLiteral("ListenBrainz rejected the token. Paste a fresh one to keep scrobbling."));
        co_return;
    }
    // `now` was read before the request went out, so the pause counts from then and is over by the
    // time the flush scheduled below runs.
    lastFailureAt_ = now;
    log(QStringLiteral("listenbrainz: flush failed, %1 queued: %2")
            .arg(QString::number(queue_.entries().size()), describe(*failure)));
    scheduleFlush(kPause);
}

void ListenBrainzService::run(std::function<QCoro::Task<void>(std::stop_token)> start)
{
    // The function given here must return the task of a member coroutine and not be a coroutine
    // itself: its captures die with `start` when run() returns, while the work goes on.
    start(stop_.get_token());
}

void ListenBrainzService::setStatus(std::optional<QString> message)
{
    statusMessage_ = std::move(message);
    emit stateChanged();
}

void ListenBrainzService::log(const QString& message)
{
    // Calling an empty std::function throws, so a service built without a log function skips the
    // call.
    if (log_) {
        log_(message, kCategory);
    }
}

QString ListenBrainzService::describe(const Failure& failure) const
{
    return ListenBrainzPolicy::describe(failure, config_.settingsPage);
}

} // namespace larkspin
