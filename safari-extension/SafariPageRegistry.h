#pragma once

#include "safari-extension/PageRecord.h"

#include <QList>

#include <functional>
#include <utility>

namespace larkspin {

// The pages that have spoken to the extension, in the order they first did,
// and the choice of the one commands go to. Bounded: above 60 records it is
// cut to the 40 that were focused or reported state last. Not thread-safe:
// the handler's thread owns it.
class SafariPageRegistry {
public:
    using Entry = std::pair<PageID, std::shared_ptr<PageRecord>>;
    using Log = std::function<void(const QString&)>;
    static constexpr qsizetype kPruneAbove = 60;
    static constexpr qsizetype kPruneTo = 40;
    static constexpr qint64 kPlayingStateFreshnessMs = 12000;

    explicit SafariPageRegistry(Log log);

    const QList<Entry>& entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }
    qsizetype size() const { return m_entries.size(); }
    std::shared_ptr<PageRecord> find(PageID id) const;
    // The page's record, made and added when it has none.
    std::shared_ptr<PageRecord> findOrAdd(const std::shared_ptr<SafariPage>& page);
    void remove(PageID id);

    void pruneIfNeeded();
    std::optional<Entry> bestPlayingPage(qint64 nowMs) const;
    void selectActivePage(std::optional<PageID> prefer, qint64 nowMs);
    void setActivePage(PageID id, const QString& uuid, const QString& reason);
    std::shared_ptr<SafariPage> activePage(qint64 nowMs);
    // The target of a command: a fresh playing page wins over the override,
    // then the override's freshest page, then the active page's tab.
    std::optional<QString> commandTarget(const std::optional<QString>& liveOverride, qint64 nowMs);
    // Chooses the freshest record of the tab, drops the tab's other records
    // and makes it active; the chosen page, none when no record has that tab.
    std::shared_ptr<SafariPage> takeKnownTarget(const QString& tabUUID);

    std::optional<PageID> activePageID;
    std::optional<QString> activeTabUUID;
    std::optional<QString> lastSeenPlayingTabUUID;

private:
    std::optional<Entry> freshestOfTab(const QString& tabUUID) const;

    Log m_log;
    QList<Entry> m_entries;
};

} // namespace larkspin
