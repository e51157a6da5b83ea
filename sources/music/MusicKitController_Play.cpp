#include "sources/music/MusicKitController.h"

#include "platform/ApplicationMusicPlayer.h"
#include "sources/music/MusicKitPlaybackEngine.h"

#include <QPointer>

namespace larkspin {

namespace {

using AppleMusicSearchPolicy::PlayOutcome;

const QLatin1String kCatalogue("amcat:");
const QLatin1String kLibrary("amlib:");

bool isAppleMusicRow(const Track& row)
{
    return row.id.startsWith(kCatalogue) || row.id.startsWith(kLibrary);
}

// The framework's identifier: the row's without its prefix.
QString frameworkSongID(const Track& row)
{
    return row.id.mid(kCatalogue.size());
}

bool isLibraryRow(const Track& row)
{
    return row.id.startsWith(kLibrary);
}

QList<Track> rowsWhere(const QList<Track>& rows, bool (*keep)(const Track&))
{
    QList<Track> kept;
    for (const Track& t : rows) {
        if (keep(t)) {
            kept.append(t);
        }
    }
    return kept;
}

// The queue's catalogue songs, in order, repeats included: one request for all.
QStringList catalogueSongIDs(const QList<Track>& queue)
{
    QStringList ids;
    for (const Track& t : queue) {
        if (!isLibraryRow(t)) {
            ids.append(frameworkSongID(t));
        }
    }
    return ids;
}

struct ResolvedQueue {
    QList<MusicSong> songs;
    // Where the row at the start position landed among them; -1 when its
    // song is not there.
    qsizetype start = -1;
};

// Rows whose songs are gone drop out; only the chosen one must be there.
// Library songs were kept by the library search, under their rows.
ResolvedQueue resolve(const QList<Track>& queue, qsizetype start, const QHash<QString, MusicSong>& librarySongs,
                      const QHash<QString, MusicSong>& catalogueSongs)
{
    ResolvedQueue out;
    for (qsizetype i = 0; i < queue.size(); ++i) {
        const Track& t = queue.at(i);
        const bool fromLibrary = isLibraryRow(t);
        const QHash<QString, MusicSong>& known = fromLibrary ? librarySongs : catalogueSongs;
        const auto found = known.constFind(fromLibrary ? t.id : frameworkSongID(t));
        if (found == known.cend()) {
            continue;
        }
        if (i == start) {
            out.start = out.songs.size();
        }
        out.songs.append(*found);
    }
    return out;
}

// Every row of the queue, resolved or not; a later row of a song wins.
QHash<QString, QString> rowIDsBySongID(const QList<Track>& queue)
{
    QHash<QString, QString> map;
    for (const Track& t : queue) {
        map.insert(frameworkSongID(t), t.id);
    }
    return map;
}

} // namespace

QCoro::Task<AppleMusicSearchPolicy::PlayOutcome> MusicKitController::playRow(Track row, QList<Track> list)
{
    const quint64 generation = ++playGeneration_;
    const QPointer<MusicKitController> self(this);
    const bool libraryRow = isLibraryRow(row);
    const QString route = libraryRow ? QStringLiteral("musickit-library") : QStringLiteral("musickit-catalogue");
    // A later play took over: this one leaves the player and the engine to it.
    const auto overtaken = [&]() -> bool {
        if (!self) {
            return true;
        }
        if (playGeneration_ == generation) {
            return false;
        }
        log(QStringLiteral("musickit play superseded route=") + route);
        return true;
    };

    const QList<Track> appleRows = rowsWhere(list, isAppleMusicRow);
    if (!isAppleMusicRow(row) || !appleRows.contains(row)) {
        log(QStringLiteral("musickit play refused reason=not-a-musickit-row"));
        co_return PlayOutcome::failed;
    }

    const Status status = readStatus();
    if (status != Status::authorized) {
        log(QStringLiteral("musickit play refused reason=not-authorised status=") + rawText(status));
        co_return AppleMusicSearchPolicy::notAuthorisedOutcome(access(status));
    }

    // No answer lets the player decide: only a plain no stops catalogue play.
    const std::optional<bool> subscribed = co_await refreshSubscription();
    if (overtaken()) {
        co_return PlayOutcome::superseded;
    }
    const bool cataloguePlay = subscribed.value_or(true);
    if (!libraryRow && !cataloguePlay) {
        log(QStringLiteral("musickit play refused reason=needs-subscription route=musickit-catalogue count=")
            + QString::number(appleRows.size()));
        co_return PlayOutcome::subscriptionNeeded;
    }
    // Without catalogue play, a library row plays among the library rows alone.
    const QList<Track> queue = cataloguePlay ? appleRows : rowsWhere(appleRows, isLibraryRow);
    if (queue.size() < appleRows.size()) {
        log(QStringLiteral("musickit queue dropped catalogue rows reason=needs-subscription dropped=")
            + QString::number(appleRows.size() - queue.size()));
    }
    const qsizetype start = queue.indexOf(row);
    if (start < 0) {
        co_return PlayOutcome::songUnavailable;
    }

    const QStringList catalogueIDs = catalogueSongIDs(queue);
    QHash<QString, MusicSong> catalogueSongs;
    if (!catalogueIDs.isEmpty()) {
        const MusicResult<QList<MusicSong>> answer = co_await services_.catalog.catalogSongs(catalogueIDs);
        if (overtaken()) {
            co_return PlayOutcome::superseded;
        }
        if (!answer) {
            const QString detail = answer.error().description;
            componentLog(QStringLiteral("MusicKit catalog resolve error: ") + detail);
            log(QStringLiteral("musickit play failed route=") + route + QStringLiteral(" stage=resolve detail=")
                + detail);
            co_return PlayOutcome::failed;
        }
        for (const MusicSong& song : *answer) {
            catalogueSongs.insert(song.id, song);
        }
    }

    const ResolvedQueue resolved = resolve(queue, start, librarySongs_, catalogueSongs);
    if (resolved.start < 0) {
        log(QStringLiteral("musickit play refused reason=not-found route=") + route + QStringLiteral(" resolved=")
            + QString::number(resolved.songs.size()) + QStringLiteral(" of=") + QString::number(queue.size())
            + QStringLiteral(" index=") + QString::number(start));
        co_return PlayOutcome::songUnavailable;
    }

    MusicKitPlaybackEngine& engine = services_.engine;
    co_await engine.prepareToStart(route);
    if (overtaken()) {
        co_return PlayOutcome::superseded;
    }
    ApplicationMusicPlayer& player = engine.player();
    player.setQueue(resolved.songs, static_cast<int>(resolved.start));
    const std::optional<MusicCatalogError> refused = co_await player.play();
    // The later play set its own queue meanwhile: the engine is to know its
    // rows, not these.
    if (overtaken()) {
        co_return PlayOutcome::superseded;
    }
    if (refused) {
        componentLog(QStringLiteral("MusicKit play error: ") + refused->description);
        log(QStringLiteral("musickit play failed route=") + route + QStringLiteral(" stage=play detail=")
            + refused->description);
        co_return PlayOutcome::failed;
    }

    engine.didStart(route, rowIDsBySongID(queue));
    const QString count = QString::number(resolved.songs.size());
    componentLog(QStringLiteral("MusicKit play started route=") + route + QStringLiteral(" count=") + count
                 + QStringLiteral(" start=") + QString::number(start));
    log(QStringLiteral("music route=") + route + QStringLiteral(" play started count=") + count
        + QStringLiteral(" index=") + QString::number(start));
    co_return PlayOutcome::played;
}

} // namespace larkspin
