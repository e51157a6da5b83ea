/*
 * Keeps the state of the link to one Subsonic server and publishes it through change signals. At
 * launch it reads the stored sign-in, headers and pins, refuses a stored HTTP address that is not
 * local, and then pings the server; the answer sets the connection state and may load the library.
 * Waking, activation and a keyring unlock lead back into the same path, which first repeats the
 * stored read if that has not yet succeeded. The coroutines share flags on the main thread and
 * hold a copy of the lifetime token, since the object may be gone when they resume.
 */
#include "sources/subsonic/SubsonicConnection.h"

#include "logging/Logger.h"
#include "core/async/Clock.h"
#include "core/async/SerialQueue.h"
#include "platform/KeychainBackend.h"
#include "sources/subsonic/SubsonicConnectionPolicy.h"
#include "sources/subsonic/SubsonicCredentialsStore.h"
#include "sources/subsonic/SubsonicHeadersStore.h"
#include "sources/subsonic/SubsonicHostPolicy.h"
#include "sources/subsonic/SubsonicLogPolicy.h"
#include "sources/subsonic/SubsonicSession.h"
#include "sources/subsonic/SubsonicTrustCoordinator.h"
#include "sources/subsonic/SubsonicTrustStore.h"

#include <QGuiApplication>
#include <QHostInfo>

namespace larkspin {

SubsonicConnection::SubsonicConnection(Clock& clock, SubsonicSession& session, LibraryLoad loadLibrary,
                                       QObject* parent)
    : QObject(parent), client_(std::make_unique<SubsonicClient>(session, clock)),
      logger_(std::make_unique<Logger>(SubsonicLogPolicy::logPath())), clock_(clock), session_(session),
      loadLibrary_(std::move(loadLibrary)),
      resolver_([](const QString& host) { return QHostInfo::fromName(host).addresses(); }),
      lookupQueue_(std::make_unique<SerialQueue>(QStringLiteral("Larkspin.SubsonicHostLookup")))
{
    registerAppEventObservers();
    refreshCustomHeaderNames();
    // Assigned directly, without a signal, because nothing can be connected to this object yet.
    certificatePrompt_ = session_.trust().storedPrompt();
    validationTask_.replace([this](std::stop_token) -> QCoro::Task<> { co_await validateStoredConnection(); });
}

SubsonicConnection::~SubsonicConnection()
{
    // The stop comes before the cancels and close(): a coroutine that resumes because its request
    // ended must already find the token stopped, or it would go on to use members that are being
    // destroyed.
    lifetime_.request_stop();
    healthCheckTask_.cancel();
    validationTask_.cancel();
    // Requests still on their way end now as cancelled: their coroutines
    // resume, see their owner is gone and return, instead of staying
    // suspended (and never freed) once nothing can answer them.
    client_->close();
}

void SubsonicConnection::registerAppEventObservers()
{
    // The cast gives null when the application object is not a QGuiApplication; activation then
    // triggers no check and the rest still works.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(gui, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) {
                applicationBecameActive();
            }
        });
    }
    connect(&session_.trust(), &SubsonicTrustCoordinator::certificatePromptChanged, this,
            &SubsonicConnection::refreshCertificatePrompt);
}

void SubsonicConnection::applicationBecameActive()
{
    scheduleHealthCheck(QStringLiteral("app-active"), false);
}

void SubsonicConnection::systemDidWake()
{
    // Forced, so a wake shortly after the last check still pings, whereas activation respects the
    // minimum interval.
    scheduleHealthCheck(QStringLiteral("system-wake"), true);
}

void SubsonicConnection::secretStoreUnlocked()
{
    // The flag is set only after all three stored items were read, so an unlock after a partial
    // read starts the whole read again.
    if (storedItemsRead_) {
        return;
    }
    log(QStringLiteral("subsonic: keyring unlocked; reading the sign-in"));
    validationTask_.replace([this](std::stop_token) -> QCoro::Task<> { co_await validateStoredConnection(); });
}

void SubsonicConnection::setServerURL(const QString& text)
{
    if (serverURL_ != text) {
        serverURL_ = text;
        emit serverURLChanged();
        // The pinned host is worked out from the typed address, so it can change with each edit
        // even though no pin did.
        emit pinsChanged();
    }
}

void SubsonicConnection::setUsername(const QString& text)
{
    if (username_ != text) {
        username_ = text;
        emit usernameChanged();
    }
}

void SubsonicConnection::setConnectionState(ConnectionState state)
{
    // The comparison includes the message, so a second error with a different text is still
    // announced.
    if (!(connectionState_ == state)) {
        connectionState_ = std::move(state);
        emit connectionStateChanged();
    }
}

void SubsonicConnection::setLoading(bool loading)
{
    if (isLoading_ != loading) {
        isLoading_ = loading;
        emit isLoadingChanged();
    }
}

void SubsonicConnection::setStorageWarning(const QString& text)
{
    if (storageWarning_ != text) {
        storageWarning_ = text;
        emit storageWarningChanged();
    }
}

QString SubsonicConnection::connectionStateName() const
{
    switch (connectionState_.kind) {
    case ConnectionState::Kind::disconnected:
        return QStringLiteral("disconnected");
    case ConnectionState::Kind::connected:
        return QStringLiteral("connected");
    case ConnectionState::Kind::error:
        return QStringLiteral("error");
    }
    return {};
}

void SubsonicConnection::refreshCertificatePrompt()
{
    const std::optional<SubsonicCertificatePrompt> prompt = session_.trust().storedPrompt();
    if (certificatePrompt_ != prompt) {
        certificatePrompt_ = prompt;
        emit certificatePromptChanged();
    }
}

void SubsonicConnection::refreshCustomHeaderNames()
{
    QStringList names;
    for (const SubsonicCustomHeader& header : session_.headers().load()) {
        names.append(header.name);
    }
    if (names != customHeaderNames_) {
        customHeaderNames_ = names;
        emit customHeaderNamesChanged();
    }
}

void SubsonicConnection::log(const QString& line)
{
    // Each line passes the query redaction here, so callers can log text without doing it
    // themselves.
    logger_->log(SubsonicLogPolicy::redactQueries(line));
}

bool SubsonicConnection::allowsInsecureHTTP(const QUrl& url) const
{
    return SubsonicHostPolicy::allowsInsecureHTTP(url, [this](const QString& host) {
        // A host that was never looked up yields an empty list, the same as one whose lookup found
        // nothing. Call resolveForHTTP first when the answer must rest on real addresses.
        return resolvedHosts_.value(SubsonicHostPolicy::hostKey(host));
    });
}

// Looks up a single-label name and remembers its addresses for allowsInsecureHTTP, which cannot
// wait itself. Other hosts return at once and leave no entry.
QCoro::Task<> SubsonicConnection::resolveForHTTP(QString host)
{
    const QString key = SubsonicHostPolicy::hostKey(host);
    if (!SubsonicHostPolicy::isSingleLabelName(key) || !resolver_) {
        co_return;
    }
    // The lookup gets its own copies of the resolver and the key, so it needs nothing from this
    // object if that is destroyed meanwhile. QHostInfo::fromName blocks, which is why it runs on
    // the queue.
    auto resolver = resolver_;
    const std::stop_token lifetime = lifetime_.get_token();
    QList<QHostAddress> addresses = co_await lookupQueue_->run([resolver, key] { return resolver(key); });
    if (!lifetime.stop_requested()) {
        // An empty result is stored too; from then on the name is judged by its addresses and no
        // longer by its name alone. A later lookup replaces the entry.
        resolvedHosts_.insert(key, addresses);
    }
}

std::optional<QUrl> SubsonicConnection::normalizedServerURL() const
{
    std::optional<QUrl> stored;
    if (const std::optional<SubsonicCredentials> credentials = session_.credentials().load()) {
        stored = credentials->serverURL;
    }
    return SubsonicConnectionPolicy::normalizedServerURL(serverURL_, stored);
}

std::optional<QString> SubsonicConnection::serverURLSecurityMessage() const
{
    const std::optional<QUrl> url = normalizedServerURL();
    if (!url || url->scheme().toLower() != u"http") {
        return std::nullopt;
    }
    // A single-label name not yet looked up is judged by its name alone here;
    // the connection test looks it up before any secret is sent.
    const bool allowed = SubsonicHostPolicy::isSingleLabelName(url->host()) &&
                                 !resolvedHosts_.contains(SubsonicHostPolicy::hostKey(url->host()))
                             ? SubsonicHostPolicy::isPrivateHost(url->host())
                             : allowsInsecureHTTP(*url);
    // Plain HTTP gets a message either way: a warning when allowed, a refusal when not. Only a
    // missing address or another scheme gives none.
    return allowed ? QStringLiteral("Warning: HTTP is allowed only for local-network Subsonic servers. Prefer HTTPS.")
                   : QStringLiteral("Public HTTP servers are blocked. Use HTTPS for this host.");
}

void SubsonicConnection::scheduleHealthCheck(const QString& reason, bool force)
{
    if (!storedItemsRead_) {
        // The Keychain could not be read at launch: try again.
        if (!validationTask_.isRunning()) {
            // Started only when no read is running, so repeated activations do not restart one
            // that is still waiting for the keyring.
            validationTask_.replace([this](std::stop_token) -> QCoro::Task<> { co_await validateStoredConnection(); });
        }
        return;
    }
    if (!session_.credentials().isConfigured()) {
        setConnectionState(ConnectionState::disconnected());
        return;
    }
    if (isHealthCheckInFlight_) {
        return;
    }
    // With a last check at 10,000 ms, an unforced one at 15,000 is dropped (5,000 < 6,000) and one
    // at 16,000 runs.
    if (!force && clock_.nowMs() - lastHealthCheckAtMs_ < healthCheckMinIntervalMs) {
        return;
    }
    healthCheckTask_.replace(
        [this, reason, force](std::stop_token) -> QCoro::Task<> { co_await performHealthCheck(reason, force); });
}

QCoro::Task<> SubsonicConnection::performHealthCheck(QString reason, bool force)
{
    // The guards of scheduleHealthCheck are repeated because validateStoredConnection comes here
    // directly, and because the state may have changed since the check was scheduled.
    if (!session_.credentials().isConfigured()) {
        setConnectionState(ConnectionState::disconnected());
        co_return;
    }
    if (isHealthCheckInFlight_) {
        co_return;
    }
    if (!force && clock_.nowMs() - lastHealthCheckAtMs_ < healthCheckMinIntervalMs) {
        co_return;
    }
    isHealthCheckInFlight_ = true;
    // Taken before the ping, so the interval runs from the start of a check and a failed one
    // counts as well.
    lastHealthCheckAtMs_ = clock_.nowMs();
    const std::stop_token lifetime = lifetime_.get_token();
    const SubsonicResult<SubsonicResponseBody> ping = co_await client_->requestJSON(QStringLiteral("ping"), {});
    if (lifetime.stop_requested()) {
        // The in-flight flag is left set here: the object is gone and must not be touched.
        co_return;
    }
    if (ping) {
        // Only the change to connected logs and loads the library; further good pings do nothing.
        // The flag stays up during the load, so no second check starts beside it.
        if (connectionState_.kind != ConnectionState::Kind::connected) {
            setConnectionState(ConnectionState::connected());
            log(QStringLiteral("subsonic: health check ok reason=") + reason);
            co_await loadLibrary_(true);
            if (lifetime.stop_requested()) {
                co_return;
            }
        }
    } else {
        setConnectionState(ConnectionState::error(ping.error().description()));
        log(QStringLiteral("subsonic: health check failed reason=%1 %2").arg(reason, ping.error().logSuffix()));
    }
    isHealthCheckInFlight_ = false;
}

QCoro::Task<bool> SubsonicConnection::restoreStoredItems()
{
    const std::stop_token lifetime = lifetime_.get_token();
    // Reports a failed read as an error state, never as disconnected, which would claim that no
    // sign-in exists. It uses this object, so call it only after the lifetime check.
    const auto unreadable = [this](const Error& error) {
        log(QStringLiteral("subsonic: keychain not readable code=") + error.code);
        if (error.code == KeychainBackend::kLocked) {
            // Locked is not signed out: the sign-in is read once it unlocks.
            setConnectionState(ConnectionState::error(QStringLiteral(
                "The keyring is locked. Larkspin signs in to the server as soon as the keyring is unlocked.")));
            emit secretStoreLocked();
            return;
        }
        setConnectionState(ConnectionState::error(
            QStringLiteral("The keyring could not be read. Larkspin tries again when it is next active.")));
    };
    const Result<void> credentials = co_await session_.credentials().restore();
    if (lifetime.stop_requested()) {
        co_return false;
    }
    // Without the sign-in the other two reads are not attempted; a later retry begins again from
    // here.
    if (!credentials) {
        unreadable(credentials.error());
        co_return false;
    }
    if (const std::optional<SubsonicCredentials> stored = session_.credentials().load()) {
        // What the user typed since launch stays.
        if (serverURL_.isEmpty() && username_.isEmpty()) {
            // Filled in only when both fields are empty. If the user has typed just a username,
            // the stored address is not put beside it, which would mix two sign-ins.
            setServerURL(stored->serverURL.toString(QUrl::FullyEncoded));
            setUsername(stored->username);
        }
    }
    const Result<void> headers = co_await session_.headers().restore();
    if (lifetime.stop_requested()) {
        co_return false;
    }
    refreshCustomHeaderNames();
    const Result<void> pins = co_await session_.trust().pins().restore();
    if (lifetime.stop_requested()) {
        co_return false;
    }
    emit pinsChanged();
    // Headers and pins have both been tried by now. The first failure is reported and ends the
    // loop, so two failures give one message and one signal.
    for (const Result<void>* read : {&headers, &pins}) {
        if (!*read) {
            unreadable(read->error());
            co_return false;
        }
    }
    // Set last, since scheduleHealthCheck and secretStoreUnlocked take it to mean that no further
    // read is needed.
    storedItemsRead_ = true;
    co_return true;
}

void SubsonicConnection::warnIfWriteFails(QCoro::Task<Result<void>> write, QString failure)
{
    // The lambda captures nothing on purpose: its closure dies at the end of this statement, while
    // parameters are copied into the coroutine frame and outlive it. The returned task is dropped
    // and the coroutine runs on alone, so `self` may be used only after the token check.
    [](SubsonicConnection* self, std::stop_token lifetime, QCoro::Task<Result<void>> write,
       QString failure) -> QCoro::Task<> {
        const Result<void> written = co_await std::move(write);
        if (!lifetime.stop_requested() && !written) {
            self->setStorageWarning(failure);
        }
    }(this, lifetime_.get_token(), std::move(write), std::move(failure));
}

QCoro::Task<> SubsonicConnection::validateStoredConnection()
{
    const std::stop_token lifetime = lifetime_.get_token();
    // Noted before the wait. If it was 2 and is 3 afterwards, a connection test began in between
    // and its result must not be overwritten.
    const quint64 testsBefore = connectionTests_;
    const bool restored = co_await restoreStoredItems();
    if (lifetime.stop_requested() || !restored) {
        co_return;
    }
    // A connection test that started while the Keychain was read checks the
    // server itself, whether it is still running or has already answered.
    if (isLoading() || connectionTests_ != testsBefore
        || connectionState_.kind == ConnectionState::Kind::connected) {
        co_return;
    }
    const std::optional<SubsonicCredentials> stored = session_.credentials().load();
    if (!stored) {
        setConnectionState(ConnectionState::disconnected());
        co_return;
    }
    if (stored->serverURL.scheme().toLower() == u"http") {
        // The lookup has to finish before the test below, which reads only remembered addresses.
        co_await resolveForHTTP(stored->serverURL.host());
        if (lifetime.stop_requested()) {
            co_return;
        }
        if (!allowsInsecureHTTP(stored->serverURL)) {
            setConnectionState(ConnectionState::error(
                SubsonicClientError::make(SubsonicClientError::Kind::insecureServerURL).description()));
            log(QStringLiteral("subsonic: rejected stored public HTTP server URL"));
            // Leaves before the health check, so no signed request goes to a refused address.
            co_return;
        }
    }
    // Forced, because the start-up check must not be dropped for coming too soon after another.
    co_await performHealthCheck(QStringLiteral("validate-stored"), true);
}

void SubsonicConnection::stopChecks()
{
    healthCheckTask_.cancel();
    // Cleared together with the time of the last check, so that neither the flag nor the interval
    // of a stopped check holds back the first one for a new server.
    isHealthCheckInFlight_ = false;
    lastHealthCheckAtMs_ = 0;
}

void SubsonicConnection::forget()
{
    // Both caches are emptied at once; the Keychain deletes follow.
    QCoro::Task<Result<void>> credentialsCleared = session_.credentials().clear();
    // Both deletes are started before either is awaited, and the header names can be refreshed
    // straight away from the emptied cache. Pinned certificates are not removed here.
    QCoro::Task<Result<void>> headersCleared = session_.headers().clear();
    refreshCustomHeaderNames();
    session_.trust().publish(std::nullopt);
    // Publishing may already have cleared the mirrored prompt through the coordinator's signal;
    // the test avoids announcing it twice.
    if (certificatePrompt_) {
        certificatePrompt_.reset();
        emit certificatePromptChanged();
    }
    setConnectionState(ConnectionState::disconnected());
    setServerURL(QString());
    setUsername(QString());
    // Clears an older warning before the two writes are watched, so a failure of either one is not
    // wiped out. They share a text, so it does not matter which fails.
    setStorageWarning(QString());
    const QString failure = QStringLiteral(
        "The server was forgotten for this session, but the keyring could not remove its sign-in.");
    warnIfWriteFails(std::move(credentialsCleared), failure);
    warnIfWriteFails(std::move(headersCleared), failure);
}

// Adds a header or replaces the one with the same name, ignoring case. The checks run before
// anything changes, so a returned message means that the list is as it was.
std::optional<QString> SubsonicConnection::addCustomHeader(const QString& name, const QString& value)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        return QStringLiteral("Enter a header name.");
    }
    if (SubsonicHeadersStore::reservedHeaderNames().contains(trimmed.toLower())) {
        return trimmed + QStringLiteral(" is set by Larkspin and cannot be overridden.");
    }
    if (!SubsonicHeadersStore::sanitised(trimmed, value)) {
        return QStringLiteral("That header name or value is not valid.");
    }
    QList<SubsonicCustomHeader> headers = session_.headers().load();
    // The old entry goes before the size is checked, so a full list still accepts a new value for
    // "X-Key" given as "x-key". The removal is on a local copy and is lost if the limit refuses
    // the header.
    headers.removeIf([&](const SubsonicCustomHeader& h) { return h.name.toLower() == trimmed.toLower(); });
    if (headers.size() >= SubsonicHeadersStore::maxHeaders) {
        return QStringLiteral("You can add up to %1 headers.").arg(SubsonicHeadersStore::maxHeaders);
    }
    headers.append({trimmed, value});
    QCoro::Task<Result<void>> saved = session_.headers().save(headers);
    // Reads the names back from the store's cache while the write may still be running, so the
    // list follows the session and not the keyring.
    refreshCustomHeaderNames();
    // Only the count is logged, as header values can hold secrets.
    log(QStringLiteral("subsonic: custom headers updated count=%1").arg(customHeaderNames_.size()));
    setStorageWarning(QString());
    warnIfWriteFails(std::move(saved),
                     QStringLiteral("The header is used for this session, but the keyring could not save it."));
    return std::nullopt;
}

void SubsonicConnection::removeCustomHeader(const QString& name)
{
    QList<SubsonicCustomHeader> headers = session_.headers().load();
    // A name that matches nothing leaves the list as it was, but it is still saved and any older
    // storage warning is cleared.
    headers.removeIf([&](const SubsonicCustomHeader& h) { return h.name.toLower() == name.toLower(); });
    QCoro::Task<Result<void>> saved = session_.headers().save(headers);
    refreshCustomHeaderNames();
    log(QStringLiteral("subsonic: custom headers updated count=%1").arg(customHeaderNames_.size()));
    setStorageWarning(QString());
    warnIfWriteFails(std::move(saved), QStringLiteral("The header list is changed for this session, but the "
                                                      "keyring could not save it."));
}

// Gives the host key under which the current address has a pin, or none. The key is built from the
// host alone, so the port plays no part.
std::optional<QString> SubsonicConnection::pinnedCertificateHost() const
{
    const std::optional<QUrl> url = normalizedServerURL();
    if (!url || url->host().isEmpty()) {
        return std::nullopt;
    }
    const QString key = SubsonicHostPolicy::hostKey(url->host());
    if (!session_.trust().pins().loadAll().contains(key)) {
        return std::nullopt;
    }
    return key;
}

void SubsonicConnection::forgetPinnedCertificate()
{
    const std::optional<QString> host = pinnedCertificateHost();
    if (!host) {
        return;
    }
    emit pinsChanged();
    // Pins are saved as one map, so it is loaded, loses this host and is written back whole; the
    // pins of other hosts stay.
    QMap<QString, QString> pins = session_.trust().pins().loadAll();
    pins.remove(*host);
    QCoro::Task<Result<void>> saved = session_.trust().pins().persist(pins);
    setStorageWarning(QString());
    warnIfWriteFails(std::move(saved), QStringLiteral("The certificate is forgotten for this session, but the "
                                                      "keyring could not remove it."));
    session_.trust().publish(std::nullopt);
    // Brings the mirrored prompt in line before returning, so the caller does not see the
    // withdrawn one.
    refreshCertificatePrompt();
}

} // namespace larkspin
