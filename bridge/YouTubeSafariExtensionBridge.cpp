#include "bridge/YouTubeSafariExtensionBridge.h"

#include "bridge/RelayConnection.h"
#include "bridge/SafariExtensionMessaging.h"
#include "bridge/YouTubeBridgeCommands.h"
#include "bridge/YouTubeBridgePolicy.h"
#include "bridge/YouTubeBrowserPolicy.h"
#include "bridge/YouTubeIncomingFrames.h"
#include "bridge/YouTubeRelayConnections.h"
#include "bridge/YouTubeSafariSide.h"
#include "bridge/YouTubeSharedChannel.h"
#include "core/Normalizer.h"
#include "logging/LogService.h"
#include "platform/standin/StandinSafariExtensionMessenger.h"

#include <QProcessEnvironment>
#include <QUrl>

namespace larkspin {

using bridgedetail::flag;

YouTubeSafariExtensionBridge::YouTubeSafariExtensionBridge(Clock& clock, AppNotifications& notifications,
                                                           Settings settings, QObject* parent)
    : QObject(parent), m_clock(clock), m_notifications(notifications), m_settings(std::move(settings))
{
    if (m_settings.port == 0) {
        m_settings.port = YouTubeBridgeConstants::loopbackPortIn(QProcessEnvironment::systemEnvironment());
    }
    m_safari = m_settings.safari;
    if (!m_safari) {
        m_ownedSafari = std::make_unique<StandinSafariExtensionMessenger>();
        m_safari = m_ownedSafari.get();
    }
    const auto logHere = [this](const QString& line) { log(line); };
    const auto eventHere = [this](const QString& event) { appendRecentEvent(event); };
    m_tabs = std::make_unique<YouTubeTabStateBook>(m_clock, logHere, [this](const RelayConnection* connection) {
        return m_connections->isSafariRelay(connection);
    });
    m_safariSide = std::make_unique<YouTubeSafariSide>(
        m_clock, *m_safari, YouTubeSafariSide::Hooks{logHere, eventHere, [this] { return safariStandsDown(); }});
    m_registration = std::make_unique<SafariExtensionRegistration>(
        *this, m_clock, *m_safari, safariExtensionIdentifier(), m_settings.safariTools, m_settings.safariInstall);
    SafariExtensionMessaging::Hooks messaging;
    messaging.log = logHere;
    messaging.event = eventHere;
    messaging.hasConnectionForUpkeep = [this] { return hasConnectionForUpkeep(); };
    messaging.appConnected = [this] {
        Status next = m_status;
        next.extensionEnabled = true;
        // The extension is reachable even before its socket is up.
        if (!hasConnection()) {
            next.connected = true;
        }
        setStatus(next);
    };
    messaging.failed = [this](const SafariServicesError& error, const QString& operation) {
        m_registration->handleSafariDispatchFailure(error, operation);
    };
    m_safariMessaging = std::make_unique<SafariExtensionMessaging>(
        m_clock, *m_safari, safariExtensionIdentifier(), bridgeToken(), m_settings.port, std::move(messaging));
    m_shared = std::make_unique<YouTubeSharedChannel>(*this, m_settings.sharedSuite, m_settings.broadcasts);
    m_incoming = std::make_unique<YouTubeIncomingFrames>(*this);
    m_connections = std::make_unique<YouTubeRelayConnections>(*this);
    m_commands = std::make_unique<YouTubeBridgeCommands>(*this);
}

YouTubeSafariExtensionBridge::~YouTubeSafariExtensionBridge()
{
    m_stop.request_stop();
    // Waiting coroutines get their answer; callers' own callbacks may point
    // at what is already gone, so they are dropped.
    m_connections->failPendingPings();
    m_commands->abandon();
    m_connections->closeAll();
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

void YouTubeSafariExtensionBridge::setLastError(const std::optional<QString>& error)
{
    setStatus(Status{m_status.extensionEnabled, m_status.connected, m_status.ready, error});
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

void YouTubeSafariExtensionBridge::start()
{
    if (m_started) {
        return;
    }
    m_started = true;
    log(QStringLiteral("start"));
    log(QStringLiteral("shared defaults available=") + flag(m_shared->isOpen()));
    m_registration->start();
    m_shared->startSharedStateObserverIfNeeded();
    m_shared->loadSharedStateFromDefaults(QStringLiteral("start"));
    m_connections->startListenerWithRetry();
}

void YouTubeSafariExtensionBridge::loadSharedStateFromDefaults(const QString& reason)
{
    m_shared->loadSharedStateFromDefaults(reason);
}

void YouTubeSafariExtensionBridge::publishState(const YouTubeTabState& state, YouTubeBrowser from)
{
    m_lastState = state;
    m_lastStateSource = from;
    m_playbackState = YouTubeBridgePolicy::mapPlaybackState(state);
    emit lastStateChanged();
    emit playbackStateChanged();
}

std::optional<YouTubeTabStateBook::SafariRecord> YouTubeSafariExtensionBridge::bestSafariStateEntry()
{
    const QString followed = m_lastState ? m_lastState->uuid.value_or(QString()).trimmed() : QString();
    return m_tabs->bestSafari(followed, m_lastKnownActiveTargetUUID.value_or(QString()).trimmed());
}

bool YouTubeSafariExtensionBridge::hasFreshSharedState(qint64 maxAgeMs) const
{
    if (!m_lastState) {
        return false;
    }
    const qint64 age = m_clock.nowMs() - m_lastState->updatedAtMs;
    return age >= 0 && age <= maxAgeMs;
}

bool YouTubeSafariExtensionBridge::safariOnSystem() const
{
    return m_safari->onSystem();
}

void YouTubeSafariExtensionBridge::openInSafari(const QUrl& url)
{
    m_safari->openInSafari(url);
}

QString YouTubeSafariExtensionBridge::safariExtensionIdentifier()
{
    static const QString identifier
        = LarkspinRuntimeEnvironment::buildIdentifier() + QStringLiteral(".safari-extension");
    return identifier;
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
    return m_activeCommandSource == QStringLiteral("chrome") && m_connections->chrome()
        && effectiveIntendedBrowser() != YouTubeBrowser::safari;
}

bool YouTubeSafariExtensionBridge::safariStandsDown() const
{
    return YouTubeBrowserPolicy::safariRecoveryStandsDown(isChromeActive(), browserChoiceNow(),
                                                          effectiveIntendedBrowser());
}

bool YouTubeSafariExtensionBridge::hasConnectionForUpkeep() const
{
    return m_connections->safariCount() > 0 || (m_connections->chrome() && safariStandsDown());
}

bool YouTubeSafariExtensionBridge::chromeTakesCommandSlot() const
{
    return YouTubeBrowserPolicy::chromeTakesCommandSlot(
        m_intendedBrowser, browserChoiceNow(),
        m_browserPreference ? m_browserPreference() : YouTubeBrowserPreference::automatic);
}

bool YouTubeSafariExtensionBridge::safariTabReporting() const
{
    return m_tabs->anySafariTabReporting();
}

bool YouTubeSafariExtensionBridge::chromeTabReporting() const
{
    return m_connections->chromeTabReporting();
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
        if (!m_connections->chrome()) {
            return;
        }
        m_activeCommandSource = QStringLiteral("chrome");
    } else {
        m_activeCommandSource.reset();
    }
    m_incoming->dropPendingSourceSwitch();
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
    // Without Safari no extension is shipped, so there is no version to show.
    d.extensionVersion = safariOnSystem() ? m_registration->extensionVersion() : QString();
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

// --- commands and requests

void YouTubeSafariExtensionBridge::sendCommand(YouTubeBridgeCommandName command,
                                               std::optional<YouTubeBridgeCommandParams> params)
{
    m_commands->send(command, std::move(params));
}

void YouTubeSafariExtensionBridge::sendCommandAwaitAck(YouTubeBridgeCommandName command,
                                                       std::optional<YouTubeBridgeCommandParams> params,
                                                       Clock::Duration timeout, AckCallback done)
{
    m_commands->sendAwaitingAck(command, std::move(params), timeout, std::move(done));
}

QCoro::Task<std::optional<YouTubeCommandAck>> YouTubeSafariExtensionBridge::sendCommandAwaitAck(
    YouTubeBridgeCommandName command, std::optional<YouTubeBridgeCommandParams> params, Clock::Duration timeout)
{
    return m_commands->sendAwaitingAck(command, std::move(params), timeout);
}

void YouTubeSafariExtensionBridge::requestState()
{
    m_connections->requestState();
}

QCoro::Task<bool> YouTubeSafariExtensionBridge::probeReady(Clock::Duration timeout)
{
    return m_connections->probeReady(timeout);
}

} // namespace larkspin
