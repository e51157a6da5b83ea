#include "bridge/YouTubeSafariExtensionBridge.h"

#include "logging/LogService.h"
#include "bridge/YouTubeBridgePolicy.h"
#include "bridge/YouTubeBrowserPolicy.h"
#include "bridge/YouTubeSafariExtensionBridge_Private.h"
#include "core/Normalizer.h"
#include "platform/standin/StandinSafariExtensionMessenger.h"

#include <QPointer>
#include <QTcpServer>

namespace larkspin {

using bridgedetail::flag;

YouTubeSafariExtensionBridge::YouTubeSafariExtensionBridge(Clock& clock, AppNotifications& notifications,
                                                           Settings settings, QObject* parent)
    : QObject(parent), m_clock(clock), m_notifications(notifications), m_settings(std::move(settings))
{
    if (m_settings.port == 0) {
        m_settings.port = YouTubeBridgeConstants::loopbackPortIn(QProcessEnvironment::systemEnvironment());
    }
    m_safariMessenger = m_settings.safari;
    if (!m_safariMessenger) {
        m_ownedSafari = std::make_unique<StandinSafariExtensionMessenger>();
        m_safariMessenger = m_ownedSafari.get();
    }
}

YouTubeSafariExtensionBridge::~YouTubeSafariExtensionBridge()
{
    m_stop.request_stop();
    // Waiting coroutines get their answer; callers' own callbacks may point
    // at what is already gone, so they are dropped.
    failPendingPings();
    auto acks = std::exchange(m_pendingAcks, {});
    for (auto& [id, entry] : acks) {
        if (entry.awaited) {
            entry.done(std::nullopt);
        }
    }
    const auto close = [](Connection* c) {
        if (c && c->socket) {
            c->socket->disconnect();
            c->socket->abort();
            delete c->socket;
        }
    };
    for (auto& [raw, c] : m_pending) {
        close(c.get());
    }
    for (auto& [raw, c] : m_safari) {
        close(c.get());
    }
    close(m_chrome.get());
}

void YouTubeSafariExtensionBridge::log(const QString& line) const
{
    if (m_settings.log) {
        m_settings.log(line);
        return;
    }
    LogService::shared().log(line, QStringLiteral("youtube"));
}

void YouTubeSafariExtensionBridge::setStatus(const Status& status)
{
    if (status == m_status) {
        return;
    }
    m_status = status;
    emit statusChanged();
}

void YouTubeSafariExtensionBridge::setChromeBrowserBundleID(const std::optional<QString>& id)
{
    if (id == m_chromeBrowserBundleID) {
        return;
    }
    m_chromeBrowserBundleID = id;
    emit chromeBrowserBundleIDChanged();
}

QString YouTubeSafariExtensionBridge::bridgeToken() const
{
    return m_settings.token.isEmpty() ? YouTubeBridgeConstants::token() : m_settings.token;
}

bool YouTubeSafariExtensionBridge::tokenMatches(const std::optional<QString>& token) const
{
    if (!token) {
        return false;
    }
    return m_settings.token.isEmpty() ? YouTubeBridgeConstants::tokenMatches(*token) : *token == m_settings.token;
}

YouTubeBridgeMessage YouTubeSafariExtensionBridge::baseMessage(YouTubeBridgeMessageType type) const
{
    YouTubeBridgeMessage m;
    m.type = type;
    m.token = bridgeToken();
    m.timestampMs = m_clock.nowMs();
    return m;
}

bool YouTubeSafariExtensionBridge::isListening() const
{
    return m_listener && m_listener->isListening();
}

quint16 YouTubeSafariExtensionBridge::listeningPort() const
{
    return m_listener ? m_listener->serverPort() : 0;
}

void YouTubeSafariExtensionBridge::start()
{
    if (m_started) {
        return;
    }
    m_started = true;
    log(QStringLiteral("start"));
    // The app-group side channel is never opened by this program.
    log(QStringLiteral("shared defaults available=false"));
    startListenerWithRetry();
}

void YouTubeSafariExtensionBridge::setBrowserCallbacks(BrowserChoice choice, BrowserPreference preference)
{
    m_browserChoice = std::move(choice);
    m_browserPreference = std::move(preference);
}

std::optional<YouTubeBrowser> YouTubeSafariExtensionBridge::browserChoiceNow() const
{
    return m_browserChoice ? std::optional(m_browserChoice()) : std::nullopt;
}

std::optional<YouTubeBrowser> YouTubeSafariExtensionBridge::effectiveIntendedBrowser() const
{
    if (m_intendedBrowser) {
        return m_intendedBrowser;
    }
    if (m_browserChoice && m_browserChoice() == YouTubeBrowser::chrome) {
        return YouTubeBrowser::chrome;
    }
    if (m_browserPreference && m_browserPreference() == YouTubeBrowserPreference::safari) {
        return YouTubeBrowser::safari;
    }
    return std::nullopt;
}

bool YouTubeSafariExtensionBridge::isChromeActive() const
{
    return m_activeCommandSource == QStringLiteral("chrome") && m_chrome
        && effectiveIntendedBrowser() != YouTubeBrowser::safari;
}

bool YouTubeSafariExtensionBridge::safariStandsDown() const
{
    return YouTubeBrowserPolicy::safariRecoveryStandsDown(isChromeActive(), browserChoiceNow(),
                                                          effectiveIntendedBrowser());
}

bool YouTubeSafariExtensionBridge::hasConnectionForUpkeep() const
{
    return !m_safari.empty() || (m_chrome && safariStandsDown());
}

bool YouTubeSafariExtensionBridge::chromeTakesCommandSlot() const
{
    return YouTubeBrowserPolicy::chromeTakesCommandSlot(
        m_intendedBrowser, browserChoiceNow(),
        m_browserPreference ? m_browserPreference() : YouTubeBrowserPreference::automatic);
}

bool YouTubeSafariExtensionBridge::safariTabReporting() const
{
    const qint64 now = m_clock.nowMs();
    for (const auto& record : m_latestSafariStateByTab) {
        if (now - record.state.updatedAtMs <= 34'999) {
            return true;
        }
    }
    return false;
}

bool YouTubeSafariExtensionBridge::chromeTabReporting() const
{
    return m_chrome && m_chromeLastTabStateAtMs > 0 && m_clock.nowMs() - m_chromeLastTabStateAtMs < 35'000;
}

void YouTubeSafariExtensionBridge::preferBrowser(YouTubeBrowser browser)
{
    const QString previousSource = m_activeCommandSource.value_or(QStringLiteral("safari"));
    const auto previousIntent = effectiveIntendedBrowser();
    m_intendedBrowser = browser;
    const bool wasChrome = previousSource == QStringLiteral("chrome");
    const bool nowChrome = browser == YouTubeBrowser::chrome;
    if ((previousIntent && *previousIntent != browser) || wasChrome != nowChrome) {
        clearTargetUUIDHint(QStringLiteral("browser-switch"));
    }
    if (browser == YouTubeBrowser::chrome) {
        if (!m_chrome) {
            return;
        }
        m_activeCommandSource = QStringLiteral("chrome");
    } else {
        m_activeCommandSource.reset();
    }
    m_pendingSourceSwitch.reset();
    const QString now = m_activeCommandSource.value_or(QStringLiteral("safari"));
    if (now != previousSource) {
        log(QStringLiteral("active source set to %1 by play intent (was %2)").arg(now, previousSource));
    }
}

QString YouTubeSafariExtensionBridge::simplePlaybackStatus() const
{
    if (m_playbackState) {
        return youTubePlaybackStatusText(m_playbackState->status);
    }
    if (m_lastState && YouTubeBridgePolicy::looksLikeYouTubeURL(QUrl(m_lastState->url))) {
        return m_lastState->playing ? QStringLiteral("playing") : QStringLiteral("paused");
    }
    return QStringLiteral("not_found");
}

YouTubeSafariExtensionBridge::Diagnostics YouTubeSafariExtensionBridge::diagnostics() const
{
    Diagnostics d;
    // The Safari extension is not shipped on this system, so it has no version.
    d.extensionVersion = QString();
    d.extensionEnabled = m_status.extensionEnabled;
    d.connected = m_status.connected;
    d.ready = m_status.ready;
    d.playbackStatus = simplePlaybackStatus();
    d.lastError = m_status.lastError;
    if (m_lastState) {
        d.lastTabURL = m_lastState->url;
        d.lastVideoID = Normalizer::extractVideoID(m_lastState->url).value_or(QString());
        d.lastUpdateAtMs = m_lastState->updatedAtMs;
    }
    d.lastPongAtMs = m_lastPongAtMs;
    return d;
}

void YouTubeSafariExtensionBridge::appendRecentEvent(const QString& event)
{
    m_recentEventLog.append(QStringLiteral("[%1] %2").arg(m_clock.nowMs()).arg(event));
    while (m_recentEventLog.size() > kRecentEventLogLimit) {
        m_recentEventLog.removeFirst();
    }
}

void YouTubeSafariExtensionBridge::dumpRecentEvents(const QString& reason)
{
    appendRecentEvent(QStringLiteral("dump reason=") + reason);
    log(QStringLiteral("youtube events dump reason=%1 count=%2").arg(reason).arg(m_recentEventLog.size()));
    for (const auto& entry : m_recentEventLog) {
        log(QStringLiteral("youtube event ") + entry);
    }
}

void YouTubeSafariExtensionBridge::clearTargetUUIDHint(const QString& reason)
{
    const QString previous = m_lastKnownActiveTargetUUID.value_or(QStringLiteral("-"));
    m_lastKnownActiveTargetUUID.reset();
    appendRecentEvent(QStringLiteral("clear-target reason=%1 previous=%2").arg(reason, previous));
    log(QStringLiteral("clear target UUID hint reason=%1 previous=%2").arg(reason, previous));
}

bool YouTubeSafariExtensionBridge::sendFrame(Connection* connection, const YouTubeBridgeMessage& message)
{
    return connection && connection->socket && LengthPrefixedJSON::send(message, *connection->socket);
}

// --- Safari itself and its extension messaging

bool YouTubeSafariExtensionBridge::safariIsRunning() const
{
    return m_safariMessenger->isSafariRunning();
}

void YouTubeSafariExtensionBridge::openSafariApp()
{
    m_safariMessenger->openSafariApp();
}

void YouTubeSafariExtensionBridge::dispatchAppConnectIfNeeded(bool force, const QString& reason)
{
    const qint64 now = m_clock.nowMs();
    if (!force && now - m_lastAppConnectDispatchAtMs < 700) {
        return;
    }
    m_lastAppConnectDispatchAtMs = now;
    QVariantMap info{{QStringLiteral("token"), bridgeToken()}, {QStringLiteral("port"), m_settings.port}};
    QPointer self(this);
    m_safariMessenger->sendExtensionMessage(QStringLiteral("LK_APP_CONNECT"), info, [self, reason](Result<void> r) {
        if (self && r) {
            Status next = self->m_status;
            next.extensionEnabled = true;
            if (!self->hasConnection()) {
                next.connected = true;
            }
            self->setStatus(next);
            self->log(QStringLiteral("app connect dispatched reason=") + reason);
        }
    });
}

void YouTubeSafariExtensionBridge::dispatchQueryStateFallback()
{
    m_safariMessenger->sendExtensionMessage(QStringLiteral("LK_APP_QUERY_STATE"), {}, {});
}

void YouTubeSafariExtensionBridge::dispatchCommandFallback(YouTubeBridgeCommandName command,
                                                           const std::optional<YouTubeBridgeCommandParams>& params,
                                                           const QString& commandID, qint64 issuedAtMs)
{
    QVariantMap info{{QStringLiteral("command"), youTubeBridgeCommandNameText(command)},
                     {QStringLiteral("commandId"), commandID},
                     {QStringLiteral("issuedAt"), issuedAtMs}};
    if (params) {
        if (auto json = params->toJson()) {
            info.insert(QStringLiteral("params"), json->toVariantMap());
        }
    }
    if (const auto target = resolvedTargetUUIDForFallback()) {
        info.insert(QStringLiteral("targetUuid"), *target);
    }
    appendRecentEvent(QStringLiteral("fallback command=%1 id=%2").arg(youTubeBridgeCommandNameText(command), commandID));
    m_safariMessenger->sendExtensionMessage(QStringLiteral("LK_APP_COMMAND"), info, {});
}

QCoro::Task<std::optional<bool>> YouTubeSafariExtensionBridge::scanForYouTubeTabs()
{
    bridgedetail::OneShot<std::optional<bool>> answer;
    auto resolve = answer.resolver();
    auto limit = m_clock.after(std::chrono::milliseconds(1500), [resolve] { resolve(std::nullopt); });
    m_safariMessenger->collectPageURLs([resolve](Result<QStringList> urls) {
        if (!urls) {
            resolve(std::nullopt);
            return;
        }
        bool found = false;
        for (const auto& url : *urls) {
            found = found || YouTubeBridgePolicy::looksLikeYouTubeURL(QUrl(url));
        }
        resolve(found);
    });
    co_return co_await answer;
}

} // namespace larkspin
