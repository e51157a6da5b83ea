/*
 * Checks what the library list, the Up Next queue and the search pane decide to show, without
 * building a view. Each test fills plain inputs, calls the policy functions and compares the
 * result, with whole lists first turned into short words so that a failure shows the full order of
 * rows. Many tests keep one input object and change it step by step, so an assertion depends on
 * the assignments above it, and moving or removing one changes what the later ones check.
 */
#include "ui/librarypage/GlobalSearchPolicy.h"
#include "ui/librarypage/LibraryListPolicy.h"
#include "ui/librarypage/UpNextPolicy.h"

#include <gtest/gtest.h>

using namespace larkspin;
namespace L = larkspin::LibraryListPolicy;
namespace U = larkspin::UpNextPolicy;
namespace G = larkspin::GlobalSearchPolicy;

namespace {

// The rows as "kind:text" words, for comparing whole lists at a glance.
QStringList shape(const QList<L::Row>& rows)
{
    // Indexed by the numeric value of the row kind, so the words must stay in the order of the
    // enum. A kind added there needs its word here, or the lookup reads the wrong word or past the
    // end.
    static const char* const kinds[] = {"upNext", "divider", "header", "text", "recent", "playlist", "artists",
                                        "authorize", "signIn", "banner", "waiting", "connect", "locked"};
    QStringList out;
    for (const L::Row& r : rows) {
        QString word = QString::fromLatin1(kinds[int(r.kind)]);
        // The connect and banner rows appear as bare words even when they carry text, so a test
        // that cares about their wording has to read `text` itself.
        if (!r.text.isEmpty() && r.kind != L::RowKind::spotifyConnect && r.kind != L::RowKind::spotifyBanner) {
            word += QLatin1Char(':') + r.text;
        }
        // Playlist rows are told apart by id, as in "playlist:p1". A text on such a row would come
        // before the id and fail the comparison.
        if (r.kind == L::RowKind::playlist) {
            word += QLatin1Char(':') + r.playlistID;
        }
        out.append(word);
    }
    return out;
}

// Each literal is one whole row, spaces included, so row texts can be written as they appear on
// screen.
QStringList words(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* w : list) {
        out.append(QString::fromUtf8(w));
    }
    return out;
}

TEST(LibraryListPolicy, MusicGateHidesEverythingUntilAuthorised)
{
    L::Inputs in;
    in.source = PlaybackSource::music;
    // The queue and the recents are filled on purpose: their absence from the expected rows shows
    // that the gate hides them.
    in.upcomingCount = 3;
    in.recentsEnabled = true;
    in.recentCount = 2;
    in.musicStatus = L::AppleMusicStatus::notDetermined;
    EXPECT_EQ(shape(L::rows(in)), words({"text:Authorize Apple Music to load playlists.",
                                         "authorize:Authorize Apple Music"}));
    // A restricted status cannot be lifted by asking, so the button is gone, until the privacy
    // settings can be opened and an "Open" button takes its place.
    in.musicStatus = L::AppleMusicStatus::restricted;
    EXPECT_EQ(shape(L::rows(in)), words({"text:Authorize Apple Music to load playlists."}));
    in.canOpenMusicPrivacy = true;
    EXPECT_EQ(shape(L::rows(in)), words({"text:Authorize Apple Music to load playlists.", "authorize:Open"}));

    in.musicStatus = L::AppleMusicStatus::authorized;
    in.favouritesID = QStringLiteral("music-favorites");
    // The library and the favourites are mixed in with an ordinary playlist. The expected rows
    // move the library to its own section and do not repeat the favourites, which leaves p1 alone
    // under "Your Playlists".
    in.playlistIDs = {QStringLiteral("music-library"), QStringLiteral("p1"), QStringLiteral("music-favorites")};
    // More recents than are shown: 12 go in and 8 rows come out.
    in.recentCount = 12;
    const QList<L::Row> rows = L::rows(in);
    EXPECT_EQ(shape(rows).mid(0, 3), words({"upNext", "divider", "header:Recently Played"}));
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const L::Row& r) { return r.kind == L::RowKind::recent; }),
              8);
    // Skips the 11 rows checked above: Up Next, a divider, the recents header and 8 recent rows.
    EXPECT_EQ(shape(rows).mid(11), words({"divider", "header:Favourites", "text:No favourites yet", "divider",
                                          "header:Library", "playlist:music-library", "divider",
                                          "text:Your Playlists", "playlist:p1"}));
}

TEST(LibraryListPolicy, PlaylistSectionsPerSourceAndTheGoogleSignIn)
{
    L::Inputs in;
    in.favouritesCount = 1;
    in.favouritesID = QStringLiteral("favorites-local");
    in.playlistIDs = {QStringLiteral("p1")};
    in.authError = QStringLiteral("Sign-in failed.");

    in.source = PlaybackSource::youtube;
    // p1 is in the inputs but stays out of the rows while signed out; the favourites need no
    // sign-in.
    EXPECT_EQ(shape(L::rows(in)),
              words({"header:Favourites", "playlist:favorites-local", "divider", "text:Playlist Sign-in",
                     "text:Sign-in failed.",
                     "text:Your system may ask for your password once, to save your sign-in securely in its keyring.",
                     "signIn"}));
    // The error stays set after signing in and moves above the playlists. Recents are switched on
    // with a count of 0, so their section shows its empty text.
    in.youtubeSignedIn = true;
    in.recentsEnabled = true;
    EXPECT_EQ(shape(L::rows(in)),
              words({"header:Recently Played", "text:No recent items", "divider", "header:Favourites",
                     "playlist:favorites-local", "divider", "header:Your Playlists", "text:Sign-in failed.",
                     "playlist:p1"}));

    // Subsonic and local files list their own playlists without the Google sign-in.
    in.youtubeSignedIn = false;
    in.recentsEnabled = false;
    in.source = PlaybackSource::subsonic;
    in.favouritesCount = 0;
    // The sign-in error is still in the inputs and must not appear for another source. The artists
    // row belongs to Subsonic and is missing from the local files list below.
    EXPECT_EQ(shape(L::rows(in)), words({"header:Favourites", "text:No favourites yet", "divider",
                                         "header:Your Playlists", "artists:Artists", "playlist:p1"}));
    in.source = PlaybackSource::localFiles;
    EXPECT_EQ(shape(L::rows(in)), words({"header:Favourites", "text:No favourites yet", "divider",
                                         "header:Your Playlists", "playlist:p1"}));

    in.source = PlaybackSource::youtube;
    in.youtubeSignedIn = true;
    const QList<L::Row> rows = L::rows(in);
    // The favourites count is still 0, so that section holds only text and the first playlist row
    // is p1. The result is used without a check, so the inputs must give at least one playlist
    // row.
    const auto fav = std::find_if(rows.begin(), rows.end(), [](const L::Row& r) { return r.kind == L::RowKind::playlist; });
    EXPECT_EQ(fav->controls, L::PlayControls::playingDecides);
    EXPECT_EQ(fav->trailing, 8);
}

TEST(LibraryListPolicy, ABuildWithoutTheGoogleKeyOffersNoSignIn)
{
    L::Inputs in;
    in.source = PlaybackSource::youtube;
    in.youtubeSignInAvailable = false;
    // Set to show that the missing key wins: the expected rows explain the key and leave out both
    // the error and the sign-in button.
    in.authError = QStringLiteral("Sign-in failed.");
    EXPECT_EQ(shape(L::rows(in)),
              words({"header:Favourites", "text:No favourites yet", "divider", "text:Playlist Sign-in",
                     "text:This build has no Google sign-in key, so it cannot load your YouTube playlists or "
                     "search YouTube."}));
    // A sign-in kept from a build that had the key still shows its lists.
    in.youtubeSignedIn = true;
    in.playlistIDs = {QStringLiteral("p1")};
    // The first three rows are the empty favourites section and its divider, already checked
    // above.
    EXPECT_EQ(shape(L::rows(in)).mid(3), words({"header:Your Playlists", "text:Sign-in failed.", "playlist:p1"}));

    // Nor does the search pane offer YouTube's catalogue, which needs the sign-in.
    G::PaneInputs pane;
    pane.source = PlaybackSource::youtube;
    pane.query = QStringLiteral("q");
    pane.youtubeCatalogueOffered = false;
    const QList<G::ResultRow> rows = G::paneRows(pane).rows;
    EXPECT_TRUE(std::none_of(rows.begin(), rows.end(),
                             [](const G::ResultRow& r) { return r.kind == G::ResultRowKind::youtubeButton; }));
    // The same query with the catalogue offered gives two rows in the PaneRows test, so here just
    // the button is gone and the label stays.
    EXPECT_EQ(rows.size(), 1);
}

TEST(LibraryListPolicy, SpotifySectionsByConnectionState)
{
    L::Inputs in;
    in.source = PlaybackSource::spotify;
    const struct {
        L::SpotifyConnection state;
        QStringList shape;
    } cases[] = {
        {L::SpotifyConnection::connecting,
         words({"header:Favourites", "playlist:favorites-spotify", "divider", "waiting:Waiting for Spotify in your browser"})},
        {L::SpotifyConnection::disconnected, words({"header:Favourites", "playlist:favorites-spotify", "divider", "connect"})},
        {L::SpotifyConnection::reconnectRequired,
         words({"banner", "header:Favourites", "playlist:favorites-spotify", "divider", "connect"})},
        {L::SpotifyConnection::connected,
         words({"header:Larkspin Favourites", "playlist:favorites-spotify", "text:Spotify is busy right now. Library rows will refresh shortly.",
                "divider", "header:Your Spotify Liked Songs", "playlist:spotify-liked-songs", "divider",
                "header:Your Spotify Playlists", "playlist:spotify-web-playlist-mine", "locked:Untitled"})},
    };
    // Both notices are set for all four states. Only the connected list shows one, and there the
    // busy line takes the place of the error.
    in.spotifyRateLimited = true;
    in.spotifyLibraryError = QStringLiteral("Failed.");
    // The second playlist has no name and a false flag, so it becomes a locked row titled
    // "Untitled" instead of a playlist row.
    in.spotifyPlaylists = {{QStringLiteral("mine"), QStringLiteral("Mine"), true}, {QStringLiteral("theirs"), {}, false}};
    for (const auto& c : cases) {
        in.spotify = c.state;
        EXPECT_EQ(shape(L::rows(in)), c.shape) << int(c.state);
    }
    in.spotifyAuthMessage = QStringLiteral("Enter your Spotify Client ID first.");
    in.spotify = L::SpotifyConnection::reconnectRequired;
    // Read directly because `shape` leaves out the text of a connect row, which is the last row in
    // this state.
    EXPECT_EQ(L::rows(in).last().text, QStringLiteral("Enter your Spotify Client ID first."));

    in.spotify = L::SpotifyConnection::connected;
    in.spotifyRateLimited = false;
    in.spotifyPlaylists.clear();
    in.spotifyPlaylistsLoading = true;
    QStringList s = shape(L::rows(in));
    // The row after the favourites playlist, where the busy line stood before; with the rate limit
    // over, the error shows there.
    EXPECT_EQ(s.mid(2, 1), words({"text:Failed."}));
    // An empty list that is still loading must not claim that there are no playlists; the claim is
    // allowed once loading ends.
    EXPECT_FALSE(s.contains(QStringLiteral("text:No playlists yet")));
    in.spotifyPlaylistsLoading = false;
    EXPECT_TRUE(shape(L::rows(in)).contains(QStringLiteral("text:No playlists yet")));
}

TEST(LibraryListPolicy, BrowseLevelTitles)
{
    EXPECT_EQ(L::artistTitle(std::nullopt), QStringLiteral("Unknown artist"));
    // The second argument is the fallback for a missing album name, and the fixed text comes only
    // when both are missing.
    EXPECT_EQ(L::albumTitle(std::nullopt, QStringLiteral("T")), QStringLiteral("T"));
    EXPECT_EQ(L::albumTitle(std::nullopt, std::nullopt), QStringLiteral("Unknown album"));
    EXPECT_EQ(L::albumOpenTitle(QString(), std::nullopt), QStringLiteral("Album"));
    EXPECT_EQ(L::browseTitle(PlaybackSource::subsonic, false, true, QStringLiteral("Band")), QStringLiteral("Band"));
    // Expects no value rather than an empty string, so the caller can tell that there is no browse
    // title.
    EXPECT_EQ(L::browseTitle(PlaybackSource::localFiles, true, false, {}), std::nullopt);
}

// Builds a queue of tracks t0, t1 and so on. The default title has spaces around it on purpose, so
// a label reading "From Mix" also proves that the title is trimmed.
QueueSnapshot snapshot(int count, std::optional<qint64> current, QueueTier tier = QueueTier::owned,
                       std::optional<QString> title = QStringLiteral(" Mix "), bool reorder = true)
{
    QList<QueueItem> items;
    for (int i = 0; i < count; ++i) {
        Track t;
        t.id = QStringLiteral("t%1").arg(i);
        items.append(QueueItem(t, PlaybackSource::subsonic, i));
    }
    QueueCapabilities caps;
    caps.canReorder = reorder;
    return QueueSnapshot(PlaybackSource::subsonic, tier, items, current, QueueLimitation::none, caps, title);
}

TEST(UpNextPolicy, VisibleItemsAndSectionLabels)
{
    // The current item counts as visible: of 5 items with index 2 current, items 2, 3 and 4
    // remain. With no current item all 5 do.
    EXPECT_EQ(U::visibleItems(snapshot(5, 2)).size(), 3);
    EXPECT_EQ(U::visibleItems(snapshot(5, std::nullopt)).size(), 5);

    const QueueSnapshot s = snapshot(6, 1);
    U::PendingRun run{{QStringLiteral("t2"), QStringLiteral("t3")}, PlaybackSource::subsonic};
    // A label stands only on the first item of a section. With t1 current and t2 and t3 pending,
    // t2 opens "Playing next", t4 opens the rest of the mix, and t3 and t5 get none.
    const std::optional<QString> expected[] = {std::nullopt, std::nullopt, QStringLiteral("Playing next"),
                                               std::nullopt, QStringLiteral("From Mix"), std::nullopt};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(U::sectionLabel(s, s.items()[i], run), expected[i]) << i;
    }
    // no run: the item after the current one
    EXPECT_EQ(U::sectionLabel(s, s.items()[2], {}), QStringLiteral("From Mix"));
    // a run of another source does not count
    run.source = PlaybackSource::youtube;
    // With the run ignored, the section from the list starts right after the current item, so t2
    // gets the label that t4 had.
    EXPECT_EQ(U::sectionLabel(s, s.items()[2], run), QStringLiteral("From Mix"));
    // This queue has the " Mix " title as well, yet the label names the server: for a
    // host-reflected queue the tier decides.
    const QueueSnapshot host = snapshot(3, 0, QueueTier::hostReflected);
    EXPECT_EQ(U::sectionLabel(host, host.items()[1], {}), QStringLiteral("From your server"));
    const QueueSnapshot blank = snapshot(3, 0, QueueTier::owned, QStringLiteral("   "));
    // A title of spaces only is trimmed to nothing, and no label is better than a bare "From".
    EXPECT_EQ(U::sectionLabel(blank, blank.items()[1], {}), std::nullopt);
    const QueueSnapshot noCurrent = snapshot(3, std::nullopt);
    EXPECT_EQ(U::sectionLabel(noCurrent, noCurrent.items()[0], {}), std::nullopt);
    EXPECT_EQ(U::sectionLabel(noCurrent, noCurrent.items()[1], {}), std::nullopt);
}

TEST(UpNextPolicy, EmptyTextsButtonsAndDrops)
{
    const struct {
        QueueLimitation limitation;
        PlaybackSource source;
        const char* text;
    } cases[] = {
        {QueueLimitation::noQueue, PlaybackSource::youtube, "Nothing is queued. Play a list, or choose Play Next on a song."},
        {QueueLimitation::shuffleOrderUnknown, PlaybackSource::music, "Shuffle is on, so the order is decided as it plays."},
        {QueueLimitation::hostOwned, PlaybackSource::localFiles, "your files is playing its own list."},
        {QueueLimitation::spotifyOwnsQueue, PlaybackSource::spotify, "Spotify keeps its own queue. Play a list here to queue songs."},
    };
    for (const auto& c : cases) {
        // The queue has no items in each case, so the text can depend only on the limitation and
        // the source.
        const QueueSnapshot s(c.source, QueueTier::hostReflected, {}, std::nullopt, c.limitation, {}, std::nullopt);
        EXPECT_EQ(U::emptyText(s), QString::fromLatin1(c.text));
    }
    EXPECT_EQ(U::rowButton(true, true), (U::RowButton{QStringLiteral("pause"), QStringLiteral("Pause")}));
    EXPECT_EQ(U::rowButton(true, false), (U::RowButton{QStringLiteral("play"), QStringLiteral("Play")}));
    // The second flag matters only when the first is true: a row without the first offers "Play
    // now" even while the second is set.
    EXPECT_EQ(U::rowButton(false, true), (U::RowButton{QStringLiteral("play"), QStringLiteral("Play now")}));

    const QueueSnapshot s = snapshot(6, 0);
    // Item 0 is current and gives an empty payload, so it cannot be dragged; a later item gives
    // its own id.
    EXPECT_EQ(U::dragPayload(s, s.items()[0]), QString());
    EXPECT_EQ(U::dragPayload(s, s.items()[1]), s.items()[1].id());
    // The arguments are the item dropped on and the id being dragged, while the result runs from
    // source to target: item 1 dropped on item 4 is a move from 1 to 4.
    EXPECT_EQ(U::dropMove(s, s.items()[4], s.items()[1].id()), (std::pair{1, 4}));
    // From here on no move results: a drop on the item itself, on the current item, with an id
    // that is not in this queue, and with an empty payload.
    EXPECT_EQ(U::dropMove(s, s.items()[4], s.items()[4].id()), std::nullopt);
    EXPECT_EQ(U::dropMove(s, s.items()[0], s.items()[1].id()), std::nullopt);
    EXPECT_EQ(U::dropMove(s, s.items()[4], QStringLiteral("elsewhere|1|x")), std::nullopt);
    EXPECT_EQ(U::dropMove(s, s.items()[4], QString()), std::nullopt);
    const QueueSnapshot fixed = snapshot(6, 0, QueueTier::owned, std::nullopt, false);
    // The same drop that was accepted above, refused because this queue cannot be reordered.
    EXPECT_EQ(U::dropMove(fixed, fixed.items()[4], fixed.items()[1].id()), std::nullopt);
}

Track result(const char* id, const char* videoID, const char* title, const char* artist = "")
{
    Track t;
    t.id = QString::fromUtf8(id);
    t.videoID = QString::fromUtf8(videoID);
    t.title = QString::fromUtf8(title);
    t.artist = QString::fromUtf8(artist);
    return t;
}

TEST(GlobalSearchPolicy, LocalMatchingAndMerging)
{
    // The first two share a `videoID` and so count as one song; the last two have none, which must
    // not make them duplicates of each other.
    const QList<Track> candidates{
        result("1", "v1", "Blue Monday", "New Order"), result("2", "v1", "Blue Monday (fav)", "New Order"),
        result("3", "", "Neworder songs", ""), result("4", "", "Other", "Band"),
    };
    const auto ids = [](const QList<Track>& list) {
        QStringList out;
        for (const Track& t : list) {
            out.append(t.id);
        }
        return out;
    };
    // Words match in either order, without regard to case or extra spaces. Tracks 1 and 2 both
    // match, and 2 is dropped for its repeated `videoID`.
    EXPECT_EQ(ids(G::localMatches(candidates, QStringLiteral("order  BLUE"))), words({"1"}));
    // A query word is not matched across a space, so "New Order" does not answer to "neworder".
    EXPECT_EQ(ids(G::localMatches(candidates, QStringLiteral("neworder"))), words({"3"}));
    // A blank query finds nothing, not everything.
    EXPECT_EQ(ids(G::localMatches(candidates, QStringLiteral(" \t "))), QStringList());
    // Track 2 goes because track 1 already has its `videoID`, and the second copy of track 4 goes
    // too. What is left keeps its order, the first list before the second.
    EXPECT_EQ(ids(G::mergeSearch({candidates[0], candidates[2]}, {candidates[1], candidates[3], candidates[3]})),
              words({"1", "3", "4"}));
}

TEST(GlobalSearchPolicy, TiersLinesAndPlaceholders)
{
    using S = L::AppleMusicStatus;
    EXPECT_EQ(G::placeholder(PlaybackSource::spotify, false), QStringLiteral("Search your Spotify favourites"));
    EXPECT_EQ(G::placeholder(PlaybackSource::spotify, true), QStringLiteral("Search Spotify"));
    EXPECT_FALSE(G::networkTierRuns(PlaybackSource::youtube, true, S::authorized));
    EXPECT_FALSE(G::networkTierRuns(PlaybackSource::music, true, S::notDetermined));
    // A denied permission still lets the network tier run, unlike one that has not been asked for
    // yet.
    EXPECT_TRUE(G::networkTierRuns(PlaybackSource::music, false, S::denied));
    // The length is taken after trimming: " a " is one character and too short, while two are
    // enough.
    EXPECT_FALSE(G::networkTierStarts(PlaybackSource::subsonic, false, S::authorized, QStringLiteral(" a ")));
    EXPECT_TRUE(G::networkTierStarts(PlaybackSource::subsonic, false, S::authorized, QStringLiteral("ab")));
    // An unknown subscription gives no line; the warning needs a definite false.
    EXPECT_EQ(G::appleMusicSearchLine(S::authorized, std::nullopt), std::nullopt);
    EXPECT_EQ(G::appleMusicSearchLine(S::authorized, true), std::nullopt);
    EXPECT_EQ(G::appleMusicSearchLine(S::authorized, false),
              QStringLiteral("No Apple Music subscription on this computer. Catalogue songs will not play; your library will."));
    EXPECT_EQ(G::youtubeButtonTitle(false, QStringLiteral("  q  ")), QStringLiteral("Search YouTube for \u201cq\u201d"));
    EXPECT_EQ(G::youtubeButtonTitle(true, QStringLiteral("q")), QStringLiteral("Searching YouTube"));
}

TEST(GlobalSearchPolicy, PaneRows)
{
    const auto kinds = [](const G::Pane& pane) {
        QStringList out;
        for (const G::ResultRow& r : pane.rows) {
            // Labels keep their text and other rows become the number of their kind, so the digits
            // expected below follow the order of the enum.
            out.append(r.kind == G::ResultRowKind::label ? QStringLiteral("label:") + r.text
                                                         : QString::number(int(r.kind)));
        }
        // The library's hits follow, as result rows.
        for (qsizetype i = 0; i < pane.libraryHits; ++i) {
            // The pane gives its library hits as a count, not as rows, so they are added here to
            // make the expected list match what the user sees.
            out.append(QString::number(int(G::ResultRowKind::result)));
        }
        return out;
    };
    G::PaneInputs in;
    in.source = PlaybackSource::youtube;
    in.query = QStringLiteral("q");
    EXPECT_EQ(kinds(G::paneRows(in)), words({"0", "label:Nothing in your playlists or history"}));
    in.libraryResults = TrackPicks::all({result("a", "", "A")});
    // With library hits alone there is no heading; the two labels come only when online results
    // have to be told apart from them.
    EXPECT_EQ(kinds(G::paneRows(in)), words({"0", "3"}));
    in.onlineResults = {result("o1", "", "O"), result("o2", "", "O"), result("o3", "", "O")};
    const G::Pane rows = G::paneRows(in);
    EXPECT_EQ(kinds(rows), words({"0", "label:From YouTube", "3", "3", "3", "label:From your library", "3"}));
    // The button and the label take rows 0 and 1, so row 4 is the third online result, with index
    // 2 in its own list.
    EXPECT_EQ(rows.rows[4].list, G::ResultList::online);
    EXPECT_EQ(rows.rows[4].index, 2);

    in = {};
    in.source = PlaybackSource::music;
    in.loading = true;
    // Nothing is shown while loading, so the pane does not say that there are no matches before
    // the answer is in.
    EXPECT_EQ(kinds(G::paneRows(in)), QStringList());
    in.loading = false;
    EXPECT_EQ(kinds(G::paneRows(in)), words({"label:Nothing in your library or on Apple Music"}));
    in.message = QStringLiteral("Connect.");
    // A message takes the place of the "nothing found" label instead of joining it.
    EXPECT_EQ(kinds(G::paneRows(in)), words({"1"}));

    in = {};
    in.source = PlaybackSource::spotify;
    in.spotifyConnected = true;
    // A library match is given although none is expected: when connected, the pane stays empty
    // during the search and then says "No matches" without listing this song.
    in.libraryResults = TrackPicks::all({result("a", "", "A")});
    in.spotifyInFlight = true;
    EXPECT_EQ(kinds(G::paneRows(in)), QStringList());
    in.spotifyInFlight = false;
    EXPECT_EQ(kinds(G::paneRows(in)), words({"label:No matches"}));
}

} // namespace
