/*
 * Keeps the Last.fm sign-in and a saved queue of plays, and sends both plays and one-off calls
 * over HTTP. Public methods check the state and start a coroutine through run(), or ask schedule_
 * to run flush() later; each request goes through call(), which signs it and parses the reply.
 * Sign-in takes two steps joined by pendingToken_: authorise() fetches the token, and
 * completeWith() trades it for a session key after the user has approved it. Coroutines check
 * their stop token after waiting, before they touch members, because the service may be gone by
 * then. Changes become visible through stateChanged.
 */
#include "scrobbling/LastFMService.h"

#include "signin/KeychainStore.h"
#include "core/AppConfig.h"
#include "core/UserDefaults.h"
#include "core/json/JsonRead.h"
#include "net/HttpTransfer.h"
#include "platform/Opener.h"
#include "scrobbling/LastFMBuildKeys.h"
#include "scrobbling/ScrobbleServicePolicy.h"

#include <QCoreApplication>
#include <QDir>
#include <QNetworkAccessManager>
#include <QUrlQuery>

namespace larkspin {

namespace {

const QString kCategory = QStringLiteral("lastfm");
const QString kSessionKeyAccount = QStringLiteral("session-key");
const QString kUsernameAccount = QStringLiteral("username");
constexpr int kBatchSize = 50;
constexpr double kFailurePauseSeconds = 60;
// The same 60 seconds as kFailurePauseSeconds, in milliseconds. Keep the two equal: with a shorter
// wait, a scheduled retry would arrive inside the pause and only be put off again.
constexpr Clock::Duration kPause{60'000};

using LastFMPolicy::Failure;

// Missing, unreadable and empty text all come back as an empty string, so callers need just one
// isEmpty() test.
QString textOf(const QJsonObject& object, QStringView key)
{
    const auto value = JsonRead::text(object, key);
    return value && *value ? **value : QString();
}

} // namespace

LastFMService::Config LastFMService::Config::fromBuild(const QString& supportDir)
{
    Config c;
    // Trimming makes a key of nothing but whitespace empty, which isConfigured() then treats as
    // absent.
    c.apiKey = QStringLiteral(LARKSPIN_LASTFM_API_KEY_VALUE).trimmed();
    c.sharedSecret = QStringLiteral(LARKSPIN_LASTFM_SHARED_SECRET_VALUE).trimmed();
    c.endpoint = QUrl(QStringLiteral("https://ws.audioscrobbler.com/2.0/"));
    c.authPage = QUrl(QStringLiteral("https://www.last.fm/api/auth/"));
    c.userPage = QStringLiteral("https://www.last.fm/user/");
    c.keychainService = AppConfig::keychainService(QStringLiteral("com.larkspin.lastfm"));
    c.supportDir = supportDir;
    c.version = ScrobbleServicePolicy::version(QCoreApplication::applicationVersion());
    return c;
}

// The queue path is built from config_, not config, which has been moved from by then; config_
// must therefore stay declared before queue_. The schedule's callback runs flush() with a token
// supplied by schedule_, not one from stop_.
LastFMService::LastFMService(Config config, QNetworkAccessManager& network, Clock& clock, UserDefaults& defaults,
                             Opener& opener, LogFunction log, QObject* parent)
    : QObject(parent)
    , config_(std::move(config))
    , clock_(clock)
    , defaults_(defaults)
    , opener_(opener)
    , log_(std::move(log))
    , network_(network)
    , queue_(QDir(config_.supportDir).filePath(QLatin1String(queueFileName)),
             QueueFileFormat{QStringLiteral("timestamp"), QStringLiteral("duration")}, QStringLiteral("Larkspin.lastfmq"))
    , schedule_(*this, clock, [this](std::stop_token token) { return flush(token); })
{
    // Scrobbling is on until the user has stored a choice.
    scrobblingEnabled_ = defaults_.boolValue(QLatin1String(enabledKey), true);
}

LastFMService::~LastFMService()
{
    // Coroutines started by run() are not waited for. They hold their own token, which shares the
    // stop state and outlives this object, and they return on seeing the request.
    stop_.request_stop();
}

void LastFMService::start()
{
    const Result<void> loaded = queue_.load(QDateTime::currentDateTimeUtc());
    // A queue file that does not exist yet is normal and is not logged.
    if (!loaded && loaded.error().code != QLatin1String("not_found")) {
        log(QStringLiteral("lastfm: queue file unusable, kept aside: ") + loaded.error().message);
    }
    queuedCount_ = static_cast<int>(queue_.entries().size());
    emit stateChanged();
    // The queue is loaded first because restore() looks at its entries to decide whether a send is
    // due.
    run([this](std::stop_token token) { return restore(token); });
}

bool LastFMService::isConfigured() const
{
    return !config_.apiKey.isEmpty() && !config_.sharedSecret.isEmpty();
}

bool LastFMService::isConnected() const
{
    return sessionKey_.has_value() && username_ && !username_->isEmpty();
}

// Switching off stops new plays and now-playing calls. Plays already queued are still sent, as
// flush() does not look at this setting, and loves are unaffected.
void LastFMService::setScrobblingEnabled(bool on)
{
    scrobblingEnabled_ = on;
    defaults_.setBool(QLatin1String(enabledKey), on);
    emit stateChanged();
}

// ---- sign-in ----

QCoro::Task<void> LastFMService::restore(std::stop_token token)
{
    const QString service = config_.keychainService;
    const auto items = co_await KeychainStore::run([service] {
        return std::make_pair(KeychainStore::load(service, kSessionKeyAccount),
                              KeychainStore::load(service, kUsernameAccount));
    });
    if (token.stop_requested()) {
        co_return;
    }
    // A failure to read either item leaves the sign-in untouched and tells the user why they
    // appear signed out.
    if (!items.first || !items.second) {
        setStatus(QStringLiteral("Larkspin could not read the Last.fm sign-in from the keyring."));
    } else if (!isConnected() && !pendingToken_) {
        // Taken only if the user has not connected, or got as far as a pending token, while the
        // keyring was being read; otherwise stored values would overwrite the newer sign-in.
        sessionKey_ = *items.first;
        username_ = *items.second;
    }
    log(QStringLiteral("lastfm: configured=%1 connected=%2 queued=%3")
            .arg(isConfigured() ? QStringLiteral("true") : QStringLiteral("false"),
                 isConnected() ? QStringLiteral("true") : QStringLiteral("false"),
                 QString::number(queue_.entries().size())));
    emit stateChanged();
    if (isConnected() && !queue_.entries().empty()) {
        scheduleFlush(std::chrono::seconds(3));
    }
}

void LastFMService::beginAuthorisation()
{
    if (!isConfigured()) {
        setStatus(LastFMPolicy::describe(Failure::notConfigured()));
        return;
    }
    isAuthorising_ = true;
    setStatus(QStringLiteral("Opening Last.fm…"));
    run([this](std::stop_token token) { return authorise(token); });
}

QCoro::Task<void> LastFMService::authorise(std::stop_token token)
{
    const CallResult reply = co_await call(QStringLiteral("auth.getToken"), {}, false, token);
    if (token.stop_requested()) {
        co_return;
    }
    const QString requestToken = reply ? textOf(*reply, u"token") : QString();
    if (!reply || requestToken.isEmpty()) {
        // Failure ends the attempt. On success isAuthorising_ stays true until the sign-in is
        // completed, cancelled or expired.
        isAuthorising_ = false;
        setStatus(LastFMPolicy::describe(reply ? Failure::malformed() : reply.error()));
        co_return;
    }
    // Kept for completeAuthorisation(): Last.fm must be asked about the same token the user
    // approves in the browser.
    pendingToken_ = requestToken;
    QUrl page = config_.authPage;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("api_key"), config_.apiKey);
    query.addQueryItem(QStringLiteral("token"), requestToken);
    page.setQuery(query);
    if (page.isValid()) {
        opener_.open(page);
    }
    setStatus(QStringLiteral("Allow access in your browser, then click Done here."));
}

void LastFMService::completeAuthorisation()
{
    if (!pendingToken_) {
        setStatus(QStringLiteral("Click Connect first."));
        return;
    }
    setStatus(QStringLiteral("Checking with Last.fm…"));
    // The token is copied into the coroutine, since pendingToken_ may be reset while the request
    // is under way.
    run([this, requestToken = *pendingToken_](std::stop_token token) { return completeWith(requestToken, token); });
}

QCoro::Task<void> LastFMService::completeWith(QString requestToken, std::stop_token stop)
{
    LastFMPolicy::Parameters params{{QStringLiteral("token"), requestToken}};
    const CallResult reply = co_await call(QStringLiteral("auth.getSession"), params, false, stop);
    if (stop.stop_requested()) {
        co_return;
    }
    QString key;
    QString name;
    if (reply) {
        const auto session = JsonRead::object(*reply, u"session");
        if (session && *session) {
            key = textOf(**session, u"key");
            name = textOf(**session, u"name");
        }
    }
    // A successful reply without both a key and a name counts as malformed, so a half-complete
    // session is not stored.
    if (!reply || key.isEmpty() || name.isEmpty()) {
        const Failure failure = reply ? Failure::malformed() : reply.error();
        // Code 14 means the user has not approved the token yet. The token and isAuthorising_ stay
        // as they are, so Done can be clicked again.
        if (failure.kind == Failure::Kind::api && failure.code == 14) {
            setStatus(QStringLiteral("Not allowed yet. Finish in the browser, then click Done again."));
        } else if (failure.kind == Failure::Kind::api && failure.code == 15) {
            // An expired token cannot be approved any more; dropping it makes the user start over
            // with a new one.
            pendingToken_.reset();
            isAuthorising_ = false;
            setStatus(QStringLiteral("That link expired. Click Connect again."));
        } else {
            // Other failures, such as a lost connection, keep the token too, so the same step can
            // be retried.
            setStatus(LastFMPolicy::describe(failure));
        }
        co_return;
    }
    sessionKey_ = key;
    username_ = name;
    pendingToken_.reset();
    isAuthorising_ = false;
    // Comes after the fields are set, so listeners woken by its stateChanged already see the
    // connected state.
    setStatus(std::nullopt);
    log(QStringLiteral("lastfm: connected"));
    if (!queue_.entries().empty()) {
        scheduleFlush(std::chrono::seconds(1));
    }
    // The session is in use before it is stored, so a keyring that refuses costs the user only the
    // next launch's sign-in.
    co_await storeCredentials(key, name, stop);
}

void LastFMService::cancelAuthorisation()
{
    pendingToken_.reset();
    isAuthorising_ = false;
    setStatus(std::nullopt);
}

// Signs out and throws away the queued plays. A caller that wants to keep them must copy the
// entries first and put them back afterwards, as flush() does.
void LastFMService::disconnect()
{
    sessionKey_.reset();
    username_.reset();
    pendingToken_.reset();
    isAuthorising_ = false;
    // Cleared directly rather than through setStatus(): saveQueue() emits stateChanged once
    // everything has been reset.
    statusMessage_.reset();
    queue_.replace({});
    saveQueue();
    log(QStringLiteral("lastfm: disconnected"));
    run([this](std::stop_token token) { return storeCredentials(std::nullopt, std::nullopt, token); });
}

// A failed save or delete shows: otherwise the sign-in would hold for this
// run and be gone, or back, at the next launch without a word.
QCoro::Task<void> LastFMService::storeCredentials(std::optional<QString> key, std::optional<QString> name,
                                                  std::stop_token token)
{
    // The work handed to the keychain captures copies and not this, so it does not depend on the
    // service staying alive.
    const QString service = config_.keychainService;
    const Result<void> stored = co_await KeychainStore::run([service, key, name] {
        return storeKeychainPair(service, kSessionKeyAccount, kUsernameAccount, key, name);
    });
    if (token.stop_requested() || stored) {
        co_return;
    }
    setStatus(key ? QStringLiteral("Signed in for now, but the keyring refused to keep it: Last.fm will ask again "
                                   "next time.")
                  : QStringLiteral("Signed out for now, but the keyring refused to forget the sign-in: it will "
                                   "be back next time."));
}

// ---- calls ----

QCoro::Task<LastFMService::CallResult> LastFMService::call(QString method, LastFMPolicy::Parameters params, bool post,
                                                           std::stop_token token)
{
    // Checks come before signing, so nothing leaves without keys or to an address the policy
    // refuses. Only the two sign-in calls use GET; the others pass post as true.
    if (!isConfigured()) {
        co_return tl::unexpected(Failure::notConfigured());
    }
    if (!ScrobbleServicePolicy::isAllowedAddress(config_.endpoint)) {
        co_return tl::unexpected(Failure::unreachable());
    }
    // The session key is read here, before the request is awaited, so a sign-out during the
    // request does not change what was signed.
    const LastFMPolicy::Parameters sent =
        LastFMPolicy::signedParameters(method, std::move(params), config_.apiKey, config_.sharedSecret, sessionKey_);
    const QByteArray encoded = LastFMPolicy::encode(sent);
    QUrl url = config_.endpoint;
    if (!post) {
        url.setQuery(QString::fromLatin1(encoded), QUrl::StrictMode);
    }
    QNetworkRequest request = Http::makeGetRequest(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, ScrobbleServicePolicy::userAgent(config_.version));
    HttpOptions options;
    options.limits = ScrobbleServicePolicy::limits();
    const HttpResult reply =
        post ? co_await Http::post(network_, request, "application/x-www-form-urlencoded", encoded, clock_, token,
                                   options)
             : co_await Http::get(network_, request, clock_, token, options);
    if (!reply) {
        // Every transport failure becomes unreachable; the HTTP layer's own error is not passed
        // on.
        co_return tl::unexpected(Failure::unreachable());
    }
    co_return LastFMPolicy::parseReply(reply->status, reply->body);
}

void LastFMService::announceNowPlaying(const QString& artist, const QString& track, const QString& album)
{
    if (!isConnected() || !scrobblingEnabled_ || !isConfigured()) {
        return;
    }
    LastFMPolicy::Parameters params{{QStringLiteral("artist"), artist}, {QStringLiteral("track"), track}};
    if (!album.isEmpty()) {
        params.insert(QStringLiteral("album"), album);
    }
    // Sent once and not queued: a failure is only logged, and success is silent because the
    // success line is empty.
    run([this, params](std::stop_token token) {
        return send(QStringLiteral("track.updateNowPlaying"), params, QStringLiteral("lastfm: now playing failed: "),
                    QString(), token);
    });
}

void LastFMService::setLoved(const QString& artist, const QString& track, bool loved)
{
    const QString a = artist.trimmed();
    const QString t = track.trimmed();
    // The scrobbling switch is left out on purpose of this test's three conditions: loves need a
    // connection, keys and two names that are not blank.
    if (!isConnected() || !isConfigured() || a.isEmpty() || t.isEmpty()) {
        return;
    }
    LastFMPolicy::Parameters params{{QStringLiteral("artist"), a}, {QStringLiteral("track"), t}};
    run([this, params, loved](std::stop_token token) {
        return send(loved ? QStringLiteral("track.love") : QStringLiteral("track.unlove"), params,
                    QStringLiteral("lastfm: love failed: "),
                    loved ? QStringLiteral("lastfm: loved") : QStringLiteral("lastfm: unloved"), token);
    });
}

QCoro::Task<void> LastFMService::send(QString method, LastFMPolicy::Parameters params, QString failurePrefix,
                                      QString successLine, std::stop_token token)
{
    const CallResult reply = co_await call(method, std::move(params), true, token);
    if (token.stop_requested()) {
        co_return;
    }
    if (!reply) {
        // Even a rejected session is only logged here; flush() is where that leads to a sign-out.
        log(failurePrefix + LastFMPolicy::describe(reply.error()));
    } else if (!successLine.isEmpty()) {
        log(successLine);
    }
}

// ---- the queue ----

void LastFMService::enqueue(const ScrobblePlay& play)
{
    if (!isConnected() || !scrobblingEnabled_ || !isConfigured()) {
        return;
    }
    // When append() returns false there is nothing to save or send.
    if (!queue_.append(QueuedPlay{play.artist, play.track, play.album, play.timestamp, play.durationSeconds})) {
        return;
    }
    saveQueue();
    scheduleFlush(std::chrono::milliseconds(500));
}

void LastFMService::scheduleFlush(Clock::Duration delay)
{
    schedule_.schedule(delay);
}

void LastFMService::sendNow()
{
    // Zero stands for "no recent failure", so the pause test in flush() passes as long as the
    // clock reads 60 seconds or more.
    lastFlushFailureAt_ = 0;
    scheduleFlush(Clock::Duration::zero());
}

// Call this after each change to queue_: it brings queuedCount_ up to date, saves the file and
// notifies listeners together.
void LastFMService::saveQueue()
{
    queuedCount_ = static_cast<int>(queue_.entries().size());
    queue_.save();
    emit stateChanged();
}

bool LastFMService::waitForQueueWrites(int timeoutMs)
{
    return queue_.waitForWrites(timeoutMs);
}

// Sends one batch from the front and schedules the next, so 120 plays go as 50, 50 and 20, two
// seconds apart. Plays leave the queue only after a successful reply, so a failed batch stays at
// the front for the next attempt.
QCoro::Task<void> LastFMService::flush(std::stop_token token)
{
    if (!isConnected() || !isConfigured() || queue_.entries().empty()) {
        co_return;
    }
    const double now = static_cast<double>(clock_.nowMs()) / 1000.0;
    // A new play schedules a send of its own, so flush() can run during the pause. At 30 seconds
    // after a failure it sends nothing and waits another 60.
    if (now - lastFlushFailureAt_ < kFailurePauseSeconds) {
        scheduleFlush(kPause);
        co_return;
    }
    const std::vector<QueuedPlay> batch = queue_.head(kBatchSize);
    const CallResult reply =
        co_await call(QStringLiteral("track.scrobble"), LastFMPolicy::batchParameters(batch), true, token);
    if (token.stop_requested()) {
        co_return;
    }
    const int size = static_cast<int>(batch.size());
    if (reply) {
        const int accepted = LastFMPolicy::acceptedCount(*reply, size);
        // The whole batch goes, even if Last.fm accepted 48 of 50: plays it ignored are not sent
        // again. The accepted figure only feeds the session count and the log.
        queue_.removeFront(batch.size());
        lastScrobbledDescription_ = batch.back().track + QStringLiteral(" by ") + batch.back().artist;
        sessionScrobbleCount_ += accepted;
        saveQueue();
        log(QStringLiteral("lastfm: scrobbled batch=%1 accepted=%2 remaining=%3")
                .arg(QString::number(size), QString::number(accepted), QString::number(queue_.entries().size())));
        if (!queue_.entries().empty()) {
            scheduleFlush(std::chrono::seconds(2));
        }
        co_return;
    }
    const Failure& failure = reply.error();
    // Codes 9 and 4 mean the session itself is refused, so retrying with the same key is
    // pointless.
    if (failure.kind == Failure::Kind::api && (failure.code == 9 || failure.code == 4)) {
        log(QStringLiteral("lastfm: session rejected (%1); disconnecting").arg(failure.code));
        // Copied first because disconnect() empties the queue; the plays then wait for the next
        // sign-in.
        std::vector<QueuedPlay> kept = queue_.entries();
        disconnect();
        queue_.replace(std::move(kept));
        saveQueue();
        // Must follow disconnect(), which clears the status message.
        setStatus(QStringLiteral("Last.fm signed Larkspin out. Connect again to keep scrobbling."));
        co_return;
    }
    // This is the time from before the request, so a retry 60 seconds after the reply is at least
    // 60 seconds past it and gets through the pause test.
    lastFlushFailureAt_ = now;
    log(QStringLiteral("lastfm: flush failed, %1 queued: %2")
            .arg(QString::number(queue_.entries().size()), LastFMPolicy::describe(failure)));
    scheduleFlush(kPause);
}

// ---- helpers ----

void LastFMService::run(std::function<QCoro::Task<void>(std::stop_token)> start)
{
    // QCoro tasks start at once and carry on after the returned Task is dropped. The coroutines
    // take their arguments by value, since the lambda that started them is gone by the time they
    // resume.
    start(stop_.get_token());
}

void LastFMService::setStatus(std::optional<QString> message)
{
    statusMessage_ = std::move(message);
    emit stateChanged();
}

void LastFMService::log(const QString& message)
{
    if (log_) {
        log_(message, kCategory);
    }
}

} // namespace larkspin
