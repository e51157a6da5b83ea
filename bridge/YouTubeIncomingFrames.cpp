/*
 * Turns the frames that the browser extensions' relays deliver into published bridge state, and
 * decides from them whether commands go to Chrome or Safari. handle() checks the token and sorts
 * by type; tab states and acknowledgements are sanitised, offered to the tab book and passed
 * through effectiveState() before they are published. The routing rests on two fields:
 * activeCommandSource_, which holds Chrome or is empty for Safari, and intendedBrowser_, the
 * explicit wish. Play intents, relay changes and playing tabs write both, so a change to one path
 * must keep the two in step. relaysChanged() reads the relay set, so it has to run after that set
 * was updated.
 */
#include "bridge/YouTubeIncomingFrames.h"

#include "bridge/RelayConnection.h"
#include "bridge/YouTubeBridgePolicy.h"
#include "bridge/YouTubeBridgeState.h"
#include "bridge/YouTubeBridgeToken.h"
#include "bridge/YouTubeBrowserPolicy.h"
#include "bridge/YouTubeRelayConnections.h"
#include "bridge/YouTubeSafariSide.h"
#include "bridge/YouTubeTabPresence.h"
#include "core/AppNotifications.h"

namespace larkspin {

using bridgedetail::flag;
using bridgedetail::kChrome;
using bridgedetail::kSafari;

namespace {

// A missing uuid and a blank one both come back as an empty string, so callers need only one
// isEmpty() test.
QString trimmedUUID(const YouTubeTabState& state)
{
    return state.uuid.value_or(QString()).trimmed();
}

} // namespace

// The collaborators are held by reference and must outlive this object. The acknowledged callback
// is called without a check in handleCommandAck(), so it must not be empty; an empty std::function
// would throw there.
YouTubeIncomingFrames::YouTubeIncomingFrames(Clock& clock, YouTubeBridgeState& state,
                                             const YouTubeBridgeToken& token, YouTubeRelayConnections& relays,
                                             YouTubeTabStateBook& tabs, YouTubeSafariSide& safariSide,
                                             YouTubeTabPresence& presence, AppNotifications& notifications,
                                             Acknowledged acknowledged)
    : clock_(clock)
    , state_(state)
    , token_(token)
    , relays_(relays)
    , tabs_(tabs)
    , safariSide_(safariSide)
    , presence_(presence)
    , notifications_(notifications)
    , acknowledged_(std::move(acknowledged))
{
}

// --- the routing

void YouTubeIncomingFrames::setBrowserCallbacks(BrowserChoice choice, BrowserPreference preference)
{
    browserChoice_ = std::move(choice);
    browserPreference_ = std::move(preference);
}

// Empty until setBrowserCallbacks() has supplied a choice function, which keeps "no answer yet"
// distinct from either browser.
std::optional<YouTubeBrowser> YouTubeIncomingFrames::browserChoiceNow() const
{
    return browserChoice_ ? std::optional(browserChoice_()) : std::nullopt;
}

// The explicit intent wins, then a current choice of Chrome, then a stated preference for Safari.
// A current choice of Safari does not count by itself: with no intent, the choice Safari and the
// preference automatic, the result is empty.
std::optional<YouTubeBrowser> YouTubeIncomingFrames::effectiveIntendedBrowser() const
{
    if (intendedBrowser_) {
        return intendedBrowser_;
    }
    if (browserChoice_ && browserChoice_() == YouTubeBrowser::chrome) {
        return YouTubeBrowser::chrome;
    }
    if (browserPreference_ && browserPreference_() == YouTubeBrowserPreference::safari) {
        return YouTubeBrowser::safari;
    }
    return std::nullopt;
}

bool YouTubeIncomingFrames::chromeIsActiveSource() const
{
    return activeCommandSource_ == kChrome;
}

// Being the active source is not enough: Chrome's relay must still be there and the effective
// intent must not be Safari. The active source can outlast the relay until relaysChanged() runs.
bool YouTubeIncomingFrames::isChromeActive() const
{
    return chromeIsActiveSource() && relays_.chrome() && effectiveIntendedBrowser() != YouTubeBrowser::safari;
}

bool YouTubeIncomingFrames::safariStandsDown() const
{
    return YouTubeBrowserPolicy::safariRecoveryStandsDown(isChromeActive(), browserChoiceNow(),
                                                          effectiveIntendedBrowser());
}

// Without a preference callback the preference counts as automatic. The explicit intent is passed
// here, not the effective one, so the policy sees the choice and the preference separately.
bool YouTubeIncomingFrames::chromeTakesCommandSlot() const
{
    return YouTubeBrowserPolicy::chromeTakesCommandSlot(
        intendedBrowser_, browserChoiceNow(),
        browserPreference_ ? browserPreference_() : YouTubeBrowserPreference::automatic);
}

void YouTubeIncomingFrames::preferBrowser(YouTubeBrowser browser)
{
    // Both old values are read before intendedBrowser_ is overwritten, since
    // effectiveIntendedBrowser() would otherwise already return the new browser and no change
    // could be detected.
    const QString previousSource = activeCommandSource_.value_or(kSafari);
    const auto previousIntent = effectiveIntendedBrowser();
    intendedBrowser_ = browser;
    const bool wasChrome = previousSource == kChrome;
    const bool nowChrome = browser == YouTubeBrowser::chrome;
    // The target uuid belongs to a tab of the old browser, so it goes when either the intent or
    // the source changes. For example, with no earlier intent and Safari active, preferring Chrome
    // clears it through the second test alone.
    if ((previousIntent && *previousIntent != browser) || wasChrome != nowChrome) {
        clearTargetUUIDHint(QStringLiteral("browser-switch"));
    }
    if (browser == YouTubeBrowser::chrome) {
        // With no Chrome relay the intent is kept but the active source stays as it was.
        // chromeLinked() and relaysChanged() ask chromeTakesCommandSlot() again once a relay is
        // there.
        if (!relays_.chrome()) {
            return;
        }
        activeCommandSource_ = kChrome;
    } else {
        activeCommandSource_.reset();
    }
    pendingSourceSwitch_.reset();
    const QString now = activeCommandSource_.value_or(kSafari);
    if (now != previousSource) {
        state_.log(QStringLiteral("active source set to %1 by play intent (was %2)").arg(now, previousSource));
    }
}

void YouTubeIncomingFrames::chromeLinked()
{
    // std::exchange spends the flag at this link whether or not the intent is restored, so it
    // cannot carry over to a later link.
    if (std::exchange(chromeIntentAwaitsLink_, false) && !intendedBrowser_) {
        // Chrome left only because its browser quit: the user's choice of it
        // stands, or the restarted browser's tab would never be followed.
        intendedBrowser_ = YouTubeBrowser::chrome;
        state_.log(QStringLiteral("chrome link back: intent chrome restored"));
    }
    if (!activeCommandSource_ && chromeTakesCommandSlot()) {
        activeCommandSource_ = kChrome;
    }
}

// The policy decides what remains of the intent. Only when it was Chrome and the policy leaves it
// empty is the flag raised for chromeLinked(); if the policy answers with Safari, nothing is set
// aside.
void YouTubeIncomingFrames::chromeUnlinked()
{
    const auto intended = intendedBrowser_;
    intendedBrowser_ = YouTubeBrowserPolicy::intentAfterChromeDisconnects(intended, browserChoiceNow());
    chromeIntentAwaitsLink_ = intended == YouTubeBrowser::chrome && !intendedBrowser_;
}

// The branches cover, in order: Chrome was active but left while Safari relays remain; Chrome
// alone is left and may take the slot; no relay is left. Otherwise the active source stands, so an
// extra Safari relay coming or going does not disturb Chrome.
void YouTubeIncomingFrames::relaysChanged()
{
    const bool safariRelays = relays_.safariCount() > 0;
    if (chromeIsActiveSource() && !relays_.chrome() && safariRelays) {
        activeCommandSource_.reset();
    } else if (!chromeIsActiveSource() && !safariRelays && relays_.chrome() && chromeTakesCommandSlot()) {
        activeCommandSource_ = kChrome;
    } else if (!relays_.hasConnection()) {
        activeCommandSource_.reset();
    }
}

// --- the tab commands target

void YouTubeIncomingFrames::clearTargetUUIDHint(const QString& reason)
{
    const QString previous = lastKnownActiveTargetUUID_.value_or(QStringLiteral("-"));
    lastKnownActiveTargetUUID_.reset();
    state_.appendRecentEvent(QStringLiteral("clear-target reason=%1 previous=%2").arg(reason, previous));
    state_.log(QStringLiteral("clear target UUID hint reason=%1 previous=%2").arg(reason, previous));
}

// Missing uuids are passed on as empty strings, so the book can be asked before any tab was
// followed or targeted.
std::optional<YouTubeTabStateBook::SafariRecord> YouTubeIncomingFrames::bestSafari()
{
    const auto& last = state_.lastState();
    const QString followed = last ? last->uuid.value_or(QString()).trimmed() : QString();
    return tabs_.bestSafari(followed, lastKnownActiveTargetUUID_.value_or(QString()).trimmed());
}

// --- the frames

void YouTubeIncomingFrames::handle(const YouTubeBridgeMessage& message, const std::optional<QString>& source,
                                   RelayConnection* connection)
{
    if (!token_.matches(message.token)) {
        return; // dropped without a trace
    }
    const qint64 now = clock_.nowMs();
    // Any frame with the right token counts as a sign of life, even one of a type ignored below.
    // The relay side relies on this when it judges whether a silent Chrome holder may be replaced.
    relays_.noteHeardFrom(connection);
    switch (message.type) {
    case YouTubeBridgeMessageType::commandAck:
        if (message.ack) {
            handleCommandAck(*message.ack, source, connection);
        }
        return;
    case YouTubeBridgeMessageType::stateUpdate:
        if (message.state) {
            handleStateUpdate(*message.state, source, connection);
        }
        return;
    case YouTubeBridgeMessageType::error: {
        // The text comes from the extension, so it is cut to 512 characters before it is stored or
        // logged. An error frame without a message still reaches setLastError() and empties the
        // last error.
        const auto text = message.message ? std::optional<QString>(message.message->left(512)) : std::nullopt;
        state_.setLastError(text);
        if (text && !text->isEmpty()) {
            state_.log(QStringLiteral("extension error (%1)").arg(*text));
            state_.appendRecentEvent(QStringLiteral("error ") + *text);
        }
        return;
    }
    case YouTubeBridgeMessageType::pong: {
        state_.noteAnsweredAt(now);
        markReady();
        // Only the logged id is shortened; resolvePing() below gets the full one, so a long id can
        // still match its waiting ping.
        state_.appendRecentEvent(QStringLiteral("pong id=") + message.id.value_or(QStringLiteral("-")).left(128));
        if (message.id) {
            relays_.resolvePing(*message.id);
        }
        return;
    }
    // A hello lands here too: its work is done when the connection is admitted.
    default:
        return;
    }
}

// The status is replaced as a whole, so the other three values are carried over from the current
// one.
void YouTubeIncomingFrames::markReady()
{
    const auto& status = state_.status();
    state_.setStatus(YouTubeBridgeStatus{status.extensionEnabled, status.connected, true,
                                                           status.lastError});
}

// Unlike handleStateUpdate(), this does not look at the active source: an acknowledged state that
// the tab book accepts is published whichever browser sent it, and the routing stays unchanged.
void YouTubeIncomingFrames::handleCommandAck(const YouTubeCommandAck& raw, const std::optional<QString>& source,
                                             RelayConnection* connection)
{
    // Sanitised like every tab state: the texts reach logs and the display.
    YouTubeCommandAck ack = raw;
    ack.commandId = ack.commandId.left(128);
    if (ack.error) {
        ack.error = ack.error->left(512);
    }
    if (ack.state) {
        ack.state = ack.state->sanitized();
    }
    const qint64 now = clock_.nowMs();
    markReady();
    state_.noteAnsweredAt(now);
    state_.publishCommandAck(ack);
    // Done before tabs_.accept(), so even a state the book turns down still teaches which uuids
    // are Chrome's and that Chrome has a tab.
    if (source == kChrome) {
        noteChromeTabUUID(ack.state ? ack.state->uuid : std::nullopt);
        if (ack.state) {
            noteChromeTabReported();
        }
    }
    if (ack.state && tabs_.accept(*ack.state)) {
        const auto e = effectiveState(*ack.state, source.value_or(kSafari), connection);
        state_.publishState(e, source == kChrome ? YouTubeBrowser::chrome : YouTubeBrowser::safari);
        tabs_.follow(e);
        // An acknowledgement moves the target even when its tab is paused, unlike a plain state
        // update. A blank uuid leaves the old target in place.
        if (!trimmedUUID(e).isEmpty()) {
            lastKnownActiveTargetUUID_ = trimmedUUID(e);
        }
        presence_.learn(true, now);
        tabs_.logIfNew(e);
    }
    state_.appendRecentEvent(
        QStringLiteral("ack id=%1 ok=%2 seq=%3").arg(ack.commandId, flag(ack.ok)).arg(ack.seq));
    // The waiting command is told after the new state is published, so whatever it reads from the
    // bridge already includes this acknowledgement.
    acknowledged_(ack);
    // Success clears the last error. A failure without a text leaves the earlier error standing,
    // as there is nothing to show in its place.
    if (ack.ok) {
        state_.setLastError(std::nullopt);
    } else if (ack.error && !ack.error->isEmpty()) {
        state_.setLastError(ack.error);
        state_.log(QStringLiteral("commandAck fail id=%1 error=%2").arg(ack.commandId, *ack.error));
        // contains() rather than equality, so the marker is also found inside a longer error text.
        if (ack.error->contains(QStringLiteral("autoplay-blocked"))) {
            safariSide_.wakeYouTubeTabRestoringAutoplayCredit();
        }
    }
}

void YouTubeIncomingFrames::handleStateUpdate(const YouTubeTabState& raw, const std::optional<QString>& source,
                                              RelayConnection* connection)
{
    const YouTubeTabState s = raw.sanitized();
    // A closing tab is handled before accept(), because its frame announces an end and holds no
    // state to follow.
    if (source == kChrome && YouTubeBrowserPolicy::isChromeTabClosed(s.eventReason, YouTubeBrowser::chrome)) {
        chromeTabClosed(s);
        return;
    }
    if (!tabs_.accept(s)) {
        return;
    }
    const QString src = source.value_or(kSafari);
    const QString active = activeCommandSource_.value_or(kSafari);
    const YouTubeTabState e = effectiveState(s, src, connection);
    if (src == kChrome) {
        noteChromeTabUUID(e.uuid);
        noteChromeTabReported();
    }
    if (e.playing) {
        // Chrome was intended but its relay is gone, and a Safari tab is playing now. Without this
        // step the intent would go on naming a browser that cannot take commands.
        if (src == kSafari && intendedBrowser_ == YouTubeBrowser::chrome
            && !relays_.chrome()) {
            state_.log(QStringLiteral("intent back to safari: a Safari tab is playing and Chrome is gone"));
            intendedBrowser_ = YouTubeBrowser::safari;
        }
        // Only a playing tab can take over. If the published state is not playing, it does so at
        // once; otherwise the other source must still be reporting after 500 ms. Reports at 0, 300
        // and 600 ms switch at the third. No timer runs, so a switch needs that later report.
        if (src != active) {
            if (!state_.lastState() || !state_.lastState()->playing) {
                switchActiveSource(src, false);
            } else if (pendingSourceSwitch_ == src) {
                if (clock_.nowMs() - sourceSwitchRequestedAtMs_ >= kSourceSwitchDebounceMs) {
                    switchActiveSource(src, true);
                }
            } else {
                pendingSourceSwitch_ = src;
                sourceSwitchRequestedAtMs_ = clock_.nowMs();
            }
        }
    }
    // A report from the active source restarts the wait. If Chrome reports at 0 ms, active Safari
    // at 400 and Chrome at 600, the 500 ms begin again at 600.
    if (src == active) {
        pendingSourceSwitch_.reset();
    }
    // Read again because a switch may just have happened; the frame that caused it is then
    // published at once. A frame from the inactive source is only noted in the recent events.
    const QString activeNow = activeCommandSource_.value_or(kSafari);
    if (src == activeNow) {
        const qint64 now = clock_.nowMs();
        markReady();
        state_.noteAnsweredAt(now);
        state_.publishState(e, src == kChrome ? YouTubeBrowser::chrome : YouTubeBrowser::safari);
        tabs_.follow(e);
        const QString uuid = trimmedUUID(e);
        // A paused tab never takes the target away from another tab.
        if (!uuid.isEmpty() && (e.playing || !lastKnownActiveTargetUUID_)) {
            lastKnownActiveTargetUUID_ = uuid;
        }
        tabs_.logIfNew(e);
        presence_.learn(true, now);
    }
    state_.appendRecentEvent(QStringLiteral("state playing=%1 seq=%2 uuid=%3 source=%4 active=%5")
                                  .arg(flag(e.playing))
                                  .arg(e.seq)
                                  .arg(e.uuid.value_or(QStringLiteral("-")), src, activeNow));
}

// Sets the source and the intent together, so effectiveIntendedBrowser() agrees with the new
// source and isChromeActive() does not reject it. The target hint is left alone, since the caller
// stores the playing tab's uuid next.
void YouTubeIncomingFrames::switchActiveSource(const QString& src, bool debounced)
{
    state_.log(QStringLiteral("active source switched to %1 (%2)")
                    .arg(src, debounced ? QStringLiteral("playing state, debounced")
                                        : QStringLiteral("current source paused")));
    if (src == kChrome) {
        activeCommandSource_ = kChrome;
        intendedBrowser_ = YouTubeBrowser::chrome;
    } else {
        activeCommandSource_.reset();
        intendedBrowser_ = YouTubeBrowser::safari;
    }
    pendingSourceSwitch_.reset();
}

YouTubeTabState YouTubeIncomingFrames::effectiveState(const YouTubeTabState& state, const QString& source,
                                                      RelayConnection* connection)
{
    if (source != kSafari || !connection || !relays_.isSafariRelay(connection)) {
        return state;
    }
    // The new state is recorded before the best tab is chosen, so it takes part in the choice. The
    // result may therefore be another Safari tab than the one that sent this frame.
    tabs_.noteSafari(connection, state);
    const auto best = bestSafari();
    safariSide_.reloadStaleTabsIfNeeded(state.csVersion, best && best->state.playing);
    if (best) {
        return best->state;
    }
    return state;
}

// Acts only when the closed tab is the one being followed and that state came from Chrome; the end
// of another tab must not clear what is shown.
void YouTubeIncomingFrames::chromeTabClosed(const YouTubeTabState& state)
{
    if (state_.lastStateSource() != YouTubeBrowser::chrome || !state_.lastState()) {
        return;
    }
    bool match = false;
    // Tab ids decide when both sides have one, and the uuid is not consulted then: followed tab 7
    // and closed tab 9 do not match even with equal uuids. An empty followed uuid does not match
    // either.
    if (state_.lastState()->tabId && state.tabId) {
        match = *state_.lastState()->tabId == *state.tabId;
    } else {
        const auto& followed = state_.lastState()->uuid;
        match = !followed.value_or(QString()).isEmpty() && state.uuid && *state.uuid == *followed;
    }
    if (!match) {
        return;
    }
    state_.clearState();
    presence_.learn(false, clock_.nowMs());
    if (state.uuid && lastKnownActiveTargetUUID_ == state.uuid) {
        clearTargetUUIDHint(QStringLiteral("chrome-tab-closed"));
    }
    const QString uuid = state.uuid.value_or(QStringLiteral("-"));
    const QString tab = state.tabId ? QString::number(*state.tabId) : QStringLiteral("-");
    state_.log(QStringLiteral("chrome tab closed uuid=%1 tab=%2: no tab").arg(uuid, tab));
    state_.appendRecentEvent(QStringLiteral("chrome tab closed uuid=") + uuid);
    emit notifications_.chromeTabClosed();
}

void YouTubeIncomingFrames::noteChromeTabReported()
{
    if (relays_.noteChromeTabReported()) {
        state_.announceChromeLinkChange();
    }
}

void YouTubeIncomingFrames::noteChromeTabUUID(const std::optional<QString>& uuid)
{
    const QString trimmed = uuid.value_or(QString()).trimmed();
    if (trimmed.isEmpty()) {
        return;
    }
    // Bounds the set over a long session. With 64 uuids held, the next report empties it and
    // leaves one, and other Chrome tabs are known again once they report.
    if (chromeTabUUIDs_.size() >= 64) {
        chromeTabUUIDs_.clear();
    }
    chromeTabUUIDs_.insert(trimmed);
}

} // namespace larkspin
