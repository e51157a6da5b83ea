/*
 * Handles what the page scripts send and keeps the registry in step with it. Each message finds or
 * creates the page's record, may start a dial to the app, and is then handled by name. States,
 * whether sent alone or inside an ack, pass through applyPageState, which updates the record,
 * settles which tab and page are active, and forwards the state if it belongs to the active one.
 * Acks go on to the app whichever page sent them, errors only from the active page.
 */
#include "safari-extension/SafariHandlerCore.h"

#include "safari-extension/SafariPageMessagePolicy.h"

namespace larkspin {

using namespace SafariPageMessagePolicy;

void SafariHandlerCore::handlePageMessage(const QString& name, const std::shared_ptr<SafariPage>& page,
                                          const std::optional<QVariantMap>& userInfo)
{
    if (!page) {
        return;
    }
    // The page's address serves as its identity in the registry.
    const PageID pageID = page.get();
    // Held here: pruning below may drop this very record, and the message is
    // still handled on it.
    const std::shared_ptr<PageRecord> record = m_registry.findOrAdd(page);
    record->lastMessageAtMs = nowMs();
    m_registry.pruneIfNeeded();
    // Comes after the record is added, because no dial is made while the registry is empty.
    ensureConnectedToContainingApp(name);
    const QVariantMap data = userInfo.value_or(QVariantMap{});

    if (name == QLatin1String("LK_PAGE_HELLO")) {
        log(QStringLiteral("page hello"));
        if (const auto uuid = text(data, QStringLiteral("uuid")); uuid && !uuid->isEmpty()) {
            record->tabUUID = uuid;
            if (!m_registry.activeTabUUID) {
                m_registry.activeTabUUID = uuid;
            }
        }
        if (const auto url = text(data, QStringLiteral("url"))) {
            record->lastURL = url;
        }
        // Catches up a page that appeared after the link came up and so missed the broadcast in
        // onConnectionReady. The flag keeps repeated hellos from sending it twice on the same
        // link.
        if (m_isAppConnected && !record->didSendConnectedBootstrap) {
            dispatch(page, QStringLiteral("LK_CONNECTED"), QVariantMap{{QStringLiteral("connected"), true}});
            dispatch(page, QStringLiteral("LK_QUERY_STATE"));
            record->didSendConnectedBootstrap = true;
        }
        // This page is proposed as active only while no page is, so loading a new tab does not by
        // itself put it forward over the current one.
        m_registry.selectActivePage(m_registry.activePageID ? std::nullopt : std::optional<PageID>(pageID), nowMs());
    } else if (name == QLatin1String("LK_FOCUS")) {
        log(QStringLiteral("page focus"));
        record->lastFocusAtMs = wholeInteger(data, QStringLiteral("t")).value_or(nowMs());
        if (const auto uuid = text(data, QStringLiteral("uuid")); uuid && !uuid->isEmpty()) {
            record->tabUUID = uuid;
        }
        if (const auto url = text(data, QStringLiteral("url"))) {
            record->lastURL = url;
        }
        m_registry.selectActivePage(std::nullopt, nowMs());
    } else if (name == QLatin1String("LK_STATE")) {
        if (const auto state = tabState(userInfo, nowMs())) {
            applyPageState(*state, record, pageID);
        }
    } else if (name == QLatin1String("LK_COMMAND_ACK")) {
        const auto ack = commandAck(userInfo, nowMs());
        // An ack without a usable command id ends here, and the watchdog of its command keeps
        // running.
        if (!ack) {
            return;
        }
        m_pendingAckTimers.remove(ack->commandId); // the handle's end cancels the watchdog
        // Applied before the ack is forwarded, so if the state is sent as an update it reaches the
        // app ahead of the ack.
        if (ack->state) {
            applyPageState(*ack->state, record, pageID);
        }
        forwardCommandAck(*ack);
    } else if (name == QLatin1String("LK_ERROR")) {
        const QString message = text(data, QStringLiteral("message")).value_or(QStringLiteral("Unknown error"));
        log(QStringLiteral("page error: %1").arg(message));
        if (m_registry.activePageID == pageID) {
            forwardError(message);
        }
    }
}

// Stores the state and makes a playing tab the active one. A paused tab takes that place only when
// no tab holds it, so background tabs reporting a pause do not displace the one in use.
void SafariHandlerCore::applyPageState(const YouTubeTabState& state, const std::shared_ptr<PageRecord>& record,
                                       PageID pageID)
{
    const qint64 now = nowMs();
    // Read before lastState is overwritten below; afterwards the change from paused to playing
    // could not be seen.
    const bool wasPlaying = record->lastState && record->lastState->playing;
    log(QStringLiteral("page state playing=%1 title=%2").arg(state.playing ? 1 : 0).arg(state.title));
    record->lastState = state;
    record->lastStateAtMs = now;
    record->lastURL = state.url;
    if (state.uuid && !state.uuid->isEmpty()) {
        record->tabUUID = state.uuid;
    }
    if (state.playing) {
        if (!wasPlaying) {
            record->lastPlayingBecameTrueAtMs = now;
        }
        if (record->tabUUID) {
            m_registry.activeTabUUID = record->tabUUID;
            m_registry.lastSeenPlayingTabUUID = record->tabUUID;
        }
        // The page is proposed only at the moment it starts playing. Later states from a tab that
        // goes on playing do not propose it again.
        m_registry.selectActivePage(wasPlaying ? std::nullopt : std::optional<PageID>(pageID), now);
    } else {
        if (!m_registry.activeTabUUID && record->tabUUID) {
            m_registry.activeTabUUID = record->tabUUID;
        }
        m_registry.selectActivePage(std::nullopt, now);
    }
    // shouldForwardState stands last in both conditions because it records the state as forwarded;
    // it may run only once the tab is known to qualify. The second branch serves pages without a
    // known tab uuid, which are matched by page instead. The two exclude each other, so the check
    // runs at most once per state.
    if (record->tabUUID && m_registry.activeTabUUID == record->tabUUID && shouldForwardState(state, *record, now)) {
        m_registry.activePageID = pageID;
        forwardState(state);
    } else if (!m_registry.activeTabUUID && m_registry.activePageID == pageID
               && shouldForwardState(state, *record, now)) {
        forwardState(state);
    }
}

void SafariHandlerCore::dispatch(const std::shared_ptr<SafariPage>& page, const QString& name,
                                 const std::optional<QVariantMap>& userInfo)
{
    page->dispatchMessageToScript(name, userInfo);
}

} // namespace larkspin
