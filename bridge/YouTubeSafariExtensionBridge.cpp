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
    : QObject(parent)
    , m_clock(clock)
    , m_notifications(notifications)
    , m_settings(std::move(settings))
    , m_token(m_settings.token)
{
    if (m_settings.port == 0) {
        m_settings.port = YouTubeBridgeConstants::loopbackPortIn(QProcessEnvironment::systemEnvironment());
    }
    m_state = std::make_unique<YouTubeBridgeState>(m_clock, m_settings.log);
    connect(m_state.get(), &YouTubeBridgeState::statusChanged, this, &YouTubeSafariExtensionBridge::statusChanged);
    connect(m_state.get(), &YouTubeBridgeState::lastStateChanged, this,
            &YouTubeSafariExtensionBridge::lastStateChanged);
    connect(m_state.get(), &YouTubeBridgeState::lastCommandAckChanged, this,
            &YouTubeSafariExtensionBridge::lastCommandAckChanged);
    connect(m_state.get(), &YouTubeBridgeState::playbackStateChanged, this,
            &YouTubeSafariExtensionBridge::playbackStateChanged);
    connect(m_state.get(), &YouTubeBridgeState::chromeBrowserBundleIDChanged, this,
            &YouTubeSafariExtensionBridge::chromeBrowserBundleIDChanged);
    connect(m_state.get(), &YouTubeBridgeState::chromeLinkChanged, this,
            &YouTubeSafariExtensionBridge::chromeLinkChanged);

    m_safari = m_settings.safari;
    if (!m_safari) {
        m_ownedSafari = std::make_unique<StandinSafariExtensionMessenger>();
        m_safari = m_ownedSafari.get();
    }
    YouTubeBridgeState& state = *m_state;
    const auto logHere = [&state](const QString& line) { state.log(line); };
    const auto eventHere = [&state](const QString& event) { state.appendRecentEvent(event); };
    const auto loadShared = [this](const QString& reason) { m_shared->loadSharedStateFromDefaults(reason); };
    m_tabs = std::make_unique<YouTubeTabStateBook>(m_clock, logHere, [this](const RelayConnection* connection) {
        return m_relays->isSafariRelay(connection);
    });
    m_safariSide = std::make_unique<YouTubeSafariSide>(
        m_clock, *m_safari, YouTubeSafariSide::Hooks{logHere, eventHere, [this] { return safariStandsDown(); }});
    m_registration = std::make_unique<SafariExtensionRegistration>(state, loadShared, m_clock, *m_safari,
                                                                   safariExtensionIdentifier(),
                                                                   m_settings.safariTools, m_settings.safariInstall);
    SafariExtensionMessaging::Hooks messaging;
    messaging.log = logHere;
    messaging.event = eventHere;
    messaging.hasConnectionForUpkeep = [this] { return m_relays->hasConnectionForUpkeep(); };
    messaging.appConnected = [this] {
        Status next = m_state->status();
        next.extensionEnabled = true;
        // The extension is reachable even before its socket is up.
        if (!hasConnection()) {
            next.connected = true;
        }
        m_state->setStatus(next);
    };
    messaging.failed = [this](const SafariServicesError& error, const QString& operation) {
        m_registration->handleSafariDispatchFailure(error, operation);
    };
    m_safariMessaging = std::make_unique<SafariExtensionMessaging>(
        m_clock, *m_safari, safariExtensionIdentifier(), m_token.text(), m_settings.port, std::move(messaging));
    m_shared = std::make_unique<YouTubeSharedChannel>(
        m_clock, state, [this] { return hasConnection(); }, m_settings.sharedSuite, m_settings.broadcasts);

    YouTubeRelayConnections::Hooks relays;
    relays.frame = [this](const YouTubeBridgeMessage& message, const std::optional<QString>& source,
                          RelayConnection* connection) { m_incoming->handle(message, source, connection); };
    relays.chromeLinked = [this] { chromeLinked(); };
    relays.chromeUnlinked = [this] { chromeUnlinked(); };
    relays.relaysChanged = [this] { relaysChanged(); };
    relays.lastRelayLost = [this] { m_commands->failPendingAcks(); };
    relays.probeTarget = [this] { return m_commands->connectionForCommands(); };
    relays.commandSourceName = [this] { return m_activeCommandSource.value_or(bridgedetail::kSafari); };
    relays.safariStandsDown = [this] { return safariStandsDown(); };
    relays.loadSharedState = loadShared;
    relays.accepted = [this] { m_noTabBackoffUntilMs = 0; };
    m_relays = std::make_unique<YouTubeRelayConnections>(
        m_clock, state, m_token,
        YouTubeRelayConnections::Settings{m_settings.port, m_settings.handshakeDeadline, m_settings.defaults},
        m_stop.get_token(),
        YouTubeRelayConnections::Peers{*m_safariMessaging, *m_registration, *m_safariSide, *m_tabs},
        std::move(relays));
    m_incoming = std::make_unique<YouTubeIncomingFrames>(*this);
    m_commands = std::make_unique<YouTubeBridgeCommands>(*this);
}

YouTubeSafariExtensionBridge::~YouTubeSafariExtensionBridge()
{
    m_stop.request_stop();
    // Waiting coroutines get their answer; callers' own callbacks may point
    // at what is already gone, so they are dropped.
    m_relays->failPendingPings();
    m_commands->abandon();
    m_relays->closeAll();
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
    m_relays->startListenerWithRetry();
}

bool YouTubeSafariExtensionBridge::hasFreshSharedState(qint64 maxAgeMs) const
{
    return m_state->hasFreshState(maxAgeMs);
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

std::optional<YouTubeTabStateBook::SafariRecord> YouTubeSafariExtensionBridge::bestSafariStateEntry()
{
    const QString followed = lastState() ? lastState()->uuid.value_or(QString()).trimmed() : QString();
    return m_tabs->bestSafari(followed, m_lastKnownActiveTargetUUID.value_or(QString()).trimmed());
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
    return m_activeCommandSource == QStringLiteral("chrome") && m_relays->chrome()
        && effectiveIntendedBrowser() != YouTubeBrowser::safari;
}

bool YouTubeSafariExtensionBridge::safariStandsDown() const
{
    return YouTubeBrowserPolicy::safariRecoveryStandsDown(isChromeActive(), browserChoiceNow(),
                                                          effectiveIntendedBrowser());
}

bool YouTubeSafariExtensionBridge::chromeTakesCommandSlot() const
{
    return YouTubeBrowserPolicy::chromeTakesCommandSlot(
        m_intendedBrowser, browserChoiceNow(),
        m_browserPreference ? m_browserPreference() : YouTubeBrowserPreference::automatic);
}

void YouTubeSafariExtensionBridge::chromeLinked()
{
    if (std::exchange(m_chromeIntentAwaitsLink, false) && !m_intendedBrowser) {
        // Chrome left only because its browser quit: the user's choice of it
        // stands, or the restarted browser's tab would never be followed.
        m_intendedBrowser = YouTubeBrowser::chrome;
        log(QStringLiteral("chrome link back: intent chrome restored"));
    }
    if (!m_activeCommandSource && chromeTakesCommandSlot()) {
        m_activeCommandSource = bridgedetail::kChrome;
    }
}

void YouTubeSafariExtensionBridge::chromeUnlinked()
{
    const auto intended = m_intendedBrowser;
    m_intendedBrowser = YouTubeBrowserPolicy::intentAfterChromeDisconnects(intended, browserChoiceNow());
    m_chromeIntentAwaitsLink = intended == YouTubeBrowser::chrome && !m_intendedBrowser;
}

void YouTubeSafariExtensionBridge::relaysChanged()
{
    const bool chromeActive = m_activeCommandSource == bridgedetail::kChrome;
    const bool safariRelays = m_relays->safariCount() > 0;
    if (chromeActive && !m_relays->chrome() && safariRelays) {
        m_activeCommandSource.reset();
    } else if (!chromeActive && !safariRelays && m_relays->chrome() && chromeTakesCommandSlot()) {
        m_activeCommandSource = bridgedetail::kChrome;
    } else if (!m_relays->hasConnection()) {
        m_activeCommandSource.reset();
    }
}

bool YouTubeSafariExtensionBridge::safariTabReporting() const
{
    return m_tabs->anySafariTabReporting();
}

bool YouTubeSafariExtensionBridge::chromeTabReporting() const
{
    return m_relays->chromeTabReporting();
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
        if (!m_relays->chrome()) {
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

void YouTubeSafariExtensionBridge::clearTargetUUIDHint(const QString& reason)
{
    const QString previous = m_lastKnownActiveTargetUUID.value_or(QStringLiteral("-"));
    m_lastKnownActiveTargetUUID.reset();
    m_state->appendRecentEvent(QStringLiteral("clear-target reason=%1 previous=%2").arg(reason, previous));
    log(QStringLiteral("clear target UUID hint reason=%1 previous=%2").arg(reason, previous));
}

QString YouTubeSafariExtensionBridge::simplePlaybackStatus() const
{
    if (playbackState()) {
        return youTubePlaybackStatusText(playbackState()->status);
    }
    if (lastState() && YouTubeBridgePolicy::looksLikeYouTubeURL(QUrl(lastState()->url))) {
        return lastState()->playing ? QStringLiteral("playing") : QStringLiteral("paused");
    }
    return QStringLiteral("not_found");
}

YouTubeSafariExtensionBridge::Diagnostics YouTubeSafariExtensionBridge::diagnostics() const
{
    Diagnostics d;
    // Without Safari no extension is shipped, so there is no version to show.
    d.extensionVersion = safariOnSystem() ? m_registration->extensionVersion() : QString();
    d.extensionEnabled = status().extensionEnabled;
    d.connected = status().connected;
    d.ready = status().ready;
    d.playbackStatus = simplePlaybackStatus();
    d.lastError = status().lastError;
    if (lastState()) {
        d.lastTabURL = lastState()->url;
        d.lastVideoID = Normalizer::extractVideoID(lastState()->url).value_or(QString());
        d.lastUpdateAtMs = lastState()->updatedAtMs;
    }
    d.lastPongAtMs = m_state->lastPongAtMs();
    return d;
}

void YouTubeSafariExtensionBridge::dumpRecentEvents(const QString& reason)
{
    m_state->appendRecentEvent(QStringLiteral("dump reason=") + reason);
    const QStringList& events = m_state->recentEvents();
    log(QStringLiteral("youtube events dump reason=%1 count=%2").arg(reason).arg(events.size()));
    for (const auto& entry : events) {
        log(QStringLiteral("youtube event ") + entry);
    }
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
    m_relays->requestState();
}

QCoro::Task<bool> YouTubeSafariExtensionBridge::probeReady(Clock::Duration timeout)
{
    return m_relays->probeReady(timeout);
}

} // namespace larkspin
