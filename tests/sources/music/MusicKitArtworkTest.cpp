/*
 * Runs the controller's artwork lookup against a scripted fake catalogue and checks which picture
 * and page link come back. A test fills the fake's answers by search term, starts the lookup
 * through one blocking helper, then compares the link, the catalogue's calls in order and the two
 * logs. The builders of fake items and the builders of expected links share one naming pattern, so
 * an answer tells which album or song it came from. The later tests cover missing web pages, the
 * size, refused access and failing steps.
 */
#include "tests/sources/music/MusicKitArtworkFixture.h"

#include <QCoroTask>

#include <gtest/gtest.h>

#include <functional>

namespace larkspin {
namespace {

using test::FakeMusicCatalog;
using test::MusicKitWorld;
using Link = MusicKitController::ArtworkLink;

MusicArtwork artworkNamed(const QString& name)
{
    return {QStringLiteral("https://art.example/%1/{w}x{h}bb.jpg").arg(name)};
}

// A catalogue song of "Artist"; its web page and artwork are named after it.
MusicSong artworkSong(const QString& id, const QString& title, std::optional<QString> albumTitle, bool withArt = true)
{
    MusicSong s;
    s.id = id;
    s.title = title;
    s.artistName = QStringLiteral("Artist");
    // No value and an empty string are kept apart here, since the table below feeds both to the
    // lookup and expects neither to cause an album search.
    s.albumTitle = std::move(albumTitle);
    s.url = QUrl(QStringLiteral("https://music.example/song/") + id);
    // Without this the artwork stays unset, which lets a test have a song that is found but offers
    // no picture.
    if (withArt) {
        s.artwork = artworkNamed(QStringLiteral("song-") + id);
    }
    return s;
}

MusicAlbum artworkAlbum(const QString& id, const QString& title, bool withArt = true)
{
    MusicAlbum a;
    a.id = id;
    a.title = title;
    a.artistName = QStringLiteral("Artist");
    a.url = QUrl(QStringLiteral("https://music.example/album/") + id);
    // An album without artwork is still a search result, so the lookup has to go on to its next
    // step and not stop at the match.
    if (withArt) {
        a.artwork = artworkNamed(QStringLiteral("album-") + id);
    }
    return a;
}

// The link expected from artworkAlbum with the same id. The size fills both edges, and the page's
// https scheme becomes music with app=music added as the query. The id is put in before the size,
// so an id holding a %2 of its own would be altered by the second arg().
Link albumLink(const QString& id, int size = 600)
{
    return {QStringLiteral("https://art.example/album-%1/%2x%2bb.jpg").arg(id).arg(size),
            QStringLiteral("music://music.example/album/%1?app=music").arg(id)};
}

// The size is fixed at 600, so this fits only lookups made with the default size.
Link songLink(const QString& id)
{
    return {QStringLiteral("https://art.example/song-%1/600x600bb.jpg").arg(id),
            QStringLiteral("music://music.example/song/%1?app=music").arg(id)};
}

// Blocks until the coroutine has finished, so a test can read the calls and logs straight
// afterwards. The artist is fixed, which is why the scripted search terms start with "Artist ".
std::optional<Link> lookUpArtwork(MusicKitWorld& world, const QString& title, std::optional<QString> album,
                                  int size = 600)
{
    return QCoro::waitFor(world.controller->fetchArtwork(title, QStringLiteral("Artist"), std::move(album), size));
}

// Turns the answer into plain text so that a failed comparison prints both links; no answer
// becomes "none".
std::string linkText(const std::optional<Link>& link)
{
    return link ? (link->url + QStringLiteral(" | ") + link->appleURL).toStdString() : std::string("none");
}

// Each row scripts the fake, then checks both the link and the exact list of calls.
// catalogSongsByTerm answers the searches, while `catalogue` answers the read by identifier, so a
// row can let a song be resolved and yet be missing when it is read.
TEST(MusicKitArtwork, FollowsTheCallersAlbumThenTheKnownSongThenASearch)
{
    struct Row {
        const char* name;
        std::optional<QString> callersAlbum;
        std::function<void(FakeMusicCatalog&)> script;
        std::optional<Link> answer;
        // The order counts as well as the content, and the limit at the end of a call tells the
        // resolving search from the later song search, which use the same term.
        QStringList calls;
    };
    // The identifier's resolution searches with a limit of 10, the song search with 15.
    const QString resolve = QStringLiteral("catalogSongs Artist Song 10");
    const QString search = QStringLiteral("catalogSongs Artist Song 15");
    const QString byID = QStringLiteral("songsByID s1");
    const Row rows[] = {
        {"the caller's album has artwork: no song is asked for", QStringLiteral("Record"),
         [](FakeMusicCatalog& c) {
             // The song is scripted with its own art too, so the single album call shows that it
             // was passed over and not merely absent.
             c.catalogAlbumsByTerm[QStringLiteral("Artist Record")] = {artworkAlbum("a1", QStringLiteral("Record"))};
             c.catalogSongsByTerm[QStringLiteral("Artist Song")] = {artworkSong("s1", QStringLiteral("Song"), {})};
         },
         albumLink("a1"), QStringList{QStringLiteral("catalogAlbums Artist Record 10")}},
        {"an unrelated album is still the best-scoring one", QStringLiteral("Record"),
         [](FakeMusicCatalog& c) {
             // The title has nothing in common with "Record"; the artist is the same, and the
             // choice has no minimum score.
             c.catalogAlbumsByTerm[QStringLiteral("Artist Record")] = {
                 artworkAlbum("a9", QStringLiteral("Something Else"))};
         },
         albumLink("a9"), QStringList{QStringLiteral("catalogAlbums Artist Record 10")}},
        {"no album found: the known song's album wins over its own art", QStringLiteral("Record"),
         [](FakeMusicCatalog& c) {
             // No album is scripted for "Artist Record", so the first step comes back empty. The
             // song carries its own artwork as well, so the answer a2 shows that its album is
             // tried before that artwork is used.
             const MusicSong s = artworkSong("s1", QStringLiteral("Song"), QStringLiteral("Their LP"));
             c.catalogSongsByTerm[QStringLiteral("Artist Song")] = {s};
             c.catalogue[s.id] = s;
             c.catalogAlbumsByTerm[QStringLiteral("Artist Their LP")] = {
                 artworkAlbum("a2", QStringLiteral("Their LP"))};
         },
         albumLink("a2"),
         QStringList{QStringLiteral("catalogAlbums Artist Record 10"), resolve, byID,
                     QStringLiteral("catalogAlbums Artist Their LP 10")}},
        {"the caller's album has no art and the song's album no match: the song's own art", QStringLiteral("Record"),
         [](FakeMusicCatalog& c) {
             // A match without artwork does not end the lookup. "Artist Their LP" is left
             // unscripted, so the second album search finds nothing and the song's own picture is
             // what remains.
             c.catalogAlbumsByTerm[QStringLiteral("Artist Record")] = {
                 artworkAlbum("a1", QStringLiteral("Record"), false)};
             const MusicSong s = artworkSong("s1", QStringLiteral("Song"), QStringLiteral("Their LP"));
             c.catalogSongsByTerm[QStringLiteral("Artist Song")] = {s};
             c.catalogue[s.id] = s;
         },
         songLink("s1"),
         QStringList{QStringLiteral("catalogAlbums Artist Record 10"), resolve, byID,
                     QStringLiteral("catalogAlbums Artist Their LP 10")}},
        {"the song's album has no art: the song's own", std::nullopt,
         [](FakeMusicCatalog& c) {
             // With no album from the caller the first call is the resolving search, and the only
             // album search comes from the song's album title.
             const MusicSong s = artworkSong("s1", QStringLiteral("Song"), QStringLiteral("Their LP"));
             c.catalogSongsByTerm[QStringLiteral("Artist Song")] = {s};
             c.catalogue[s.id] = s;
             c.catalogAlbumsByTerm[QStringLiteral("Artist Their LP")] = {
                 artworkAlbum("a2", QStringLiteral("Their LP"), false)};
         },
         songLink("s1"), QStringList{resolve, byID, QStringLiteral("catalogAlbums Artist Their LP 10")}},
        {"an empty album title is no album: no album search", std::nullopt,
         [](FakeMusicCatalog& c) {
             // The album title is present but empty. Searching for it would ask for the artist
             // alone and could bring back an unrelated album.
             const MusicSong s = artworkSong("s1", QStringLiteral("Song"), QString());
             c.catalogSongsByTerm[QStringLiteral("Artist Song")] = {s};
             c.catalogue[s.id] = s;
         },
         songLink("s1"), QStringList{resolve, byID}},
        {"an empty caller's album is no album either", QString(),
         [](FakeMusicCatalog& c) {
             const MusicSong s = artworkSong("s1", QStringLiteral("Song"), {});
             c.catalogSongsByTerm[QStringLiteral("Artist Song")] = {s};
             c.catalogue[s.id] = s;
         },
         songLink("s1"), QStringList{resolve, byID}},
        {"the known song is gone from the catalogue: the song search still runs", std::nullopt,
         [](FakeMusicCatalog& c) {
             // The song is missing from `catalogue`, so the resolved s1 reads back as nothing and
             // the search with a limit of 15 supplies the picture.
             c.catalogSongsByTerm[QStringLiteral("Artist Song")] = {artworkSong("s1", QStringLiteral("Song"), {})};
         },
         songLink("s1"), QStringList{resolve, byID, search}},
        {"the known song has no art: the song search runs and finds none either", std::nullopt,
         [](FakeMusicCatalog& c) {
             // The same artless song is behind the read and the search, so all three calls are
             // made before the lookup gives up.
             const MusicSong s = artworkSong("s1", QStringLiteral("Song"), {}, false);
             c.catalogSongsByTerm[QStringLiteral("Artist Song")] = {s};
             c.catalogue[s.id] = s;
         },
         std::nullopt, QStringList{resolve, byID, search}},
        {"nothing found anywhere", QStringLiteral("Record"), [](FakeMusicCatalog&) {}, std::nullopt,
         QStringList{QStringLiteral("catalogAlbums Artist Record 10"), resolve, search}},
    };
    // In the last row nothing resolves to an identifier, so the read by identifier is left out of
    // its calls.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new world for each row, because the controller keeps resolved identifiers; with a
        // shared one, later rows would lack the resolving search.
        MusicKitWorld world;
        row.script(world.catalog);
        EXPECT_EQ(linkText(lookUpArtwork(world, QStringLiteral("Song"), row.callersAlbum)), linkText(row.answer));
        EXPECT_EQ(world.calls(), row.calls);
        // Finding nothing is not a failure, so both logs stay empty even in the rows that end
        // without a link.
        EXPECT_TRUE(world.componentLines.isEmpty());
        EXPECT_TRUE(world.logged(QStringLiteral("music")).isEmpty());
    }
}

// A missing web page costs only the second half of the link: the picture is still returned, with
// an empty page address. The first lookup reaches the album, the second passes no album and so
// reaches the song.
TEST(MusicKitArtwork, AnItemWithoutAWebPageAnswersAnEmptyLink)
{
    MusicKitWorld world;
    MusicAlbum a = artworkAlbum("a1", QStringLiteral("Record"));
    a.url.reset();
    world.catalog.catalogAlbumsByTerm[QStringLiteral("Artist Record")] = {a};
    MusicSong s = artworkSong("s1", QStringLiteral("Song"), {});
    s.url.reset();
    world.catalog.catalogSongsByTerm[QStringLiteral("Artist Song")] = {s};

    EXPECT_EQ(lookUpArtwork(world, QStringLiteral("Song"), QStringLiteral("Record")),
              (Link{albumLink("a1").url, QString()}));
    EXPECT_EQ(lookUpArtwork(world, QStringLiteral("Song"), std::nullopt), (Link{songLink("s1").url, QString()}));
}

// 321 differs from the default of 600, so the expected 321x321 can come only from the argument.
TEST(MusicKitArtwork, TheSizeIsBothEdges)
{
    MusicKitWorld world;
    world.catalog.catalogAlbumsByTerm[QStringLiteral("Artist Record")] = {artworkAlbum("a1", QStringLiteral("Record"))};
    EXPECT_EQ(lookUpArtwork(world, QStringLiteral("Song"), QStringLiteral("Record"), 321), albumLink("a1", 321));
}

// The album that would answer "Artist Record" is in place in every row, so an empty result comes
// from the title or the access status and not from an empty catalogue.
TEST(MusicKitArtwork, AsksNothingForATitleThatCleansAwayOrWithoutAccess)
{
    struct Row {
        const char* name;
        QString title;
        MusicAccessStatus access;
    };
    const Row rows[] = {
        {"a title that cleans to nothing, access undetermined", QStringLiteral("(Official Video)"),
         MusicAccessStatus::notDetermined},
        {"an empty title", QString(), MusicAccessStatus::notDetermined},
        {"access denied", QStringLiteral("Song"), MusicAccessStatus::denied},
        {"no framework on this system", QStringLiteral("Song"), MusicAccessStatus::unavailable},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MusicKitWorld world;
        world.permissions.access = row.access;
        world.catalog.catalogAlbumsByTerm[QStringLiteral("Artist Record")] = {
            artworkAlbum("a1", QStringLiteral("Record"))};
        EXPECT_EQ(lookUpArtwork(world, row.title, QStringLiteral("Record")), std::nullopt);
        // The first two rows have undetermined access, so a zero here shows that a title which
        // cleans to nothing ends the lookup before the user could be prompted.
        EXPECT_EQ(world.permissions.accessRequests, 0);
        EXPECT_TRUE(world.catalog.calls.isEmpty());
    }
}

// Each of the three steps fails with a token problem of its own kind: a failed token request, a
// 401 and a 403. The stored identifier lets the lookup reach the read by identifier although the
// song search is failing.
TEST(MusicKitArtwork, DeveloperTokenFailuresTurnPrefetchOffOnceAndEveryLookupStillAsks)
{
    MusicKitWorld world;
    world.catalog.catalogAlbumsError = MusicCatalogError::token(
        MusicCatalogError::TokenCase::developerTokenRequestFailed, QStringLiteral("No developer token."));
    world.catalog.songsByIDError = MusicCatalogError::http(401, QStringLiteral("Unauthorized."));
    world.catalog.catalogSongsError = MusicCatalogError::http(403, QStringLiteral("Forbidden."));
    // A song resolved in an earlier run, so the lookup asks for it by identifier.
    world.controller->songIDCache().insert(MusicCatalogCache::keyFor(QStringLiteral("Song"), QStringLiteral("Artist")),
                                           {QStringLiteral("s1"), 0});

    EXPECT_EQ(lookUpArtwork(world, QStringLiteral("Song"), QStringLiteral("Record")), std::nullopt);
    EXPECT_TRUE(world.controller->developerTokenUnavailable());
    // One line for each failed step, in the order the steps run: album search, read by identifier,
    // song search.
    const QStringList once = {
        QStringLiteral("MusicKit album artwork search error: No developer token."),
        QStringLiteral("MusicKit artwork fetch error: Unauthorized."),
        QStringLiteral("MusicKit artwork search error: Forbidden."),
    };
    EXPECT_EQ(world.componentLines, once);
    // Three failures set the flag, yet the notice is written once, and the second lookup below
    // adds no other.
    const QStringList offLine = {
        QStringLiteral("musickit developer token unavailable; catalogue artwork prefetch is off for this session")};
    EXPECT_EQ(world.logged(QStringLiteral("music")), offLine);

    // The count after one lookup is the measure for the next: the same steps must run again, so
    // the total doubles.
    const qsizetype asked = world.catalog.calls.size();
    EXPECT_EQ(lookUpArtwork(world, QStringLiteral("Song"), QStringLiteral("Record")), std::nullopt);
    EXPECT_EQ(world.catalog.calls.size(), asked * 2) << "the flag stops no later lookup";
    EXPECT_EQ(world.componentLines, once + once);
    EXPECT_EQ(world.logged(QStringLiteral("music")), offLine);
}

// A loading error says nothing about the developer token, so the flag stays off. The song is
// missing from `catalogue`, so it comes from the song search; its album search then fails too, and
// its own picture is the answer.
TEST(MusicKitArtwork, AFailedAlbumStepIsNotFinal)
{
    MusicKitWorld world;
    world.catalog.catalogAlbumsError = MusicCatalogError::loading(QStringLiteral("Offline."));
    world.catalog.catalogSongsByTerm[QStringLiteral("Artist Song")] = {
        artworkSong("s1", QStringLiteral("Song"), QStringLiteral("Their LP"))};

    EXPECT_EQ(lookUpArtwork(world, QStringLiteral("Song"), QStringLiteral("Record")), songLink("s1"));
    EXPECT_FALSE(world.controller->developerTokenUnavailable());
    EXPECT_TRUE(world.logged(QStringLiteral("music")).isEmpty());
    EXPECT_EQ(world.componentLines,
              (QStringList{QStringLiteral("MusicKit album artwork search error: Offline."),
                           QStringLiteral("MusicKit album artwork search error: Offline.")}))
        << "the caller's album, then the song's album";
}

} // namespace
} // namespace larkspin
