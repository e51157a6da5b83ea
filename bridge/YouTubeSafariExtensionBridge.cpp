/*
 * Builds the parts of the browser bridge, connects them through callbacks and forwards the public
 * calls to the part that answers them. Tab reports accepted by m_tabs leave as the
 * tabReportAccepted signal, frames from m_relays go to m_incoming, and acknowledgements found
 * there settle in m_commands. All parts publish into one shared m_state, which the status getters
 * and diagnostics read back. Construction only wires; the listener opens in start(), and the
 * destructor stops coroutines and answers waiters before the members go.
 */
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
    : QObject(parent), m_clock(clock), m_settings(std::move(settings)), m_token(m_settings.token)
{
    // Resolved once and written back into m_settings, because the Safari messaging and the relay
    // set are both given this value further down and have to agree on the port.
    if (m_settings.port == 0) {
        m_settings.port = YouTubeBridgeConstants::loopbackPortIn(QProcessEnvironment::systemEnvironment());
    }
    m_state = std::make_unique<YouTubeBridgeState>(m_clock, m_settings.log);
    m_safari = m_settings.safari;
    if (!m_safari) {
        m_ownedSafari = std::make_unique<StandinSafariExtensionMessenger>();
        m_safari = m_ownedSafari.get();
    }
    // The lambdas below capture this by reference, which binds them to the YouTubeBridgeState
    // object and not to the local name, so they stay valid after the constructor returns.
    YouTubeBridgeState& state = *m_state;
    const auto logHere = [&state](const QString& line) { state.log(line); };
    const auto eventHere = [&state](const QString& event) { state.appendRecentEvent(event); };
    // m_shared is still null here and is looked up only when the lambda runs. The same holds for
    // the hooks below that go through m_relays, m_incoming and m_commands: no part may call them
    // before this constructor has built their target.
    const auto loadShared = [this](const QString& reason) { m_shared->loadSharedStateFromDefaults(reason); };
    m_tabs = std::make_unique<YouTubeTabStateBook>(m_clock, logHere, [this](const RelayConnection* connection) {
        return m_relays->isSafariRelay(connection);
    });
    m_tabs->setAccepted([this](const YouTubeTabState& report, quint64 sequence) {
        emit tabReportAccepted(report, sequence);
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
    // Starts from a copy of the current status, so ready and lastError keep their values. With a
    // relay already connected only extensionEnabled changes, and connected stays as the relays
    // left it.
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
    // States read from the shared channel enter the tab book through followUnordered, apart from
    // the numbered reports that setAccepted passes on above.
    m_shared = std::make_unique<YouTubeSharedChannel>(
        m_clock, state, [this] { return hasConnection(); }, m_settings.sharedSuite, m_settings.broadcasts,
        [this](const YouTubeTabState& shared) { m_tabs->followUnordered(shared); });

    YouTubeRelayConnections::Hooks relays;
    relays.frame = [this](const YouTubeBridgeMessage& message, const std::optional<QString>& source,
                          RelayConnection* connection) { m_incoming->handle(message, source, connection); };
    relays.chromeLinked = [this] { m_incoming->chromeLinked(); };
    relays.chromeUnlinked = [this] { m_incoming->chromeUnlinked(); };
    relays.relaysChanged = [this] { m_incoming->relaysChanged(); };
    // Without a relay no acknowledgement can arrive over a socket, so waiting callers are answered
    // now instead of at their time-out.
    relays.lastRelayLost = [this] { m_commands->failPendingAcks(); };
    relays.probeTarget = [this] { return m_commands->connectionForCommands(); };
    // Falls back to Safari's name while no command source is active, so the relays always get a
    // name.
    relays.commandSourceName = [this] { return m_incoming->activeCommandSource().value_or(bridgedetail::kSafari); };
    relays.safariStandsDown = [this] { return safariStandsDown(); };
    relays.loadSharedState = loadShared;
    // A newly accepted connection may bring a tab with it, so the back-off for "no tab" ends at
    // once. m_presence is shared with m_incoming, which gets the same object.
    relays.accepted = [this] { m_presence.noTabBackoffUntilMs = 0; };
    // Peers holds references, so the messaging, registration, Safari side and tab book must exist
    // by now. The stop token is the one the destructor triggers.
    m_relays = std::make_unique<YouTubeRelayConnections>(
        m_clock, state, m_token,
        YouTubeRelayConnections::Settings{m_settings.port, m_settings.handshakeDeadline, m_settings.defaults},
        m_stop.get_token(),
        YouTubeRelayConnections::Peers{*m_safariMessaging, *m_registration, *m_safariSide, *m_tabs},
        std::move(relays));
    // Built after the relays because it takes a reference to them, yet declared before them in the
    // class, so it is destroyed after them and can still receive what they hand in while closing.
    m_incoming = std::make_unique<YouTubeIncomingFrames>(
        m_clock, state, m_token, *m_relays, *m_tabs, *m_safariSide, m_presence, notifications,
        [this](const YouTubeCommandAck& ack) { m_commands->settle(ack); });
    // Built last, since its Roads refer to five finished parts, and as the last member it is also
    // destroyed first.
    m_commands = std::make_unique<YouTubeBridgeCommands>(
        m_clock, state, m_token,
        YouTubeBridgeCommands::Roads{*m_relays, *m_incoming, *m_tabs, *m_shared, *m_safariMessaging});
}

YouTubeSafariExtensionBridge::~YouTubeSafariExtensionBridge()
{
    // Comes first, so a coroutine resumed by the steps below already sees the stop request when it
    // checks its token after an await.
    m_stop.request_stop();
    // Waiting coroutines get their answer; callers' own callbacks may point
    // at what is already gone, so they are dropped.
    m_relays->failPendingPings();
    m_commands->abandon();
    // Connections close only after pings and commands have been dealt with, so losing the last
    // relay finds no caller's callback left to run.
    m_relays->closeAll();
}

void YouTubeSafariExtensionBridge::start()
{
    if (m_started) {
        return;
    }
    // Set before any work, so a call to start() that comes back in from one of the steps below
    // returns at once.
    m_started = true;
    log(QStringLiteral("start"));
    log(QStringLiteral("shared defaults available=") + flag(m_shared->isOpen()));
    m_registration->start();
    m_shared->startSharedStateObserverIfNeeded();
    m_shared->loadSharedStateFromDefaults(QStringLiteral("start"));
    // The listener opens last, once the registration has been started and the shared state read,
    // so the first relay meets a bridge that is already set up.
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
    // Built on the first call and kept for the life of the process. The constructor passes it to
    // both the registration and the messaging, which therefore address the same extension.
    static const QString identifier
        = LarkspinRuntimeEnvironment::buildIdentifier() + QStringLiteral(".safari-extension");
    return identifier;
}

void YouTubeSafariExtensionBridge::setBrowserCallbacks(BrowserChoice choice, BrowserPreference preference)
{
    m_incoming->setBrowserCallbacks(std::move(choice), std::move(preference));
}

std::optional<YouTubeBrowser> YouTubeSafariExtensionBridge::effectiveIntendedBrowser() const
{
    return m_incoming->effectiveIntendedBrowser();
}

bool YouTubeSafariExtensionBridge::isChromeActive() const
{
    return m_incoming->isChromeActive();
}

bool YouTubeSafariExtensionBridge::safariStandsDown() const
{
    return m_incoming->safariStandsDown();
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
    m_incoming->preferBrowser(browser);
}

void YouTubeSafariExtensionBridge::clearTargetUUIDHint(const QString& reason)
{
    m_incoming->clearTargetUUIDHint(reason);
}

QString YouTubeSafariExtensionBridge::simplePlaybackStatus() const
{
    // A reported playback state wins over the last tab state, which counts only if its address is
    // a YouTube one. With no playback state and a YouTube tab whose playing is false the answer is
    // "paused"; with a tab on another site it is "not_found".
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
    // Without a tab state the address and video ID stay empty and the update time stays 0. An
    // address from which no video ID can be read gives an empty lastVideoID, but the address
    // itself is still shown.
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
    // Added before the list is read, so the dump's own entry is part of the count and of the lines
    // written.
    m_state->appendRecentEvent(QStringLiteral("dump reason=") + reason);
    // A reference to the live list, not a copy, so nothing called in the loop below may add or
    // drop events.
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
    // Not a coroutine itself: the arguments are moved on during the call and the task of
    // m_commands goes straight to the caller, who awaits it.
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
