/*
 * Drives the artwork lookup through a scripted world in which the library reader, the artwork
 * service and the store are lambdas over plain containers. A test fills those containers, starts a
 * prefetch or awaits a single lookup, processes Qt events so that pending work can continue, and
 * then compares the recorded calls, publishes and log lines. Extractions can be parked on gates,
 * which is how the tests fix the order of answers and observe how many run at once. Time comes
 * from a manual clock, so even the duration in a log line can be compared exactly. Apple Music
 * access has to be set up before the lookup starts, because the helpers for it run a search of
 * their own and then wipe the recorded catalogue calls.
 */
#include "library/MusicPlaylistArtwork.h"

#include "core/async/ManualClock.h"
#include "tests/support/MusicKitRig.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <memory>

namespace larkspin {
namespace {

using Found = MusicPlaylistArtwork::Found;

// The title and artist are derived from the id, so a service answer for track t0 has to be
// scripted under "Title t0".
Track track(const QString& id, const QString& persistentID = {}, const QString& artworkURL = {})
{
    Track t;
    t.id = id;
    t.title = QStringLiteral("Title ") + id;
    t.artist = QStringLiteral("Artist ") + id;
    // The persistent ID travels in videoID; it is the key under which the file and extraction maps
    // are filled.
    t.videoID = persistentID;
    t.artworkURL = artworkURL;
    return t;
}

Playlist playlist(const QString& id, const QString& thumbnailURL = {}, QList<Track> items = {})
{
    Playlist p;
    p.id = id;
    p.title = id;
    p.thumbnailURL = thumbnailURL;
    p.items = std::move(items);
    return p;
}

// The library reader, the artwork service and the store, scripted: every
// extraction from the Music app can be held until the test lets it answer,
// and every call is recorded in order.
struct ArtworkWorld {
    // The lambdas capture this, so a world must stay where it was built; moving it would leave
    // them pointing at the old object.
    ArtworkWorld()
        : rig(clock, folder.path()),
          artwork(std::in_place, MusicPlaylistArtwork::Services{
              .library =
                  {
                      .fetchPlaylistPreview = [this](QString id) -> QCoro::Task<std::optional<Track>> {
                          // The call is recorded before the answer is looked up, so a preview that
                          // finds nothing still shows in calls.
                          calls.append(QStringLiteral("preview ") + id);
                          co_return previews.contains(id) ? std::optional<Track>(previews.value(id)) : std::nullopt;
                      },
                      .cachedArtworkURL = [this](const QString& id) -> std::optional<QString> {
                          calls.append(QStringLiteral("file ") + id);
                          return files.contains(id) ? std::optional<QString>(files.value(id)) : std::nullopt;
                      },
                      .resolveArtworkURL = [this](QString id) -> QCoro::Task<std::optional<QString>> {
                          // The id is taken by value because the coroutine may suspend at the
                          // gate, and a reference to the caller's string might not last until it
                          // resumes.
                          calls.append(QStringLiteral("extract ") + id);
                          // Counted before the gate, so a parked extraction is in flight. Without
                          // holding, each one ends before it suspends and the peak could never
                          // rise above 1.
                          ++inFlight;
                          maxInFlight = std::max(maxInFlight, inFlight);
                          if (holdExtractions) {
                              // Each held extraction gets a gate of its own, appended in start
                              // order, so that tests can answer them in any order. The list and
                              // the waiting coroutine share ownership of it.
                              auto gate = std::make_shared<test::FakeGate>();
                              gate->closed = true;
                              held.append(gate);
                              co_await gate->pass();
                          }
                          --inFlight;
                          co_return extracted.contains(id) ? std::optional<QString>(extracted.value(id)) : std::nullopt;
                      },
                  },
              .appleMusic = *rig.controller,
              .resolveArtwork = [this](QString title, std::optional<QString> channel, std::optional<QString> key,
                                       bool allowMiss, bool bypassHit,
                                       bool musicBrainz) -> QCoro::Task<std::optional<ArtworkResult>> {
                  // An absent channel or key is written as "-", and the three flags become digits
                  // in parameter order. "service Song|Band|-|001" therefore means no key,
                  // allowMiss and bypassHit off, musicBrainz on.
                  calls.append(QStringLiteral("service %1|%2|%3|%4%5%6")
                                   .arg(title, channel.value_or(QStringLiteral("-")), key.value_or(QStringLiteral("-")))
                                   .arg(int(allowMiss))
                                   .arg(int(bypassHit))
                                   .arg(int(musicBrainz)));
                  // A missing title gives no result at all, while a title scripted with an empty
                  // address gives a result whose URL is empty. Tests rely on the two being
                  // different.
                  if (!service.contains(title)) {
                      co_return std::nullopt;
                  }
                  co_return ArtworkResult{.title = title, .artworkURL = service.value(title)};
              },
              .store =
                  {
                      .playlists = [this] { return playlists; },
                      .selectedPlaylist = [this] { return selected; },
                      .publishPlaylists =
                          [this](QList<Playlist> list) {
                              playlists = std::move(list);
                              ++listPublishes;
                              // Counts over the whole list rather than what changed since the last
                              // publish, so the recorded numbers are cumulative.
                              int filled = 0;
                              for (const Playlist& p : playlists) {
                                  for (const Track& t : p.items) {
                                      filled += t.artworkURL.isEmpty() ? 0 : 1;
                                  }
                              }
                              filledAtPublish.append(filled);
                          },
                      .publishSelection =
                          [this](Playlist p) {
                              selected = std::move(p);
                              ++selectionPublishes;
                          },
                  },
              .clock = clock,
              .musicLog = [this](const QString& line) { logLines.append(line); },
          })
    {
    }
    // Runs before any member is destroyed, so the rig and the temporary folder still exist while
    // the song ID cache finishes its work.
    ~ArtworkWorld() { rig.controller->songIDCache().waitForIdle(); }

    void settle() { QCoreApplication::processEvents(); }
    // Lets the held extraction that started n-th (from 0) answer.
    void release(qsizetype n)
    {
        // The index must belong to an extraction that has already started. Settling afterwards
        // lets the follow-up run, including the start of the next lookup in line.
        held.at(n)->open();
        settle();
    }
    void denyAppleMusic()
    {
        // The search runs to completion so that the controller meets the new status before the
        // test proper. Its catalogue calls are then cleared, otherwise they would be mistaken for
        // calls made by the lookup.
        rig.permissions.access = MusicAccessStatus::denied;
        QCoro::waitFor(rig.controller->searchCatalog(QStringLiteral("refresh"), 1));
        rig.catalog.calls.clear();
    }
    void loseDeveloperToken()
    {
        // The error is scripted for one search only and then removed. If the catalogue stays
        // unasked later, that comes from what the controller remembers, not from an error still in
        // place.
        rig.catalog.catalogSongsError = MusicCatalogError::token(MusicCatalogError::TokenCase::developerTokenRequestFailed);
        QCoro::waitFor(rig.controller->searchCatalog(QStringLiteral("refresh"), 1));
        rig.catalog.catalogSongsError.reset();
        rig.catalog.calls.clear();
    }
    // Anchored at the start and closed by a space, so only the leading word is matched. The kind
    // goes into the pattern unescaped and must be plain text; the result keeps call order.
    QStringList callsOf(const QString& kind) const { return calls.filter(QRegularExpression(u'^' + kind + u' ')); }
    // What a track-artwork publish carries, read back from the list entry.
    QStringList artworkOf(const QString& playlistID) const
    {
        // Tracks without artwork contribute an empty string, so positions match the playlist's
        // tracks. An unknown playlist gives an empty list.
        QStringList out;
        for (const Playlist& p : playlists) {
            if (p.id == playlistID) {
                for (const Track& t : p.items) {
                    out.append(t.artworkURL);
                }
            }
        }
        return out;
    }

    QTemporaryDir folder;
    ManualClock clock;
    test::MusicKitRig rig;
    // Previews are keyed by playlist id, files and extractions by the track's persistent ID.
    QHash<QString, Track> previews;
    QHash<QString, QString> files;
    QHash<QString, QString> extracted;
    QHash<QString, QString> service; // by title
    bool holdExtractions = false;
    // Gates are never removed, so while holding is on the size equals the number of extractions
    // started so far, answered or not.
    QList<std::shared_ptr<test::FakeGate>> held;
    int inFlight = 0;
    int maxInFlight = 0;
    QStringList calls;
    QList<Playlist> playlists;
    std::optional<Playlist> selected;
    int listPublishes = 0;
    // The tracks with artwork in the list after each of its publishes.
    QList<int> filledAtPublish;
    int selectionPublishes = 0;
    QStringList logLines;
    // Optional so that a test can destroy it while a lookup is pending. Declared last, it is
    // destroyed first, ahead of the containers and the rig its services refer to.
    std::optional<MusicPlaylistArtwork> artwork;
};

// Track i has id "t<i>" and persistent ID "P<i>" and no artwork, so each one is a candidate for
// lookup.
QList<Track> numberedTracks(int count)
{
    QList<Track> out;
    for (int i = 0; i < count; ++i) {
        out.append(track(QStringLiteral("t%1").arg(i), QStringLiteral("P%1").arg(i)));
    }
    return out;
}

// ---------------------------------------------------------------- the batch

TEST(MusicPlaylistArtworkBatch, AtMostThreeLookupsRunAndEachAnswerStartsTheNextInOrder)
{
    ArtworkWorld w;
    // Holding keeps the first lookups unfinished, which is what makes the limit visible: with six
    // candidates, three start and three wait.
    w.holdExtractions = true;
    const QList<Track> tracks = numberedTracks(6);
    w.playlists = {playlist(QStringLiteral("p"), {}, tracks)};
    w.artwork->prefetchArtwork(tracks, QStringLiteral("p"));
    w.settle();
    EXPECT_EQ(w.callsOf(QStringLiteral("extract")),
              (QStringList{QStringLiteral("extract P0"), QStringLiteral("extract P1"), QStringLiteral("extract P2")}));
    // The order of answering is free; the next started is the next in line.
    w.release(1);
    // Three started at once, plus the one that took the place freed by the second answer.
    EXPECT_EQ(w.held.size(), 4);
    EXPECT_EQ(w.callsOf(QStringLiteral("extract")).last(), QStringLiteral("extract P3"));
    w.release(0);
    w.release(2);
    EXPECT_EQ(w.held.size(), 6);
    // All six have started but three are still parked, so the fill-in is unfinished and has logged
    // nothing. The single line appears after the last answer.
    EXPECT_TRUE(w.logLines.isEmpty());
    w.release(3);
    w.release(4);
    w.release(5);
    EXPECT_EQ(w.maxInFlight, 3);
    EXPECT_EQ(w.logLines.size(), 1);
}

// With 12 answers the list is published after the fifth and the tenth, then once for the remaining
// two: 5, 10, 12. With 10 there is nothing left over, so no third publish follows, and with no
// answers there is none at all.
TEST(MusicPlaylistArtworkBatch, PublishesEveryFiveNewAndOnceMoreForTheRest)
{
    struct Case {
        int candidates;
        int resolving;
        // Cumulative numbers of tracks with artwork, one entry per publish.
        QList<int> publishedSizes;
    };
    const Case cases[] = {
        {4, 4, {4}},
        {12, 12, {5, 10, 12}},
        {10, 10, {5, 10}},
        {6, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.candidates);
        ArtworkWorld w;
        // With Apple Music denied and no service answers scripted, extraction is the only source
        // that can resolve a track, so the resolved count is exactly the number of entries
        // inserted below.
        w.denyAppleMusic();
        const QList<Track> tracks = numberedTracks(c.candidates);
        for (int i = 0; i < c.resolving; ++i) {
            w.extracted.insert(tracks[i].videoID, QStringLiteral("file:///art/%1.jpg").arg(i));
        }
        w.playlists = {playlist(QStringLiteral("p"), {}, tracks)};
        w.artwork->prefetchArtwork(tracks, QStringLiteral("p"));
        w.settle();
        // Each publish carries everything found so far: the list shows it.
        EXPECT_EQ(w.filledAtPublish, c.publishedSizes);
        // The clock is never advanced here, hence ms=0.
        EXPECT_EQ(w.logLines, QStringList{QStringLiteral("music artwork prefetch kind=tracks count=%1 resolved=%2 ms=0")
                                              .arg(c.candidates)
                                              .arg(c.resolving)});
    }
}

TEST(MusicPlaylistArtworkBatch, OnlyTheFirstFortyTracksWithoutArtworkAreLookedUp)
{
    ArtworkWorld w;
    w.denyAppleMusic();
    QList<Track> tracks = numberedTracks(100);
    // Both tracks lie inside the first forty, at its two ends. The cut comes before the filter: 40
    // tracks minus these 2 leaves 38. Filtering first would pull in P40 and P41 and make it 40.
    tracks[0].artworkURL = QStringLiteral("file:///kept.jpg");
    tracks[39].artworkURL = QStringLiteral("file:///kept.jpg");
    w.artwork->prefetchArtwork(tracks, QStringLiteral("p"));
    w.settle();
    const QStringList asked = w.callsOf(QStringLiteral("extract"));
    EXPECT_EQ(asked.size(), 38);
    EXPECT_FALSE(asked.contains(QStringLiteral("extract P0")));
    EXPECT_FALSE(asked.contains(QStringLiteral("extract P40")));
    EXPECT_EQ(w.logLines, QStringList{QStringLiteral("music artwork prefetch kind=tracks count=38 resolved=0 ms=0")});
}

TEST(MusicPlaylistArtworkBatch, TheLogLineTimesTheFillInOnTheClock)
{
    ArtworkWorld w;
    w.denyAppleMusic();
    w.holdExtractions = true;
    w.artwork->prefetchArtwork(numberedTracks(1), QStringLiteral("p"));
    w.settle();
    // Advanced while the only extraction is parked, so the whole step falls between the start and
    // the end of the fill-in.
    w.clock.advance(std::chrono::milliseconds(1234));
    w.release(0);
    EXPECT_EQ(w.logLines, QStringList{QStringLiteral("music artwork prefetch kind=tracks count=1 resolved=0 ms=1234")});
}

// ---------------------------------------------------------------- thumbnails

TEST(MusicPlaylistArtworkThumbnails, LibraryAndPlaylistsWithAThumbnailAreNeverCandidates)
{
    ArtworkWorld w;
    // The first is ruled out by its id although its thumbnail is empty, the second by the
    // thumbnail it already has.
    w.artwork->prefetchPlaylistThumbnails({playlist(QStringLiteral("music-library")),
                                          playlist(QStringLiteral("u1"), QStringLiteral("file:///has.jpg"))});
    w.settle();
    EXPECT_TRUE(w.calls.isEmpty());
    // A prefetch without candidates does not log a line with a zero count either.
    EXPECT_TRUE(w.logLines.isEmpty());
}

// Each candidate is previewed for its first track, and that track's artwork becomes the thumbnail.
// u3 has no preview, so it is asked for but stays empty.
TEST(MusicPlaylistArtworkThumbnails, FirstTracksArtworkFillsOnlyEmptyThumbnailsAndTheSelection)
{
    ArtworkWorld w;
    w.denyAppleMusic();
    w.previews.insert(QStringLiteral("music-favorites"), track(QStringLiteral("f"), QStringLiteral("PF")));
    w.previews.insert(QStringLiteral("u1"), track(QStringLiteral("a"), QStringLiteral("PA")));
    w.previews.insert(QStringLiteral("u2"), track(QStringLiteral("b"), QStringLiteral("PB")));
    w.extracted.insert(QStringLiteral("PF"), QStringLiteral("file:///f.jpg"));
    w.extracted.insert(QStringLiteral("PA"), QStringLiteral("file:///a.jpg"));
    w.extracted.insert(QStringLiteral("PB"), QStringLiteral("file:///b.jpg"));
    const QList<Playlist> loaded = {playlist(QStringLiteral("music-favorites")), playlist(QStringLiteral("music-library")),
                                    playlist(QStringLiteral("u1")), playlist(QStringLiteral("u2")),
                                    playlist(QStringLiteral("u3"))};
    // Meanwhile the store learnt u2's own picture: it stays.
    w.playlists = loaded;
    // Only the store's copy changes; the list handed to the prefetch still shows u2 without a
    // thumbnail. u2 is therefore looked up, and the emptiness check has to be made against the
    // store when the answer is applied.
    w.playlists[3].thumbnailURL = QStringLiteral("file:///own.jpg");
    w.selected = loaded[2];
    w.artwork->prefetchPlaylistThumbnails(loaded);
    w.settle();
    EXPECT_EQ(w.callsOf(QStringLiteral("preview")),
              (QStringList{QStringLiteral("preview music-favorites"), QStringLiteral("preview u1"),
                           QStringLiteral("preview u2"), QStringLiteral("preview u3")}));
    QStringList thumbnails;
    for (const Playlist& p : w.playlists) {
        thumbnails.append(p.thumbnailURL);
    }
    EXPECT_EQ(thumbnails, (QStringList{QStringLiteral("file:///f.jpg"), QString(), QStringLiteral("file:///a.jpg"),
                                       QStringLiteral("file:///own.jpg"), QString()}));
    ASSERT_TRUE(w.selected);
    EXPECT_EQ(w.selected->thumbnailURL, QStringLiteral("file:///a.jpg"));
    // Four candidates, since the library is left out. Three are resolved: u2 counts because its
    // artwork was found, even though the store kept its own picture.
    EXPECT_EQ(w.logLines, QStringList{QStringLiteral("music artwork prefetch kind=playlists count=4 resolved=3 ms=0")});
}

// ---------------------------------------------------------------- track artwork

TEST(MusicPlaylistArtworkTracks, ALateAnswerLeavesAnotherSelectionAloneAndFillsItsOwnEntry)
{
    ArtworkWorld w;
    w.denyAppleMusic();
    w.holdExtractions = true;
    // Only t0 needs a lookup; t1 shows that artwork already present survives the publish.
    const QList<Track> tracks = {track(QStringLiteral("t0"), QStringLiteral("P0")),
                                 track(QStringLiteral("t1"), QStringLiteral("P1"), QStringLiteral("file:///own.jpg"))};
    w.extracted.insert(QStringLiteral("P0"), QStringLiteral("file:///0.jpg"));
    w.playlists = {playlist(QStringLiteral("p"), {}, tracks), playlist(QStringLiteral("q"), {}, {track(QStringLiteral("t0"))})};
    w.selected = w.playlists[0];
    w.artwork->prefetchArtwork(tracks, QStringLiteral("p"));
    w.settle();
    // The selection moves to q while the answer for p is still parked, so the playlist id has to
    // be compared when the answer arrives, not when the lookup starts.
    w.selected = w.playlists[1];
    w.release(0);
    EXPECT_EQ(w.selectionPublishes, 0);
    EXPECT_EQ(w.selected->id, QStringLiteral("q"));
    EXPECT_EQ(w.selected->items[0].artworkURL, QString());
    EXPECT_EQ(w.artworkOf(QStringLiteral("p")), (QStringList{QStringLiteral("file:///0.jpg"), QStringLiteral("file:///own.jpg")}));
    // The same track id in another playlist is not that playlist's answer.
    EXPECT_EQ(w.artworkOf(QStringLiteral("q")), QStringList{QString()});
}

TEST(MusicPlaylistArtworkTracks, TheSelectedPlaylistTakesItsTracksArtwork)
{
    ArtworkWorld w;
    w.denyAppleMusic();
    const QList<Track> tracks = {track(QStringLiteral("t0"), QStringLiteral("P0"))};
    w.extracted.insert(QStringLiteral("P0"), QStringLiteral("file:///0.jpg"));
    w.playlists = {playlist(QStringLiteral("p"), {}, tracks)};
    // The selection is a separate copy of the playlist, so filling the list entry alone would
    // leave it without artwork. It needs a publish of its own.
    w.selected = w.playlists[0];
    w.artwork->prefetchArtwork(tracks, QStringLiteral("p"));
    w.settle();
    EXPECT_EQ(w.selectionPublishes, 1);
    EXPECT_EQ(w.selected->items[0].artworkURL, QStringLiteral("file:///0.jpg"));
}

TEST(MusicPlaylistArtworkTracks, AFillInThatOutlivesItsOwnerTouchesNothing)
{
    ArtworkWorld w;
    w.denyAppleMusic();
    w.holdExtractions = true;
    w.extracted.insert(QStringLiteral("P0"), QStringLiteral("file:///0.jpg"));
    w.artwork->prefetchArtwork(numberedTracks(1), QStringLiteral("p"));
    w.settle();
    // The test keeps its own handle on the gate, destroys the owner while the lookup is parked,
    // and only then opens it, so the lookup resumes with no owner left.
    const std::shared_ptr<test::FakeGate> gate = w.held.at(0);
    w.artwork.reset();
    gate->open();
    w.settle();
    EXPECT_EQ(w.listPublishes, 0);
    EXPECT_TRUE(w.logLines.isEmpty());
}

// ---------------------------------------------------------------- the ladder

TEST(MusicPlaylistArtworkLadder, SourcesAreAskedInOrderUntilOneAnswers)
{
    // The flags say which sources can answer and which parts of Apple Music are unavailable. A
    // source that could answer but is absent from the expected calls proves that the lookup
    // stopped before it or skipped it.
    struct Case {
        const char* name;
        QString persistentID;
        bool file, extraction, denyAppleMusic, noDeveloperToken, service;
        QStringList calls;      // of the library and the artwork service
        // Kept apart from calls because catalogue requests are recorded by the rig, not by the
        // world's lambdas.
        bool catalogueAsked;
        std::optional<QString> answer;
    };
    const QString service = QStringLiteral("service Song|Band|-|001");
    // In the first row " P1\n" is trimmed, so the file is asked for as P1 and its answer ends the
    // lookup. In the third the id is blank once trimmed, so file and extraction are skipped
    // although both could answer; the catalogue is asked, yields nothing, and the service decides.
    const Case cases[] = {
        {"file", QStringLiteral(" P1\n"), true, true, false, false, true, {QStringLiteral("file P1")}, false,
         QStringLiteral("file:///file.jpg")},
        {"extraction", QStringLiteral("P1"), false, true, false, false, true,
         {QStringLiteral("file P1"), QStringLiteral("extract P1")}, false, QStringLiteral("file:///extracted.jpg")},
        {"blank id goes to the catalogue", QStringLiteral(" \t\n"), true, true, false, false, true, {service}, true,
         QStringLiteral("https://art/service.jpg")},
        {"not authorised", QStringLiteral("P1"), false, false, true, false, true,
         {QStringLiteral("file P1"), QStringLiteral("extract P1"), service}, false, QStringLiteral("https://art/service.jpg")},
        {"no developer token", QString(), false, false, false, true, true, {service}, false,
         QStringLiteral("https://art/service.jpg")},
        {"nothing anywhere", QString(), false, false, true, false, false, {service}, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArtworkWorld w;
        // Access is changed before the lookup starts, since the lookup must already find the
        // controller in that state.
        if (c.denyAppleMusic) {
            w.denyAppleMusic();
        }
        if (c.noDeveloperToken) {
            w.loseDeveloperToken();
        }
        if (c.file) {
            // Always stored under the trimmed id, so the padded id in the first row finds it only
            // if it was trimmed before the call.
            w.files.insert(QStringLiteral("P1"), QStringLiteral("file:///file.jpg"));
        }
        if (c.extraction) {
            w.extracted.insert(QStringLiteral("P1"), QStringLiteral("file:///extracted.jpg"));
        }
        if (c.service) {
            w.service.insert(QStringLiteral("Song"), QStringLiteral("https://art/service.jpg"));
        }
        // Awaited directly, without a prefetch: waitFor runs the event loop until the task
        // completes, so no settling is needed.
        const std::optional<QString> answer =
            QCoro::waitFor(w.artwork->resolveLibraryArtwork(c.persistentID, QStringLiteral("Song"), QStringLiteral("Band")));
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(w.calls, c.calls);
        // The helpers clear the calls of their own searches, so anything recorded here was made by
        // this lookup.
        EXPECT_EQ(!w.rig.catalog.calls.isEmpty(), c.catalogueAsked);
    }
}

TEST(MusicPlaylistArtworkLadder, AnEmptyAddressFromTheServiceIsNoArtwork)
{
    ArtworkWorld w;
    w.denyAppleMusic();
    // The track has no persistent ID and Apple Music is denied, which leaves the service as the
    // only source. It does answer, but with an empty address, and that must count as unresolved
    // and cause no publish.
    w.service.insert(QStringLiteral("Title t0"), QString());
    const QList<Track> tracks = {track(QStringLiteral("t0"))};
    w.playlists = {playlist(QStringLiteral("p"), {}, tracks)};
    w.artwork->prefetchArtwork(tracks, QStringLiteral("p"));
    w.settle();
    EXPECT_EQ(w.listPublishes, 0);
    EXPECT_EQ(w.logLines, QStringList{QStringLiteral("music artwork prefetch kind=tracks count=1 resolved=0 ms=0")});
}

} // namespace
} // namespace larkspin
