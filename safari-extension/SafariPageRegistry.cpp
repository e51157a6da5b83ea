/*
 * Keeps a list of page records keyed by page address and settles which page and tab commands go
 * to. A choice first looks for pages that recently reported playing, then falls back to the page
 * with a tab that was active last, and the result is held in activePageID and activeTabUUID. A
 * removed page can leave its ID behind there, so activePage() and commandTarget() look the ID up
 * again before relying on it.
 */
#include "safari-extension/SafariPageRegistry.h"

#include <algorithm>

namespace larkspin {

namespace {

// An empty UUID counts as no tab. The selection code below dereferences tabUUID only after this
// check.
bool hasTab(const PageRecord& record)
{
    return record.tabUUID && !record.tabUUID->isEmpty();
}

} // namespace

SafariPageRegistry::SafariPageRegistry(Log log) : m_log(std::move(log)) {}

std::shared_ptr<PageRecord> SafariPageRegistry::find(PageID id) const
{
    for (const auto& [key, record] : m_entries) {
        if (key == id) {
            return record;
        }
    }
    return nullptr;
}

std::shared_ptr<PageRecord> SafariPageRegistry::findOrAdd(const std::shared_ptr<SafariPage>& page)
{
    if (auto record = find(page.get())) {
        return record;
    }
    auto record = std::make_shared<PageRecord>(page);
    m_entries.append({page.get(), record});
    return record;
}

// Leaves the active fields alone; activePage() selects again when its ID no longer has a record.
void SafariPageRegistry::remove(PageID id)
{
    m_entries.removeIf([id](const Entry& e) { return e.first == id; });
}

void SafariPageRegistry::pruneIfNeeded()
{
    // 60 records stay untouched, while a 61st brings the list down to 40, so the sort does not run
    // for every new page.
    if (m_entries.size() <= kPruneAbove) {
        return;
    }
    // The later of the two times counts: a page focused at 9000 whose last state came at 2000
    // ranks as 9000.
    const auto key = [](const Entry& e) { return std::max(e.second->lastFocusAtMs, e.second->lastStateAtMs); };
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [&key](const Entry& a, const Entry& b) { return key(a) > key(b); });
    m_entries.resize(kPruneTo);
    if (activePageID && !find(*activePageID)) {
        activePageID.reset();
    }
    // Must get a set UUID: two empty optionals compare equal, so an unset one would match a record
    // without a tab.
    const auto carried = [this](const std::optional<QString>& uuid) {
        return std::any_of(m_entries.cbegin(), m_entries.cend(),
                           [&uuid](const Entry& e) { return e.second->tabUUID == uuid; });
    };
    if (activeTabUUID && !carried(activeTabUUID)) {
        activeTabUUID.reset();
    }
    if (lastSeenPlayingTabUUID && !carried(lastSeenPlayingTabUUID)) {
        lastSeenPlayingTabUUID.reset();
    }
}

std::optional<SafariPageRegistry::Entry> SafariPageRegistry::bestPlayingPage(qint64 nowMs) const
{
    std::optional<Entry> best;
    // The newest state wins, then the page that began playing last; the UUID settles a remaining
    // tie the same way every time.
    const auto rank = [](const PageRecord& r) {
        return std::make_tuple(r.lastStateAtMs, r.lastPlayingBecameTrueAtMs, *r.tabUUID);
    };
    for (const auto& entry : m_entries) {
        const PageRecord& r = *entry.second;
        // A state exactly 12000 ms old still counts, one of 12001 ms does not.
        if (!hasTab(r) || !r.lastState || !r.lastState->playing || nowMs - r.lastStateAtMs > kPlayingStateFreshnessMs) {
            continue;
        }
        if (!best || rank(r) > rank(*best->second)) {
            best = entry;
        }
    }
    return best;
}

void SafariPageRegistry::selectActivePage(std::optional<PageID> prefer, qint64 nowMs)
{
    // A preferred page becomes active even without a record or tab; activeTabUUID then keeps its
    // earlier value.
    if (prefer) {
        activePageID = *prefer;
        const auto record = find(*prefer);
        if (record && hasTab(*record)) {
            activeTabUUID = record->tabUUID;
        }
        return;
    }
    if (const auto best = bestPlayingPage(nowMs)) {
        setActivePage(best->first, *best->second->tabUUID, QStringLiteral("fresh-playing"));
        lastSeenPlayingTabUUID = best->second->tabUUID;
        return;
    }
    const Entry* chosen = nullptr;
    for (const auto& entry : m_entries) {
        if (!hasTab(*entry.second)) {
            continue;
        }
        if (!chosen
            || std::make_pair(entry.second->activityAtMs(), *entry.second->tabUUID)
                   > std::make_pair(chosen->second->activityAtMs(), *chosen->second->tabUUID)) {
            chosen = &entry;
        }
    }
    // When no record has a tab, the earlier selection stays in place.
    if (chosen) {
        setActivePage(chosen->first, *chosen->second->tabUUID, QStringLiteral("most-recent"));
    }
}

void SafariPageRegistry::setActivePage(PageID id, const QString& uuid, const QString& reason)
{
    // Compared before the assignment, so choosing the same page and tab again logs nothing.
    const bool changed = !(activePageID == id && activeTabUUID == uuid);
    activePageID = id;
    activeTabUUID = uuid;
    if (changed) {
        m_log(QStringLiteral("selected tab uuid=%1 reason=%2").arg(uuid, reason));
    }
}

std::shared_ptr<SafariPage> SafariPageRegistry::activePage(qint64 nowMs)
{
    // The second round exists to look up what the selection after the first one found.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (activePageID) {
            if (const auto record = find(*activePageID)) {
                return record->page;
            }
        }
        if (attempt == 0) {
            selectActivePage(std::nullopt, nowMs);
        }
    }
    return nullptr;
}

std::optional<SafariPageRegistry::Entry> SafariPageRegistry::freshestOfTab(const QString& tabUUID) const
{
    std::optional<Entry> chosen;
    for (const auto& entry : m_entries) {
        if (entry.second->tabUUID == tabUUID
            && (!chosen || entry.second->activityAtMs() > chosen->second->activityAtMs())) {
            chosen = entry;
        }
    }
    return chosen;
}

std::optional<QString> SafariPageRegistry::commandTarget(const std::optional<QString>& liveOverride, qint64 nowMs)
{
    if (const auto best = bestPlayingPage(nowMs)) {
        setActivePage(best->first, *best->second->tabUUID, QStringLiteral("fresh-playing"));
        lastSeenPlayingTabUUID = best->second->tabUUID;
        return best->second->tabUUID;
    }
    if (liveOverride) {
        if (const auto chosen = freshestOfTab(*liveOverride)) {
            setActivePage(chosen->first, *liveOverride, QStringLiteral("live-override"));
            return liveOverride;
        }
    }
    // Can leave an older ID active, hence the fresh lookup and tab check before its UUID is
    // returned.
    selectActivePage(std::nullopt, nowMs);
    if (activePageID) {
        const auto record = find(*activePageID);
        if (record && hasTab(*record)) {
            return record->tabUUID;
        }
    }
    m_log(QStringLiteral("command target unavailable pages=%1").arg(m_entries.size()));
    return std::nullopt;
}

std::shared_ptr<SafariPage> SafariPageRegistry::takeKnownTarget(const QString& tabUUID)
{
    if (tabUUID.isEmpty()) {
        return nullptr;
    }
    const auto chosen = freshestOfTab(tabUUID);
    if (!chosen) {
        return nullptr;
    }
    // The chosen entry is a copy that shares ownership of its record, so it outlives this removal.
    m_entries.removeIf([&](const Entry& e) { return e.second->tabUUID == tabUUID && e.first != chosen->first; });
    activePageID = chosen->first;
    activeTabUUID = tabUUID;
    return chosen->second->page;
}

} // namespace larkspin
