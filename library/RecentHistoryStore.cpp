#include "library/RecentHistoryStore.h"

#include "core/CachePaths.h"
#include "core/StoredDocument.h"
#include "core/UserDefaults.h"
#include "library/RecentHistoryPolicy.h"
#include "logging/LogService.h"
#include "core/DocumentSaver.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QPointer>

namespace larkspin {

namespace P = RecentHistoryPolicy;

namespace {

bool isDeadArtwork(const QString& reference)
{
    return CachePaths::isDeadLocalArtworkReference(reference);
}

} // namespace

RecentHistoryStore::RecentHistoryStore(Clock& clock, Dependencies deps, QObject* parent)
    : QObject(parent),
      clock_(clock),
      deps_(std::move(deps)),
      path_(QDir(deps_.supportDir).filePath(QString::fromLatin1(fileName))),
      saver_(std::make_shared<DocumentSaver>(
          path_, this, [this](const QString& line, bool) { log(line); }, StoredDocument::WriteOptions{.files = deps_.files}))
{
    if (deps_.defaults) {
        isEnabled_ = deps_.defaults->boolValue(QString::fromLatin1(enabledKey), true);
    }
    load();
}

RecentHistoryStore::~RecentHistoryStore()
{
    if (heldWrite_.isActive()) {
        heldWrite_.cancel();
        save();
    }
}

void RecentHistoryStore::log(const QString& message) const
{
    if (deps_.log) {
        deps_.log(message, QStringLiteral("recent"));
    } else {
        LogService::shared().log(message, QStringLiteral("recent"));
    }
}

void RecentHistoryStore::load()
{
    const std::optional<P::Decoded> loaded = P::Decoded::load(
        path_, maxFileBytes, QDateTime::fromMSecsSinceEpoch(clock_.nowMs(), Qt::UTC), &RecentTrack::fromJson,
        QStringLiteral("recents"), [this](const QString& message) { log(message); });
    if (!loaded) {
        return;
    }
    QList<RecentTrack> cleaned = P::cleanedOnLoad(loaded->elements, &isDeadArtwork);
    // The repair and the de-duplication reach the file now; malformed
    // elements alone wait for the next save.
    const bool changed = cleaned != loaded->elements;
    items_ = std::move(cleaned);
    if (changed) {
        save();
    }
}

void RecentHistoryStore::setItems(QList<RecentTrack> items)
{
    items_ = std::move(items);
    emit itemsChanged();
}

void RecentHistoryStore::save()
{
    heldWrite_.cancel();
    lastWriteMs_ = clock_.nowMs();
    queue_.async([saver = saver_, bytes = P::encode(items_)] {
        // A failed write keeps the list in memory; the next save writes it all.
        (void)saver->save(bytes);
    });
}

void RecentHistoryStore::waitForWrites()
{
    queue_.waitForIdle();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void RecentHistoryStore::setEnabled(bool enabled)
{
    if (enabled == isEnabled_) {
        return;
    }
    isEnabled_ = enabled;
    if (deps_.defaults) {
        deps_.defaults->setBool(QString::fromLatin1(enabledKey), enabled);
    }
    emit isEnabledChanged();
}

void RecentHistoryStore::ingest(const PlayerState& state)
{
    if (!isEnabled_) {
        return;
    }
    const double nowSeconds = static_cast<double>(clock_.nowMs()) / 1000.0;
    // The same song's states arrive four times a second; its entry is made
    // once (the artist clean-up, the reference and the artwork key are the
    // dear part) and only its time moves on.
    P::EntryInputs inputs = P::entryInputs(state);
    if (!lastEntry_ || lastEntry_->first != inputs) {
        lastEntry_.emplace(std::move(inputs), P::entryFor(state, nowSeconds));
    }
    std::optional<RecentTrack> entry = lastEntry_->second;
    if (!entry) {
        return;
    }
    entry->playedAt = nowSeconds;
    // The first entry played on only moves its time; the list is not made anew.
    bool onlyTime = P::isReplayOfFirst(items_, *entry);
    QList<RecentTrack> next;
    if (onlyTime) {
        next = items_;
        next.front().playedAt = nowSeconds;
    } else {
        next = P::inserted(items_, *entry);
        onlyTime = P::differsOnlyInPlayedAt(items_, next);
    }
    setItems(std::move(next));
    if (!onlyTime) {
        save();
        return;
    }
    // The same song playing on: its newest time reaches the file within 10 s.
    const qint64 now = clock_.nowMs();
    if (!lastWriteMs_ || now - *lastWriteMs_ >= playedAtWriteInterval.count()) {
        save();
    } else if (!heldWrite_.isActive()) {
        const QPointer<RecentHistoryStore> self(this);
        heldWrite_ = clock_.after(Clock::Duration(*lastWriteMs_ + playedAtWriteInterval.count() - now), [self] {
            if (self) {
                self->save();
            }
        });
    }
}

void RecentHistoryStore::clear()
{
    setItems({});
    save();
}

} // namespace larkspin
