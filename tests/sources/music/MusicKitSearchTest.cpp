// The controller's catalogue and library search, the rows they make, the
// failures they tell and the resolution of a title and artist to a song.
#include "sources/music/MusicKitController.h"

#include "tests/support/ManualClockFixture.h"
#include "tests/support/MusicKitRig.h"

#include <QCoroTask>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using namespace AppleMusicSearchPolicy;
using Failure = CatalogueSearchFailure;

// Leaves artwork and link unset, so rows made from it have those fields empty. Without an ISRC, a
// song can be matched to another only by its id or by its title and artist.
MusicSong searchedSong(const QString& id, const QString& title, const QString& artist,
                       std::optional<QString> isrc = std::nullopt)
{
    MusicSong s;
    s.id = id;
    s.title = title;
    s.artistName = artist;
    s.isrc = std::move(isrc);
    return s;
}

// Wraps the controller's three coroutines so that a test reads like plain calls: each helper
// returns when the search or resolution is done. The scripted catalogue records its requests, and
// the two line lists keep the main log apart from the component log.
class MusicKitSearch : public test::ManualClockTest {
protected:
    // Runs after each test of the fixture, so a line logged under another category fails whichever
    // test caused it.
    void TearDown() override
    {
        for (const QString& category : rig.categories) {
            EXPECT_EQ(category, u"music");
        }
    }

    CatalogueSearchOutcome catalogue(const QString& query, int limit = 20)
    {
        return QCoro::waitFor(controller->searchCatalog(query, limit));
    }
    // The default limits differ, 20 for the catalogue and 25 for the library, and are only what
    // these tests ask for unless they say otherwise.
    LibrarySearchOutcome library(const QString& query, int limit = 25)
    {
        return QCoro::waitFor(controller->searchLibrary(query, limit));
    }
    // An artist of nullopt is not the same as a wrong one: it makes the controller look for the
    // artist within the title.
    std::optional<QString> resolve(const QString& title, std::optional<QString> artist)
    {
        return QCoro::waitFor(controller->resolveSongID(title, std::move(artist)));
    }

    // Declared before the rig, which is given its path, so the folder exists first and is removed
    // only after the rig is gone.
    QTemporaryDir folder;
    test::MusicKitRig rig{clock, folder.path()};
    // These are references into the rig, not copies, so what a test scripts here is what the
    // controller meets. They must come after the rig. The controller's is a reference to the
    // owning pointer and follows it if the rig replaces the controller.
    test::FakeMusicPermissions& permissions = rig.permissions;
    test::FakeMusicCatalog& catalog = rig.catalog;
    QStringList& lines = rig.lines;
    QStringList& componentLines = rig.componentLines;
    std::unique_ptr<MusicKitController>& controller = rig.controller;
};

// The length check comes before the access check: access is denied, yet the answer is an empty
// list of rows and not a failure. Text is trimmed first, so " a " counts as one character. The
// accented letter and the face each take two UTF-16 units, so a check on QString's size would let
// them through.
TEST_F(MusicKitSearch, AQueryOfOneCharacterAsksNothingEvenWithoutAccess)
{
    permissions.access = MusicAccessStatus::denied;
    // One character as a person sees it: an accent typed as its own mark,
    // or a face that takes two UTF-16 units.
    for (const QString& query : {QString(), QStringLiteral(" \n\t"), QStringLiteral(" a "), QStringLiteral("e\u0301"),
                                 QStringLiteral("\U0001F600")}) {
        const CatalogueSearchOutcome found = catalogue(query);
        ASSERT_TRUE(found.isRows()) << query.toStdString();
        EXPECT_TRUE(found.rows().isEmpty());
        const LibrarySearchOutcome mine = library(query);
        ASSERT_TRUE(mine.isRows()) << query.toStdString();
        EXPECT_TRUE(mine.rows().isEmpty());
    }
    // Neither search reached the framework, and the refusal was not logged either.
    EXPECT_TRUE(catalog.calls.isEmpty());
    EXPECT_TRUE(lines.isEmpty());
    // Not even the status is read again.
    EXPECT_EQ(controller->status(), MusicKitController::Status::authorized);
}

// For a query long enough to search, access is read anew at each call, so changing the permission
// between cases is enough and one controller serves them all.
TEST_F(MusicKitSearch, WithoutAccessNothingIsRequestedAndTheAccessFailureIsAnswered)
{
    struct Case {
        MusicAccessStatus platform;
        const char* raw;
        Access access;
    };
    const Case cases[] = {
        {MusicAccessStatus::notDetermined, "notDetermined", Access::needsPermission},
        {MusicAccessStatus::denied, "denied", Access::denied},
        {MusicAccessStatus::restricted, "restricted", Access::restricted},
        // No framework on this system: barred, never asked.
        {MusicAccessStatus::unavailable, "restricted", Access::restricted},
    };
    // The catalogue has an answer ready, so a request sent in spite of the missing access would
    // come back with rows and be noticed.
    catalog.catalogSongsByTerm[QStringLiteral("ocean")] = {searchedSong(QStringLiteral("1"), QStringLiteral("Ocean"), {})};
    for (const Case& c : cases) {
        permissions.access = c.platform;
        lines.clear();
        const CatalogueSearchOutcome found = catalogue(QStringLiteral("ocean"));
        ASSERT_FALSE(found.isRows()) << c.raw;
        EXPECT_EQ(found.failure(), Failure::notAuthorised(c.access)) << c.raw;
        EXPECT_EQ(lines.join(u'\n'), QStringLiteral("musickit catalogue search skipped status=") + QString::fromUtf8(c.raw));

        const LibrarySearchOutcome mine = library(QStringLiteral("ocean"));
        ASSERT_FALSE(mine.isRows()) << c.raw;
        // The library search answers with a text reason instead of a failure value, built from the
        // access case, as in "not-authorised-denied". The resolution just finds no song.
        EXPECT_EQ(mine.reason(), QStringLiteral("not-authorised-") + caseName(c.access));
        EXPECT_EQ(resolve(QStringLiteral("Ocean"), std::nullopt), std::nullopt);
        EXPECT_EQ(lines.size(), 1) << "the library search and the resolution log nothing";
    }
    EXPECT_TRUE(catalog.calls.isEmpty());
    // The permission is still the last case's, unavailable, so a system without the framework is
    // told the same sentence as a restricted one.
    EXPECT_EQ(line(catalogue(QStringLiteral("ocean")).failure()),
              QStringLiteral("Apple Music access is restricted on this computer."));
    // Back from restricted to not yet asked: the next search picks up the change, and the
    // controller's status moves with it.
    permissions.access = MusicAccessStatus::notDetermined;
    EXPECT_EQ(line(catalogue(QStringLiteral("ocean")).failure()),
              QStringLiteral("Apple Music needs permission. Click Allow in the macOS prompt to search."));
    EXPECT_EQ(controller->status(), MusicKitController::Status::notDetermined);
}

// Uses one song with all its details, one with the bare minimum and one with unusable artwork, and
// expects three rows in the order of the response.
TEST_F(MusicKitSearch, CatalogueRowsFollowTheResponseWithTheirArtworkAndLinks)
{
    MusicSong full = searchedSong(QStringLiteral("1440"), QStringLiteral("Caf\u00e9 de Flore"), QStringLiteral("Ana"),
                              QStringLiteral("USAB12300001"));
    // The row takes this template twice, once filled in as 300x300 and once as 600x600.
    full.artwork = MusicArtwork{QStringLiteral("https://art.example/img/{w}x{h}bb.jpg")};
    // The encoded accent must reach the row as written, "caf%C3%A9". A search row keeps the web
    // link, whereas the playback snapshot turns it into a link for the Music app.
    full.url = QUrl(QStringLiteral("https://music.example/us/song/caf%C3%A9/1440?l=en"));
    MusicSong bare = searchedSong(QStringLiteral("77"), QStringLiteral("Heatwave"), QStringLiteral("Kestrel"));
    MusicSong brokenArt = searchedSong(QStringLiteral("78"), QStringLiteral("Rain"), QStringLiteral("Kestrel"));
    brokenArt.artwork = MusicArtwork{QString()};
    // Keyed by the text as the controller sends it: spaces and the line break are trimmed, but the
    // accent stays a separate mark. That text is 7 UTF-16 units long and is logged as
    // termLength=6.
    catalog.catalogSongsByTerm[QStringLiteral("Cafe\u0301 f")] = {full, bare, brokenArt};

    const CatalogueSearchOutcome found = catalogue(QStringLiteral("  Cafe\u0301 f\n"), 20);
    ASSERT_TRUE(found.isRows());
    ASSERT_EQ(catalog.calls.size(), 1);
    EXPECT_EQ(catalog.calls[0].kind, u"catalogSongs");
    EXPECT_EQ(catalog.calls[0].term, QStringLiteral("Cafe\u0301 f"));
    EXPECT_EQ(catalog.calls[0].limit, 20);
    const QList<Track> expected = {
        {QStringLiteral("amcat:1440"), QStringLiteral("Caf\u00e9 de Flore"), QStringLiteral("Ana"),
         QStringLiteral("https://art.example/img/300x300bb.jpg"), QStringLiteral("https://art.example/img/600x600bb.jpg"),
         QString(), QStringLiteral("https://music.example/us/song/caf%C3%A9/1440?l=en")},
        {QStringLiteral("amcat:77"), QStringLiteral("Heatwave"), QStringLiteral("Kestrel"), {}, {}, {}, {}},
        {QStringLiteral("amcat:78"), QStringLiteral("Rain"), QStringLiteral("Kestrel"), {}, {}, {}, {}},
    };
    EXPECT_EQ(found.rows(), expected);
    // The accent typed as its own mark is one character.
    EXPECT_EQ(lines, QStringList{QStringLiteral("musickit catalogue search ok results=3 termLength=6")});
    EXPECT_TRUE(componentLines.isEmpty());
}

// Calls the classifier directly, with no search, so access and logging play no part.
TEST_F(MusicKitSearch, FrameworkErrorsAreClassified)
{
    using E = MusicCatalogError;
    struct Case {
        E error;
        Failure failure;
    };
    // A refused permission and a revoked user token both read as denied access. HTTP 401 and 403
    // are put down to the developer token, like a failed request for that token, while other codes
    // keep their number, as in "http-404". Errors without a kind of their own are named by domain
    // and code, such as "Larkspin.test/-7".
    const Case cases[] = {
        {E::token(E::TokenCase::permissionDenied), Failure::notAuthorised(Access::denied)},
        {E::token(E::TokenCase::userTokenRevoked), Failure::notAuthorised(Access::denied)},
        {E::token(E::TokenCase::userNotSignedIn), Failure::of(Failure::Kind::notSignedIn)},
        {E::token(E::TokenCase::privacyAcknowledgementRequired), Failure::of(Failure::Kind::privacyAcknowledgement)},
        {E::token(E::TokenCase::developerTokenRequestFailed), Failure::of(Failure::Kind::developerToken)},
        {E::token(E::TokenCase::userTokenRequestFailed), Failure::other(QStringLiteral("userTokenRequestFailed"))},
        {E::token(E::TokenCase::unknown), Failure::other(QStringLiteral("unknown"))},
        {E::http(401), Failure::of(Failure::Kind::developerToken)},
        {E::http(403), Failure::of(Failure::Kind::developerToken)},
        {E::http(404), Failure::other(QStringLiteral("http-404"))},
        {E::http(500), Failure::other(QStringLiteral("http-500"))},
        {E::loading(), Failure::of(Failure::Kind::network)},
        {E::decode(), Failure::other(QStringLiteral("decoding/0"))},
        {E::otherError(QStringLiteral("Larkspin.test"), -7), Failure::other(QStringLiteral("Larkspin.test/-7"))},
        {E::otherError(QString(), 3), Failure::other(QStringLiteral("unknown/3"))},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MusicKitController::catalogueSearchFailure(c.error), c.failure) << logKind(c.failure).toStdString();
    }
}

// Each failure is written twice: the framework's text alone to the component log, and the kind
// with the text to the main log. An error of no special kind is wrapped, as in "other(http-500)".
TEST_F(MusicKitSearch, AFailedCatalogueSearchLogsItsKindAndTheFrameworksText)
{
    using E = MusicCatalogError;
    struct Case {
        E error;
        const char* kind;
    };
    const Case cases[] = {
        {E::http(403, QStringLiteral("Forbidden.")), "developer-token"},
        {E::http(500, QStringLiteral("Server error.")), "other(http-500)"},
        {E::loading(QStringLiteral("The network is down.")), "network"},
        {E::token(E::TokenCase::userNotSignedIn, QStringLiteral("Not signed in.")), "not-signed-in"},
    };
    for (const Case& c : cases) {
        // Both lists are emptied for each case, as the component log is compared whole.
        lines.clear();
        componentLines.clear();
        catalog.catalogSongsError = c.error;
        const CatalogueSearchOutcome found = catalogue(QStringLiteral("ocean eyes"));
        ASSERT_FALSE(found.isRows()) << c.kind;
        EXPECT_EQ(logKind(found.failure()), QString::fromUtf8(c.kind));
        EXPECT_EQ(componentLines, QStringList{QStringLiteral("MusicKit catalog search error: ") + c.error.description});
        // Only the last line is compared, because the first case, a 403, also writes the line
        // about the developer token ahead of its own.
        EXPECT_EQ(lines.last(), QStringLiteral("musickit catalogue search failed kind=%1 detail=%2")
                                    .arg(QString::fromUtf8(c.kind), c.error.description));
    }
}

// The flag is set by the first developer-token failure and stays set. It limits how often the line
// is written, not which requests are made.
TEST_F(MusicKitSearch, TheDeveloperTokenLineIsWrittenOnceAndLaterRequestsStillGoOut)
{
    const QString tokenLine =
        QStringLiteral("musickit developer token unavailable; catalogue artwork prefetch is off for this session");
    // Another failure first leaves the flag alone.
    catalog.catalogSongsError = MusicCatalogError::http(500, QStringLiteral("Server error."));
    catalogue(QStringLiteral("ocean eyes"));
    EXPECT_FALSE(controller->developerTokenUnavailable());

    catalog.catalogSongsError = MusicCatalogError::http(401, QStringLiteral("Unauthorized."));
    catalogue(QStringLiteral("ocean eyes"));
    EXPECT_TRUE(controller->developerTokenUnavailable());
    // A different error of the same kind: it meets the flag already set and must not repeat the
    // line.
    catalog.catalogSongsError =
        MusicCatalogError::token(MusicCatalogError::TokenCase::developerTokenRequestFailed, QStringLiteral("No token."));
    catalogue(QStringLiteral("tiny dancer"));
    // The resolution sends a request as well and fails on the same error. It answers with no song
    // and writes only to the component log, under its own wording, "MusicKit search error".
    EXPECT_EQ(resolve(QStringLiteral("Tiny Dancer"), QStringLiteral("Elton Brooks")), std::nullopt);

    EXPECT_EQ(lines.count(tokenLine), 1);
    // Written by the search that met it, before that search's own line.
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[1], tokenLine);
    EXPECT_EQ(lines[2], u"musickit catalogue search failed kind=developer-token detail=Unauthorized.");
    // Three searches and one resolution: all four went out, three of them after the server's 500
    // and two after the flag was set.
    EXPECT_EQ(catalog.count(QStringLiteral("catalogSongs")), 4);
    EXPECT_EQ(componentLines, QStringList({QStringLiteral("MusicKit catalog search error: Server error."),
                                           QStringLiteral("MusicKit catalog search error: Unauthorized."),
                                           QStringLiteral("MusicKit catalog search error: No token."),
                                           QStringLiteral("MusicKit search error: No token.")}));
}

// The controller keeps the songs behind library rows because a row holds less than its song: the
// ISRC, for one, is not in it.
TEST_F(MusicKitSearch, LibraryRowsRememberTheirSongsAndFailuresReadAsTheFrameworksText)
{
    MusicSong mine = searchedSong(QStringLiteral("i.AbC"), QStringLiteral("Wildflower"), QStringLiteral("Aurora Lane"),
                              QStringLiteral("GBXYZ0000001"));
    catalog.librarySongsByTerm[QStringLiteral("wild")] = {mine};
    const LibrarySearchOutcome found = library(QStringLiteral("wild"), 25);
    ASSERT_TRUE(found.isRows());
    EXPECT_EQ(found.rows(), QList<Track>({{QStringLiteral("amlib:i.AbC"), QStringLiteral("Wildflower"),
                                           QStringLiteral("Aurora Lane"), {}, {}, {}, {}}}));
    EXPECT_EQ(catalog.calls.last().limit, 25);
    // Stored under the row's id with its prefix, not the bare song id. The whole song is compared,
    // ISRC included.
    EXPECT_EQ(controller->librarySongs().value(QStringLiteral("amlib:i.AbC")), mine);
    // A library search that succeeds logs nothing, while a catalogue search writes an "ok" line.
    EXPECT_TRUE(lines.isEmpty());

    // The scripted songs for "wild" are still there, but the error takes precedence. The caller
    // gets the framework's sentence as the reason, and the main log stays empty.
    catalog.librarySongsError = MusicCatalogError::loading(QStringLiteral("The library is unreachable."));
    const LibrarySearchOutcome failed = library(QStringLiteral("wild"));
    ASSERT_FALSE(failed.isRows());
    EXPECT_EQ(failed.reason(), u"The library is unreachable.");
    EXPECT_EQ(componentLines, QStringList{QStringLiteral("MusicKit library search error: The library is unreachable.")});
    EXPECT_TRUE(lines.isEmpty());
    // The song from the first search survives the failed one.
    EXPECT_EQ(controller->librarySongs().size(), 1);
}

// The store is measured before a search adds its songs, not after. It can therefore pass 400, and
// is emptied only by the next search that succeeds.
TEST_F(MusicKitSearch, ASearchThatFindsMoreThan400StoredSongsStartsTheStoreOver)
{
    const auto songs = [](const QString& stem, int n) {
        QList<MusicSong> out;
        for (int i = 0; i < n; ++i) {
            // Stem and number make each id unique, "i.aa0" to "i.aa199". A repeated id would
            // overwrite its entry and throw off the counts below.
            out.append(searchedSong(QStringLiteral("i.%1%2").arg(stem).arg(i), stem, QStringLiteral("A")));
        }
        return out;
    };
    // The helper asks for 25 songs, so the sums below rely on the fake handing back its whole list
    // whatever the limit.
    catalog.librarySongsByTerm[QStringLiteral("aa")] = songs(QStringLiteral("aa"), 200);
    catalog.librarySongsByTerm[QStringLiteral("bb")] = songs(QStringLiteral("bb"), 200);
    catalog.librarySongsByTerm[QStringLiteral("cc")] = songs(QStringLiteral("cc"), 1);
    catalog.librarySongsByTerm[QStringLiteral("dd")] = songs(QStringLiteral("dd"), 2);
    library(QStringLiteral("aa"));
    library(QStringLiteral("bb"));
    ASSERT_EQ(controller->librarySongs().size(), 400);
    // 400 is not past the limit: kept, and grown to 401.
    library(QStringLiteral("cc"));
    ASSERT_EQ(controller->librarySongs().size(), 401);
    // A failed search changes nothing.
    catalog.librarySongsError = MusicCatalogError::loading();
    // The store is past the limit by now, so this search would empty it if the check ran before
    // the error was seen.
    library(QStringLiteral("dd"));
    ASSERT_EQ(controller->librarySongs().size(), 401);
    catalog.librarySongsError.reset();
    // The same query without the error: 401 is over 400, so the old songs go and just the two new
    // ones remain.
    library(QStringLiteral("dd"));
    EXPECT_EQ(controller->librarySongs().keys().size(), 2);
    EXPECT_TRUE(controller->librarySongs().contains(QStringLiteral("amlib:i.dd0")));
    EXPECT_TRUE(controller->librarySongs().contains(QStringLiteral("amlib:i.dd1")));
}

// A catalogue row is dropped if it shares an ISRC with a library row, if both title and artist
// match regardless of letter case and of how an accent is composed, or if the ids are equal once
// the prefix is removed. One match is enough.
TEST_F(MusicKitSearch, CatalogueRowsLeaveOutWhatTheLibraryShows)
{
    catalog.librarySongsByTerm[QStringLiteral("evening")] = {
        searchedSong(QStringLiteral("i.1"), QStringLiteral("Summer Rain"), QStringLiteral("Los Caminos"),
                     QStringLiteral("ISRC-SHARED")),
        searchedSong(QStringLiteral("i.2"), QStringLiteral("Golden Hour"), QStringLiteral("Aurora Lane")),
        searchedSong(QStringLiteral("i.3"), QStringLiteral("Cafe\u0301 de Flore"), QStringLiteral("Ana")),
    };
    // Seven songs against three: 101 falls to the shared ISRC, 102 and 106 to title and artist,
    // and "i.2" to its id although its title and artist differ. 100, 103 and 104 stay; 104 has an
    // ISRC, but none in the library equals it.
    catalog.catalogSongsByTerm[QStringLiteral("evening")] = {
        searchedSong(QStringLiteral("100"), QStringLiteral("Paper Planes"), QStringLiteral("M.")),
        // The same song under another catalogue id: one ISRC.
        searchedSong(QStringLiteral("101"), QStringLiteral("Summer Rain (Live)"), QStringLiteral("Los Caminos"),
                     QStringLiteral("ISRC-SHARED")),
        // Title and artist as the library writes them, in other letters.
        searchedSong(QStringLiteral("102"), QStringLiteral("GOLDEN HOUR"), QStringLiteral("aurora lane")),
        // Neither trimmed nor cleaned: a stray space is another song.
        searchedSong(QStringLiteral("103"), QStringLiteral("Golden Hour "), QStringLiteral("Aurora Lane")),
        searchedSong(QStringLiteral("104"), QStringLiteral("Tiny Dancer"), QStringLiteral("Elton Brooks"),
                     QStringLiteral("ISRC-OTHER")),
        searchedSong(QStringLiteral("i.2"), QStringLiteral("Golden Hour (Remix)"), QStringLiteral("Someone")),
        // The accent written as one character or as a letter and its mark.
        searchedSong(QStringLiteral("106"), QStringLiteral("CAF\u00c9 DE FLORE"), QStringLiteral("ana")),
    };
    // Both searches must run on this controller before the rows are compared. Rows carry no ISRC,
    // so the controller can know it only from the songs it has found.
    const QList<Track> mine = library(QStringLiteral("evening")).rows();
    QList<Track> shown = mine;
    // A row without a prefix is compared by its whole id.
    shown.append({QStringLiteral("105"), QStringLiteral("x"), QStringLiteral("y"), {}, {}, {}, {}});
    const QList<Track> all = catalogue(QStringLiteral("evening")).rows();
    ASSERT_EQ(all.size(), 7);

    QStringList kept;
    // Only the ids are collected, in the order returned, so the check covers the order of the kept
    // rows too.
    for (const Track& row : controller->catalogueRows(all, shown)) {
        kept.append(row.id);
    }
    EXPECT_EQ(kept, QStringList({QStringLiteral("amcat:100"), QStringLiteral("amcat:103"), QStringLiteral("amcat:104")}));
    // Without library rows, everything stays.
    EXPECT_EQ(controller->catalogueRows(all, {}), all);
    // "amcat:105" without its prefix equals the plain "105" added to the shown rows, so the eighth
    // row is dropped and three remain as before.
    QList<Track> withLoneID = all;
    withLoneID.append({QStringLiteral("amcat:105"), QStringLiteral("z"), QStringLiteral("w"), {}, {}, {}, {}});
    EXPECT_EQ(controller->catalogueRows(withLoneID, shown).size(), 3);
}

// The search term is the artist followed by the title. The first result is passed over, because
// its title and artist are not the ones asked for, and the second is taken.
TEST_F(MusicKitSearch, ResolvingSearchesOnceAndThenAnswersFromTheCache)
{
    catalog.catalogSongsByTerm[QStringLiteral("Billie Rivers Ocean Eyes")] = {
        searchedSong(QStringLiteral("9"), QStringLiteral("Ocean Eyes Reprise"), QStringLiteral("Someone")),
        searchedSong(QStringLiteral("10"), QStringLiteral("Ocean Eyes"), QStringLiteral("Billie Rivers")),
    };
    EXPECT_EQ(resolve(QStringLiteral("Ocean Eyes"), QStringLiteral("Billie Rivers")), QStringLiteral("10"));
    ASSERT_EQ(catalog.calls.size(), 1);
    // A resolution asks for 10 songs, not the 20 of the catalogue helper, so there are several to
    // choose from.
    EXPECT_EQ(catalog.calls[0].limit, 10);
    // The entry holds the song's id and the time it was stored, in the clock's milliseconds.
    const QString key = MusicCatalogCache::keyFor(QStringLiteral("Ocean Eyes"), QStringLiteral("Billie Rivers"));
    EXPECT_EQ(controller->songIDCache().lookup(key), (MusicCatalogCache::Entry{QStringLiteral("10"), clock.nowMs()}));

    // However old the entry, and whatever the artist's letter case, no request.
    advance(std::chrono::hours(24 * 400));
    // Access is withdrawn to show that the cache is consulted before the permission: a known song
    // resolves even when a search would be refused.
    permissions.access = MusicAccessStatus::denied;
    EXPECT_EQ(resolve(QStringLiteral("Ocean Eyes"), QStringLiteral("BILLIE RIVERS")), QStringLiteral("10"));
    EXPECT_EQ(catalog.calls.size(), 1);
    EXPECT_TRUE(componentLines.isEmpty());
}

// "Aurora Lane - Wildflower" is split at the dash into artist and title. The dash is left out of
// the term, and the artist again comes first.
TEST_F(MusicKitSearch, ResolvingWithoutAnArtistSplitsTheTitle)
{
    catalog.catalogSongsByTerm[QStringLiteral("Aurora Lane Wildflower")] = {
        searchedSong(QStringLiteral("5"), QStringLiteral("Wildflower"), QStringLiteral("Aurora Lane")),
    };
    EXPECT_EQ(resolve(QStringLiteral("Aurora Lane - Wildflower"), std::nullopt), QStringLiteral("5"));
    ASSERT_EQ(catalog.calls.size(), 1);
    EXPECT_EQ(catalog.calls[0].term, u"Aurora Lane Wildflower");
}

// Only a found song is remembered. A miss kept in the cache would hide a song that turns up later,
// or one that was missed because the network was down.
TEST_F(MusicKitSearch, ResolvingNothingOrFailingCachesNothing)
{
    // No songs: no match, nothing kept, so the next call asks again.
    EXPECT_EQ(resolve(QStringLiteral("Heatwave"), QStringLiteral("Kestrel")), std::nullopt);
    EXPECT_EQ(resolve(QStringLiteral("Heatwave"), QStringLiteral("Kestrel")), std::nullopt);
    EXPECT_EQ(catalog.count(QStringLiteral("catalogSongs")), 2);

    // Error and songs are set together: the error wins for now, and removing it is all that the
    // last step needs to succeed.
    catalog.catalogSongsError = MusicCatalogError::loading(QStringLiteral("Offline."));
    catalog.catalogSongsByTerm[QStringLiteral("Kestrel Heatwave")] = {
        searchedSong(QStringLiteral("3"), QStringLiteral("Heatwave"), QStringLiteral("Kestrel"))};
    EXPECT_EQ(resolve(QStringLiteral("Heatwave"), QStringLiteral("Kestrel")), std::nullopt);
    EXPECT_EQ(componentLines, QStringList{QStringLiteral("MusicKit search error: Offline.")});
    EXPECT_TRUE(lines.isEmpty());
    // Neither the two empty answers nor the failure left an entry.
    EXPECT_TRUE(controller->songIDCache().entries().isEmpty());

    catalog.catalogSongsError.reset();
    EXPECT_EQ(resolve(QStringLiteral("Heatwave"), QStringLiteral("Kestrel")), QStringLiteral("3"));
    // Two misses, one failure and one success make four requests; a cached miss or failure would
    // have made fewer.
    EXPECT_EQ(catalog.count(QStringLiteral("catalogSongs")), 4);
}

} // namespace
} // namespace larkspin
