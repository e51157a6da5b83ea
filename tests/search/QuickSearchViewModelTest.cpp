/*
 * Drives the quick search view model through typing, Return, Escape and source switches, and
 * checks its rows, message line, highlight and height. A test usually scripts the library, calls
 * showOn to store a source and build a model, types a query, and moves the manual clock so that
 * delayed searches and plays run at exact times. Side effects are read from the lists the fakes
 * fill: events, logs, targets.calls and the library's query lists. Those lists and the library
 * outlive a model, so tests that loop over cases reset or clear what the next case reads.
 */
#include "tests/search/QuickSearchViewModelFixture.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using test::rowIDs;
using test::searchTrack;
using Refusal = YouTubeSearchFallbackPolicy::Refusal;
using Connection = QuickSearchLibrary::SubsonicConnection;

// Adds the two steps that most tests start with: opening the panel on a source and setting the
// query.
class QuickSearchModel : public test::QuickSearchViewModelTest {
protected:
    // Stores the source before building the model, so it is already current when the model is made
    // and shown. An earlier model is replaced, which drops its query, highlight and message, while
    // the library, settings, events and logs carry over.
    void showOn(PlaybackSource source, bool showsRecents = false)
    {
        settings.setPlaybackSource(source);
        makeModel(showsRecents).prepareForShow();
    }
    // Replaces the whole query, as setQuery takes the full text; it does not append to what was
    // typed before.
    void type(const QString& text) { model->setQuery(text); }
};

TEST_F(QuickSearchModel, eachSourceSaysWhetherItCanSearch)
{
    // The field line is the message expected after typing, with nullopt for none, and lists says
    // whether a track row must appear. They are checked apart because a source can fail to list
    // tracks for a reason that the line has to explain.
    struct Case {
        const char* name;
        PlaybackSource source;
        std::function<void(test::ScriptedLibrary&)> setUp;
        std::optional<QString> line;
        bool lists;
    };
    // Gives local files, self-hosted, Spotify and YouTube a track that matches "song", so when one
    // of them lists nothing the cause is its state and not an empty library.
    library.localTracks = {searchTrack(u"l1"_qs, u"song"_qs)};
    library.subsonicLists = {Playlist{u"p"_qs, u"P"_qs, {}, 0, {searchTrack(u"s1"_qs, u"song"_qs)}}};
    library.spotifyFavs = {searchTrack(u"f1"_qs, u"song"_qs, {}, u"spotify:track:1"_qs)};
    library.favorites = {searchTrack(u"y1"_qs, u"song"_qs, {}, u"yt1"_qs)};
    const Case cases[] = {
        {"youtube signed in", PlaybackSource::youtube, [](auto& l) { l.signedIn = true; }, std::nullopt, true},
        {"subsonic not set up", PlaybackSource::subsonic, [](auto& l) { l.subsonicSetUp = false; },
         u"Self-hosted isn't set up. Add your server in Settings."_qs, false},
        {"navidrome unreachable", PlaybackSource::subsonic,
         [](auto& l) {
             // The mixed-case host still gives the name Navidrome in the expected line, so the
             // software is recognised from the address without regard to case. The case above,
             // with no such address, says Self-hosted.
             l.subsonicState = Connection::error;
             l.subsonicURL = u"https://NaviDrome.home"_qs;
         },
         u"Navidrome isn't reachable."_qs, false},
        {"subsonic ready", PlaybackSource::subsonic, [](auto&) {}, std::nullopt, true},
        {"spotify cannot play", PlaybackSource::spotify, [](auto& l) { l.spotifyUnavailable = true; },
         u"Spotify isn't ready for playback. Open Spotify."_qs, false},
        {"spotify not connected", PlaybackSource::spotify, [](auto&) {}, std::nullopt, true},
        {"local files without a folder", PlaybackSource::localFiles, [](auto& l) { l.localConfigured = false; },
         u"Local Files needs a folder. Choose one in Settings."_qs, false},
        {"music on this system", PlaybackSource::music, [](auto&) {},
         u"Apple Music is not available on this system."_qs, false},
        {"music denied", PlaybackSource::music, [](auto& l) { l.musicStatus = MusicAccessStatus::denied; },
         u"Apple Music access is off. Allow it in System Settings, Privacy and Security, Media and Apple Music."_qs,
         false},
        {"music not determined", PlaybackSource::music,
         [](auto& l) { l.musicStatus = MusicAccessStatus::notDetermined; },
         u"Apple Music needs permission. Click Allow in the macOS prompt to search."_qs, false},
        {"music without subscription", PlaybackSource::music,
         [](auto& l) {
             l.musicStatus = MusicAccessStatus::authorized;
             l.catalogueContent = false;
         },
         u"No Apple Music subscription on this computer. Catalogue songs will not play; your library will."_qs, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Keeps a copy because setUp edits the shared library. Without restoring it below, a
        // change such as signedIn or localConfigured would leak into the cases that follow. The
        // model is dropped before the copy goes back, so it does not live through the swap.
        test::ScriptedLibrary saved = library;
        c.setUp(library);
        showOn(c.source);
        type(u"song"_qs);
        EXPECT_EQ(model->message(), c.line);
        const bool anyTrack = std::any_of(model->rows().begin(), model->rows().end(),
                                          [](const QuickSearchRow& r) { return r.kind == QuickSearchRow::Kind::track; });
        EXPECT_EQ(anyTrack, c.lists) << rowIDs(*model).join(u' ').toStdString();
        model.reset();
        library = saved;
    }
}

// The key the surfaces and their marks know a source by, the name they
// show and the search field's prompt come from the source's profile row.
TEST_F(QuickSearchModel, eachSourceShowsItsKeyNameAndPrompt)
{
    const struct {
        PlaybackSource source;
        QString key;
        QString name;
        QString placeholder;
    } cases[] = {
        {PlaybackSource::youtube, u"youtube"_qs, u"YouTube"_qs, u"Search music…"_qs},
        {PlaybackSource::music, u"appleMusic"_qs, u"Apple Music"_qs, u"Search music…"_qs},
        {PlaybackSource::spotify, u"spotify"_qs, u"Spotify"_qs, u"Search music…"_qs},
        {PlaybackSource::subsonic, u"subsonic"_qs, u"Self-hosted"_qs, u"Search your library…"_qs},
        {PlaybackSource::localFiles, u"localFiles"_qs, u"Local Files"_qs, u"Search your library…"_qs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toString(c.source).toStdString());
        showOn(c.source);
        EXPECT_EQ(model->sourceKey(), c.key);
        EXPECT_EQ(model->sourceName(), c.name);
        EXPECT_EQ(model->placeholder(), c.placeholder);
        model.reset();
    }
    library.subsonicURL = u"https://navidrome.example.org"_qs;
    showOn(PlaybackSource::subsonic);
    EXPECT_EQ(model->sourceName(), u"Navidrome"_qs) << "a known server's software names it";
}

// Covers the two tiers of a self-hosted search. Setting the query filters the known playlists at
// once; a server request follows 300 ms after the last change, and its answer is merged with the
// rows already listed. A single character stays with the first tier.
TEST_F(QuickSearchModel, typingRunsTheInstantTierAtOnceAndTheNetworkTierOnlyForTheLatestQuery)
{
    settings.setSelfHostedEnabled(true);
    // s1 is listed twice here and comes again in the server's answer below; both times it must
    // take one row.
    library.subsonicLists = {Playlist{u"p"_qs, u"P"_qs, {}, 0,
                                      {searchTrack(u"s1"_qs, u"Blue Monday"_qs, u"New Order"_qs),
                                       searchTrack(u"s2"_qs, u"Blue Velvet"_qs, u"Bobby"_qs),
                                       searchTrack(u"s1"_qs, u"Blue Monday"_qs, u"New Order"_qs)}}};
    library.subsonicAnswers[u"blue order"_qs] = {searchTrack(u"s1"_qs, u"Blue Monday"_qs),
                                                 searchTrack(u"s9"_qs, u"Blue Order Live"_qs)};
    showOn(PlaybackSource::subsonic);

    type(u"b"_qs);
    EXPECT_EQ(rowIDs(*model), (QStringList{u"row-0-s1"_qs, u"row-1-s2"_qs}));
    EXPECT_FALSE(model->isSearching()) << "one character asks no server";
    type(u"blue ord"_qs);
    // The words may be spread over title and artist: "blue" is in Blue Monday and "ord" in New
    // Order. Blue Velvet by Bobby has no "ord", so it drops out.
    EXPECT_EQ(rowIDs(*model), QStringList{u"row-0-s1"_qs});
    EXPECT_TRUE(model->isSearching());
    // The change at 200 ms restarts the wait, moving the request from 300 ms to 500 ms. The steps
    // of 299 and 1 ms pin that edge: nothing has been asked at 499 ms, and the request goes out at
    // 500 ms. The 50 ms after it give the answer time to arrive.
    advance(std::chrono::milliseconds(200));
    type(u"blue order"_qs);
    type(u"blue order"_qs); // the same text again runs nothing
    advance(std::chrono::milliseconds(299));
    EXPECT_TRUE(library.subsonicQueries.isEmpty());
    advance(std::chrono::milliseconds(1));
    advance(std::chrono::milliseconds(50));
    // One entry proves that "blue ord" was never sent. The number after the slash is the result
    // limit passed with the query.
    EXPECT_EQ(library.subsonicQueries, QStringList{u"blue order/100"_qs});
    // s1 keeps its place from the first tier, and the server's new track s9 is added after it with
    // the next index.
    EXPECT_EQ(rowIDs(*model), (QStringList{u"row-0-s1"_qs, u"row-1-s9"_qs}));
    EXPECT_FALSE(model->isSearching());

    // A search overtaken by typing changes nothing when it answers.
    type(u"blue orde"_qs);
    // 320 ms is past the 300 ms wait, so the request is already out when "xyz" replaces the query.
    // The full second that follows covers the old request as well as the wait and request of
    // "xyz".
    advance(std::chrono::milliseconds(320));
    type(u"xyz"_qs);
    advance(std::chrono::seconds(1));
    EXPECT_TRUE(model->rows().isEmpty());
    EXPECT_EQ(model->message(), std::nullopt);
    // The connection drops while the same model stays open. An empty result above left no message,
    // but with the server gone the next search has to explain itself.
    library.subsonicState = Connection::disconnected;
    type(u"nothing"_qs);
    advance(std::chrono::seconds(1));
    EXPECT_EQ(model->message(), u"Self-hosted isn't reachable."_qs);
}

// Follows a Music search through its three stages: playlists already known match at once, the
// Music library is asked after the 300 ms wait, and the catalogue is asked once the library has
// answered. Rows from a finished stage stay on screen while the next one runs.
TEST_F(QuickSearchModel, musicSearchesTheLibraryThenTheCatalogueAfterTheLocalTier)
{
    using LibrarySearch = QuickSearchLibrary::MusicLibrarySearch;
    using CatalogueSearch = QuickSearchLibrary::MusicCatalogueSearch;
    const Track mine = searchTrack(u"m1"_qs, u"Song One"_qs, u"A"_qs);
    const Track libraryHit = searchTrack(u"amlib:2"_qs, u"Song Two"_qs, u"B"_qs);
    // Same title and artist as amlib:2 under another id. It gets no row, so the two are matched as
    // songs and not by id, and the library's copy is the one that stays.
    const Track sameInCatalogue = searchTrack(u"amcat:20"_qs, u"Song Two"_qs, u"B"_qs);
    const Track catalogueOnly = searchTrack(u"amcat:30"_qs, u"Song Three"_qs, u"C"_qs);
    const QString accessOff =
        u"Apple Music access is off. Allow it in System Settings, Privacy and Security, Media and Apple Music."_qs;
    const QString openMusic = u"Open Music to search your library. Showing Apple Music catalogue results only."_qs;
    const QString unreachable = u"Apple Music catalogue is not reachable right now."_qs;
    // The expected order of requests, joined with a bar. The catalogue is asked for up to 20 songs
    // and is told which library hits are already listed.
    const QString asked = u"library song|catalogue song/20 without amlib:2"_qs;
    // An empty rowsAfterLibrary skips the check made between the two answers; it is used for the
    // case where no search runs at all.
    struct Case {
        const char* name;
        MusicAccessStatus status;
        LibrarySearch libraryAnswer;
        CatalogueSearch catalogueAnswer;
        QString queries;
        QStringList rowsAfterLibrary;
        QStringList rows;
        std::optional<QString> message;
    };
    // Some cases have two lines competing for the one message. With both openMusic and
    // unreachable, the library's openMusic wins; with access denied, accessOff wins over
    // unreachable. Denied access still sends both requests, while an undecided permission sends
    // none and hides even the playlist match m1.
    const Case cases[] = {
        {"authorised, hits from both", MusicAccessStatus::authorized, {{libraryHit}, {}},
         {{sameInCatalogue, catalogueOnly}, {}}, asked, {u"row-0-m1"_qs, u"row-1-amlib:2"_qs},
         {u"row-0-m1"_qs, u"row-1-amlib:2"_qs, u"row-2-amcat:30"_qs}, std::nullopt},
        {"catalogue fails, library stays", MusicAccessStatus::authorized, {{libraryHit}, {}}, {{}, unreachable},
         asked, {u"row-0-m1"_qs, u"row-1-amlib:2"_qs}, {u"row-0-m1"_qs, u"row-1-amlib:2"_qs}, unreachable},
        {"library fallback route keeps its line", MusicAccessStatus::authorized, {{libraryHit}, openMusic},
         {{}, unreachable}, asked, {u"row-0-m1"_qs, u"row-1-amlib:2"_qs}, {u"row-0-m1"_qs, u"row-1-amlib:2"_qs},
         openMusic},
        {"access off still searches", MusicAccessStatus::denied, {{libraryHit}, {}}, {{}, unreachable}, asked,
         {u"row-0-m1"_qs, u"row-1-amlib:2"_qs}, {u"row-0-m1"_qs, u"row-1-amlib:2"_qs}, accessOff},
        {"not determined runs nothing", MusicAccessStatus::notDetermined, {{libraryHit}, {}},
         {{catalogueOnly}, {}}, {}, {}, {},
         u"Apple Music needs permission. Click Allow in the macOS prompt to search."_qs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        library.musicStatus = c.status;
        library.catalogueContent = true;
        library.musicLists = {Playlist{u"m"_qs, u"M"_qs, {}, 0, {mine}}};
        library.musicLibraryAnswer = c.libraryAnswer;
        library.catalogueAnswer = c.catalogueAnswer;
        // The fake adds to this list across cases, so without clearing it a case would also see
        // the requests of those before it.
        library.musicQueries.clear();
        showOn(PlaybackSource::music);
        type(u"song"_qs);
        // 300 ms of waiting plus 50 ms for the library's answer. The catalogue request is then
        // open, which is why the model still counts as searching; the next 50 ms bring its answer.
        advance(std::chrono::milliseconds(350));
        if (!c.rowsAfterLibrary.isEmpty()) {
            EXPECT_EQ(rowIDs(*model), c.rowsAfterLibrary) << "the library's hits show before the catalogue answers";
            EXPECT_TRUE(model->isSearching());
        }
        advance(std::chrono::milliseconds(50));
        EXPECT_EQ(library.musicQueries.join(u'|').toStdString(), c.queries.toStdString());
        EXPECT_EQ(rowIDs(*model), c.rows);
        EXPECT_EQ(model->message(), c.message);
        EXPECT_FALSE(model->isSearching());
        model.reset();
    }
}

// Checks that neither stage of an abandoned Music search can add rows, set the message or leave
// the searching flag on.
TEST_F(QuickSearchModel, aMusicSearchOvertakenByTypingWritesNothing)
{
    library.musicStatus = MusicAccessStatus::authorized;
    library.catalogueContent = true;
    // Both answers carry a track, and this one a line as well, so a late write would show up as a
    // row or a message.
    library.musicLibraryAnswer = {{searchTrack(u"amlib:2"_qs, u"Song Two"_qs)}, u"Open Music to search."_qs};
    library.catalogueAnswer = {{searchTrack(u"amcat:3"_qs, u"Song Three"_qs)}, std::nullopt};
    showOn(PlaybackSource::music);
    // Overtaken while the library is asked, then while the catalogue is.
    const struct {
        // Counted from typing. At 320 ms the library request, sent at 300 ms, is still open and
        // nothing is listed. At 370 ms the library has answered with amlib:2 and the catalogue
        // request is open.
        int overtakenAfterMs;
        QStringList rowsBefore;
    } cases[] = {{320, {}}, {370, {u"row-0-amlib:2"_qs}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.overtakenAfterMs);
        // Both rounds use the same model. The "x" that ends the first round leaves it empty, so
        // "song" is a changed query again and starts a new search.
        type(u"song"_qs);
        advance(std::chrono::milliseconds(c.overtakenAfterMs));
        EXPECT_EQ(rowIDs(*model), c.rowsBefore);
        type(u"x"_qs); // one character: nothing local, no network tier of its own
        advance(std::chrono::seconds(1));
        EXPECT_EQ(rowIDs(*model), QStringList{});
        EXPECT_EQ(model->message(), std::nullopt);
        EXPECT_FALSE(model->isSearching());
    }
}

// Checks how the first tier matches words and removes duplicates across playlists, favourites and
// recents.
TEST_F(QuickSearchModel, instantMatchesNeedEveryWordAndListEachVideoOnce)
{
    // This video reaches the model three ways: in a playlist, as a favourite and as a recent with
    // the same video id. It must still take one row.
    const Track video = searchTrack(u"y1"_qs, u"Teardrop"_qs, u"Massive Attack"_qs, u"vid1"_qs);
    library.youtubeLists = {Playlist{u"l"_qs, u"L"_qs, {}, 0, {video, searchTrack(u"y2"_qs, u"Angel"_qs, u"Massive Attack"_qs, u"vid2"_qs)}}};
    library.favorites = {video};
    RecentTrack recent;
    recent.id = u"r"_qs;
    recent.videoID = u"vid1"_qs;
    recent.title = u"Teardrop"_qs;
    recent.artist = u"Massive Attack"_qs;
    // Copies the title and artist, so this recent would match the queries as well. What keeps it
    // out is its video id, which contains a colon.
    RecentTrack spotifyRecent = recent;
    spotifyRecent.videoID = u"spotify:track:x"_qs;
    library.recents = {recent, spotifyRecent};
    showOn(PlaybackSource::youtube);
    // Upper case, the doubled space and the reversed word order must not matter: "attack" is found
    // in the artist and "tear" in Teardrop. Angel lacks "tear", so vid2 is absent until the query
    // is "attack" alone.
    type(u"ATTACK  tear"_qs);
    EXPECT_EQ(rowIDs(*model), (QStringList{u"local-0-vid1[Your music]"_qs, u"youtube-hint"_qs}));
    type(u"attack"_qs);
    EXPECT_EQ(rowIDs(*model), (QStringList{u"local-0-vid1[Your music]"_qs, u"local-1-vid2"_qs, u"youtube-hint"_qs}));
    type(u"ck ssi"_qs); // words match inside longer words, in any order
    // "ck" is inside Attack and "ssi" inside Massive, so both videos match; the hint row makes
    // three.
    EXPECT_EQ(model->rows().size(), 3);
    EXPECT_EQ(model->sources().of(PlaybackSource::youtube).recents().size(), 1) << "a recent whose video id holds a colon is not YouTube's";
}

// Shows which row follows the local matches. With a sign-in and searches left it is the hint that
// starts a catalogue search; otherwise it is the web fallback, joined by a sign-in step when the
// user is signed out.
TEST_F(QuickSearchModel, youtubeRowsFollowTheSignInAndTheDaysAllowance)
{
    library.favorites = {searchTrack(u"y1"_qs, u"song"_qs, {}, u"vid1"_qs)};
    struct Case {
        const char* name;
        bool signedIn;
        // nullopt means that no count has been recorded, which allows searching just as a positive
        // count does. Zero and negative counts both mean used up.
        std::optional<int> remainingToday;
        QStringList rows;
        std::optional<QString> message;
    };
    const QString limitLine =
        u"YouTube search uses Google’s YouTube API, so it is limited to 25 catalogue searches per day, to prevent abuse."_qs;
    const Case cases[] = {
        {"signed out", false, std::nullopt,
         {u"local-0-vid1[Your music]"_qs, u"youtube-web-fallback"_qs, u"next-step-signInYouTube"_qs}, std::nullopt},
        {"signed in", true, std::nullopt, {u"local-0-vid1[Your music]"_qs, u"youtube-hint"_qs}, std::nullopt},
        {"used up today", true, 0, {u"local-0-vid1[Your music]"_qs, u"youtube-web-fallback"_qs}, limitLine},
        {"below zero today", true, -3, {u"local-0-vid1[Your music]"_qs, u"youtube-web-fallback"_qs}, limitLine},
        {"three left", true, 3, {u"local-0-vid1[Your music]"_qs, u"youtube-hint"_qs}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        library.signedIn = c.signedIn;
        allowance.update([&](YouTubeSearchFallbackPolicy::Allowance& a) {
            // Clears what the previous case stored, because the allowance belongs to the fixture
            // and outlives the model. A count is stored together with the day it applies to, here
            // the manual clock's current day.
            a = {};
            if (c.remainingToday) {
                a.day = YouTubeSearchFallbackPolicy::dayKey(clock.now());
                a.remaining = c.remainingToday;
            }
        });
        showOn(PlaybackSource::youtube);
        if (!c.signedIn)
            EXPECT_EQ(model->message(), u"Sign in to YouTube to search. Settings: Ctrl+,"_qs);
        // Typing removes the sign-in notice in the signed-out case, since the rows now include a
        // sign-in step that offers the same thing.
        type(u"song"_qs);
        EXPECT_EQ(rowIDs(*model), c.rows);
        EXPECT_EQ(model->message(), c.message);
        model.reset();
    }
    // Reads the count that the last case left behind, so "three left" has to stay at the end of
    // the table.
    EXPECT_EQ(QuickSearchYouTubePolicy::hintText(allowance.state(), clock.now()),
              u"Press Return to search YouTube · 3 left today"_qs);
    // With no chord to name, the notice points to the tray icon instead.
    settingsChord.reset();
    library.signedIn = false;
    showOn(PlaybackSource::youtube);
    EXPECT_EQ(model->message(), u"Sign in to YouTube to search. Settings: tray icon"_qs);
}

// Being signed out is treated differently when signing in is impossible. The web fallback is still
// offered, but there is no sign-in step, and the message stays after typing because no row could
// replace it.
TEST_F(QuickSearchModel, aBuildWithoutTheGoogleKeySaysSoAndOffersNoSignIn)
{
    library.favorites = {searchTrack(u"y1"_qs, u"song"_qs, {}, u"vid1"_qs)};
    library.signedIn = false;
    library.canSignIn = false;
    const QString noKey =
        u"This build has no Google sign-in key, so it cannot load your YouTube playlists or search YouTube."_qs;
    showOn(PlaybackSource::youtube);
    EXPECT_EQ(model->message(), noKey);
    type(u"song"_qs);
    EXPECT_EQ(rowIDs(*model), (QStringList{u"local-0-vid1[Your music]"_qs, u"youtube-web-fallback"_qs}));
    EXPECT_EQ(model->message(), noKey);
}

// Follows Return on the hint row through a good answer, three kinds of failure, a late answer and
// an empty one.
TEST_F(QuickSearchModel, theCatalogueStepListsNewVideosAndTurnsFailuresIntoTheWebFallback)
{
    library.favorites = {searchTrack(u"y1"_qs, u"song one"_qs, {}, u"vid1"_qs)};
    // c1 has the same video id as the favourite y1, so it is already listed and gets no second
    // row. Only vid2 is new, and it starts the YouTube section at index 0.
    library.youtubeAnswer = QList<Track>{searchTrack(u"c1"_qs, u"song one"_qs, {}, u"vid1"_qs),
                                         searchTrack(u"c2"_qs, u"song two"_qs, {}, u"vid2"_qs)};
    showOn(PlaybackSource::youtube);
    type(u"song"_qs);
    // Row 0 is the local match, so one step down reaches the hint.
    model->moveHighlight(1);
    model->submit(); // on the hint row
    EXPECT_EQ(model->catalogueState(), QuickSearchViewModel::CatalogueState::loading);
    EXPECT_TRUE(model->isSearching());
    model->submit(); // a second Return while loading starts nothing
    advance(std::chrono::milliseconds(100));
    // A single entry shows that the second Return, pressed while loading, sent nothing.
    EXPECT_EQ(library.youtubeQueries, QStringList{u"song"_qs});
    EXPECT_EQ(rowIDs(*model), (QStringList{u"local-0-vid1[Your music]"_qs, u"catalogue-0-vid2[YouTube]"_qs}));
    EXPECT_FALSE(model->isSearching());

    // Ties an error to the refusal stored on the fallback row and to the message. Being offline
    // sets no message, yet it still marks the row and is announced.
    struct Case {
        const char* name;
        YouTubeError error;
        Refusal refusal;
        std::optional<QString> message;
    };
    const Case cases[] = {
        {"quota", YouTubeError::make(YouTubeError::Kind::quotaLimited, u"Today's YouTube searches are used up."_qs),
         Refusal::personalLimit, QuickSearchNextStepPolicy::limitReasonLine(Refusal::personalLimit)},
        {"sign-in no longer works", YouTubeError::make(YouTubeError::Kind::notAuthorized), Refusal::signIn,
         u"Sign in to YouTube again to search. Settings: Ctrl+,"_qs},
        {"offline", YouTubeError::urlLoading(UrlErrorCode::notConnectedToInternet, u"offline"_qs),
         Refusal::unreachable, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        library.youtubeAnswer = tl::unexpected(c.error);
        announcer.said.clear();
        // The case name doubles as the query. It differs in each round, so the earlier result no
        // longer applies, and it matches no favourite, so the hint is there to be submitted
        // without moving the highlight.
        type(c.name);
        model->submit();
        advance(std::chrono::milliseconds(100));
        const int fallback = int(rowIDs(*model).indexOf(u"youtube-web-fallback"_qs));
        ASSERT_GE(fallback, 0);
        // After a failure the highlight lands on the web fallback, so a second Return would open
        // it. The announcement has two parts, the reason and then the title of the highlighted
        // row, and must come exactly once.
        EXPECT_EQ(model->highlightedIndex(), fallback);
        EXPECT_EQ(model->rows()[fallback].refusal, c.refusal);
        EXPECT_EQ(model->message(), c.message);
        EXPECT_EQ(announcer.said, QStringList{QuickSearchYouTubePolicy::refusalSentence(c.refusal)
                                              + u" Search YouTube in Chromium is highlighted."_qs});
    }

    // A late answer for a query the user has since changed is dropped.
    library.youtubeAnswer = QList<Track>{searchTrack(u"c3"_qs, u"late"_qs, {}, u"vid3"_qs)};
    type(u"first"_qs);
    model->submit();
    // The catalogue answers within 100 ms, so at 50 ms the request for "first" is still open when
    // the query changes. The state must be idle again at the end, or the new query would look as
    // if it were loading.
    advance(std::chrono::milliseconds(50));
    type(u"second"_qs);
    advance(std::chrono::milliseconds(100));
    EXPECT_EQ(rowIDs(*model), QStringList{u"youtube-hint"_qs});
    EXPECT_EQ(model->catalogueState(), QuickSearchViewModel::CatalogueState::idle);
    EXPECT_FALSE(model->isSearching());

    // An empty answer is not a failure: it gives a line naming the query instead of the web
    // fallback.
    library.youtubeAnswer = QList<Track>{};
    model->submit();
    advance(std::chrono::milliseconds(100));
    EXPECT_EQ(model->message(), u"No YouTube results for “second”"_qs);
}

// Return must not send a request when the query is blank or the user is signed out. The blank one
// is ignored without a word, which the single announcement at the end confirms.
TEST_F(QuickSearchModel, aRefusalKnownBeforeSearchingStartsNoSearch)
{
    library.signedIn = false;
    showOn(PlaybackSource::youtube);
    type(u"  "_qs);
    model->submit();
    EXPECT_TRUE(library.youtubeQueries.isEmpty());
    type(u"song"_qs);
    // With no row highlighted, Return still counts as asking for a YouTube search. As the sign-in
    // is missing, it moves the highlight to the web fallback at index 0 and announces why.
    model->setHighlightedIndex(-1);
    model->submit();
    EXPECT_TRUE(library.youtubeQueries.isEmpty());
    EXPECT_EQ(model->highlightedIndex(), 0);
    EXPECT_EQ(announcer.said,
              QStringList{u"YouTube search needs the YouTube sign-in. Search YouTube in Chromium is highlighted."_qs});
}

// The panel's height is 56 by itself, 40 more with a notice, and with rows the height of the list
// plus 12.
TEST_F(QuickSearchModel, heightsCountTheFirstEightRowsAndTheirHeaders)
{
    library.favorites = {};
    showOn(PlaybackSource::youtube);
    EXPECT_EQ(model->desiredHeight(), 56);
    type(u"song"_qs);
    EXPECT_EQ(rowIDs(*model), QStringList{u"youtube-hint"_qs});
    EXPECT_EQ(model->desiredHeight(), 56 + 34 + 12);
    EXPECT_EQ(model->listHeight(), 34);

    for (int i = 0; i < 11; ++i)
        library.favorites.append(searchTrack(QString::number(i), u"song"_qs, {}, u"v"_qs + QString::number(i)));
    // The trailing space makes this a changed query. Setting "song" again would run nothing, and
    // the favourites added above would not be seen.
    type(u"song "_qs);
    EXPECT_EQ(model->rows().size(), 12);
    // Eleven tracks and the hint make twelve rows, but the height stops at eight. The first has a
    // header of 22, so the list is 22 + 8 * 48 = 406 and the panel 56 + 406 + 12 = 474.
    EXPECT_EQ(model->desiredHeight(), 56 + (22 + 8 * 48) + 12);

    library.signedIn = false;
    showOn(PlaybackSource::youtube);
    EXPECT_EQ(model->desiredHeight(), 56 + 40) << "the sign-in notice";
}

// Checks the highlight's limits in the recents list, where -1 means that no row is highlighted
// yet.
TEST_F(QuickSearchModel, theHighlightStaysInsideTheRowsAndRecentsStartWithNone)
{
    RecentTrack recent;
    recent.id = u"r"_qs;
    recent.title = u"Recent"_qs;
    recent.source = u"youtube"_qs;
    QList<RecentTrack> recents;
    // Eight recents are offered so that the cut to six shows.
    for (int i = 0; i < 8; ++i) {
        recent.videoID = u"vid"_qs + QString::number(i);
        recents.append(recent);
    }
    library.recents = recents;
    showOn(PlaybackSource::youtube, true);
    EXPECT_EQ(rowIDs(*model).size(), 6);
    EXPECT_EQ(rowIDs(*model).first(), u"recent-0-vid0[Recently played]"_qs);
    EXPECT_EQ(model->highlightedIndex(), -1);
    // The first step down goes from -1 to 0. Stepping up from 0 stays there and does not return to
    // -1, and a step of 100 stops at 5, the last of six rows.
    model->moveHighlight(1);
    EXPECT_EQ(model->highlightedIndex(), 0);
    model->moveHighlight(-1);
    EXPECT_EQ(model->highlightedIndex(), 0);
    model->moveHighlight(100);
    EXPECT_EQ(model->highlightedIndex(), 5);
    type(u"Recent"_qs);
    type(QString());
    EXPECT_EQ(model->highlightedIndex(), -1) << "deleting the query shows only the recents again";

    showOn(PlaybackSource::youtube, false);
    EXPECT_TRUE(model->rows().isEmpty());
    // With no rows a move still ends at 0. The index can therefore point at a row that does not
    // exist, and code that uses it to read a row has to compare it with the row count first.
    model->moveHighlight(1);
    EXPECT_EQ(model->highlightedIndex(), 0);
}

// Checks that a number key leaves the source alone when the chosen one cannot be used or the
// number is out of range.
TEST_F(QuickSearchModel, switchingSourceNeedsTheSourceToBeUsable)
{
    showOn(PlaybackSource::youtube);
    // With background launch off and the app not running, Spotify cannot be used, so number 3 is
    // refused. Once the app runs, the same number works although the launch setting is still off.
    settings.setSpotifyBackgroundLaunchEnabled(false);
    library.spotifyRunning = false;
    model->switchSourceNumber(3);
    EXPECT_EQ(model->source(), PlaybackSource::youtube);
    settings.setLocalFilesEnabled(true);
    library.localConfigured = false;
    model->switchSourceNumber(4); // Local Files is offered but has no folder
    EXPECT_EQ(model->source(), PlaybackSource::youtube);
    // 9 and 0 lie outside the list. That they changed nothing shows in the log line below, which
    // still names youtube as the source being left.
    model->switchSourceNumber(9);
    model->switchSourceNumber(0);
    library.spotifyRunning = true;
    type(u"song"_qs);
    model->switchSourceNumber(3);
    EXPECT_EQ(model->source(), PlaybackSource::spotify);
    // A switch is also written to the settings, so it outlasts this panel.
    EXPECT_EQ(settings.playbackSource(), PlaybackSource::spotify);
    EXPECT_TRUE(logs.contains(u"hotkey: quick search source youtube -> spotify"_qs));
    // The query typed under YouTube stays in force, and its rows are built anew for Spotify.
    EXPECT_EQ(rowIDs(*model), (QStringList{u"next-step-searchSpotifyApp"_qs, u"next-step-connectSpotify"_qs}));
    EXPECT_EQ(model->message(), std::nullopt) << "the steps say what to do";
    EXPECT_FALSE(model->showsMarkDisclaimer());
}

// Ctrl+n picks the n-th source the panel offers on this system, and the chip
// names the keys of the source it shows.
TEST_F(QuickSearchModel, ctrlNumberPicksTheNthOfferedSource)
{
    using enum PlaybackSource;
    // The first three fields decide what is offered; numbered lists the result, with Ctrl+1 as its
    // first entry.
    struct Case {
        bool musicInstalled;
        bool selfHosted;
        bool localFiles;
        QList<PlaybackSource> numbered;
    };
    const Case cases[] = {
        {false, false, false, {youtube, spotify}},
        {false, false, true, {youtube, spotify, localFiles}},
        {false, true, true, {youtube, spotify, subsonic, localFiles}},
        {true, false, true, {youtube, music, spotify, localFiles}},
        {true, true, true, {youtube, music, spotify, subsonic, localFiles}},
    };
    for (const Case& c : cases) {
        // Reads as three digits in the order of the fields: 101 means Music installed, the server
        // off and Local Files on.
        const std::string label = std::to_string(c.musicInstalled) + std::to_string(c.selfHosted)
            + std::to_string(c.localFiles);
        sources = makeLibraryQuickSearchSources(settings, library, {}, c.musicInstalled);
        settings.setSelfHostedEnabled(c.selfHosted);
        settings.setLocalFilesEnabled(c.localFiles);
        showOn(youtube);
        // Counts down so that the last pick is number 1, YouTube. The number past the end, tried
        // next, must then leave YouTube in place. With two sources the picks are 2, 1 and then 3.
        for (int n = int(c.numbered.size()); n >= 1; --n) {
            model->switchSourceNumber(n);
            EXPECT_EQ(model->source(), c.numbered[n - 1]) << label << " Ctrl+" << n;
            EXPECT_EQ(model->sourceKeyHint(), u"Ctrl+"_qs + QString::number(n)) << label;
        }
        model->switchSourceNumber(int(c.numbered.size()) + 1);
        EXPECT_EQ(model->source(), youtube) << label << " a number past the last source picks nothing";
    }

    // Switching the server on moves Local Files up a number, and the chip follows.
    settings.setSelfHostedEnabled(false);
    // Builds on what the last case left: Music installed and Local Files on. With the server off,
    // Local Files comes fourth, after YouTube, Music and Spotify.
    showOn(localFiles);
    EXPECT_EQ(model->sourceKeyHint(), u"Ctrl+4"_qs);
    // Counts the signal as well as reading the hint, because a view that has already read Ctrl+4
    // needs one notice to show Ctrl+5.
    int changes = 0;
    QObject::connect(model.get(), &QuickSearchViewModel::sourceKeyHintChanged, [&] { ++changes; });
    settings.setSelfHostedEnabled(true);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(model->sourceKeyHint(), u"Ctrl+5"_qs);
}

// Where the Music app is not installed it takes no number (Ctrl+2 is the
// next source offered), and a Music choice stored earlier searches nothing
// and says why.
TEST_F(QuickSearchModel, withoutTheMusicAppItsSourceIsNotOffered)
{
    sources = makeLibraryQuickSearchSources(settings, library, {}, false);
    // Access is granted and a matching track is in place, so the message can come only from the
    // app not being installed.
    library.musicStatus = MusicAccessStatus::authorized;
    library.musicLists = {Playlist{u"m"_qs, u"M"_qs, {}, 0, {searchTrack(u"m1"_qs, u"song"_qs)}}};
    showOn(PlaybackSource::youtube);
    model->switchSourceNumber(2);
    EXPECT_EQ(model->source(), PlaybackSource::spotify);
    EXPECT_EQ(settings.playbackSource(), PlaybackSource::spotify);

    showOn(PlaybackSource::music);
    type(u"song"_qs);
    EXPECT_EQ(model->message(), u"Apple Music is not available on this system."_qs);
    EXPECT_FALSE(rowIDs(*model).contains(u"m1"_qs));
}

// Follows Return on a local track from the highlighted row to the player and on to hiding the
// panel.
TEST_F(QuickSearchModel, returnPlaysTheHighlightedTrackOnItsSourceAndHides)
{
    settings.setLocalFilesEnabled(true);
    library.localTracks = {searchTrack(u"a"_qs, u"song a"_qs), searchTrack(u"b"_qs, u"song b"_qs)};
    showOn(PlaybackSource::youtube);
    model->switchSourceNumber(4); // YouTube, Music, Spotify, Local Files
    type(u"song"_qs);
    // Moves to the second result to show that the whole result list is queued and playback starts
    // inside it: "a,b @1" is both tracks, starting at index 1.
    model->moveHighlight(1);
    model->submit();
    EXPECT_TRUE(logs.contains(u"hotkey: quick search submit source=local_files appActive=false front=-"_qs));
    // Runs the work that the play has put on the event loop, so that the call and the hide can
    // both be read below.
    QCoreApplication::processEvents();
    EXPECT_EQ(targets.calls, QStringList{u"local.playQueue a,b @1 Search"_qs});
    EXPECT_EQ(events, QStringList{u"hide"_qs});
}

// Spotify reverses the usual order: the panel hides on Return, and the play follows 260 ms later.
// The steps of 259 and 1 ms pin that delay.
TEST_F(QuickSearchModel, spotifyHidesFirstAndPlaysAfterThePause)
{
    library.spotifyFavs = {searchTrack(u"s"_qs, u"song"_qs, {}, u"spotify:track:s"_qs)};
    showOn(PlaybackSource::spotify);
    type(u"song"_qs);
    model->submit();
    EXPECT_EQ(events, QStringList{u"hide"_qs});
    advance(std::chrono::milliseconds(259));
    EXPECT_TRUE(targets.calls.isEmpty());
    advance(std::chrono::milliseconds(1));
    EXPECT_EQ(targets.calls.last(), u"nowPlaying.spotify spotify:track:s|song||"_qs);

    // The panel has already been asked to hide when this refusal arrives, so the test looks for
    // the reason in the log.
    targets.spotifyUnavailable = true;
    model->submit();
    advance(std::chrono::milliseconds(260));
    EXPECT_TRUE(logs.contains(u"hotkey: quick search spotify play refused: Spotify isn't ready for playback. Open Spotify."_qs));
}

// makeModel builds its playback with targets(false), and a Music play through it is refused. The
// panel must then stay open with the reason, so no hide is recorded.
TEST_F(QuickSearchModel, aRefusedPlayShowsItsLineAndKeepsTheSurfaceOpen)
{
    library.musicStatus = MusicAccessStatus::authorized;
    library.catalogueContent = true;
    library.musicLists = {Playlist{u"m"_qs, u"M"_qs, {}, 0, {searchTrack(u"amcat:1"_qs, u"song"_qs)}}};
    showOn(PlaybackSource::music);
    type(u"song"_qs);
    model->submit();
    QCoreApplication::processEvents();
    EXPECT_EQ(model->message(), QuickSearchPlayback::musicUnavailableLine());
    EXPECT_TRUE(events.isEmpty());
    // The field's 56, the message's 40, one track row of 48 and the 12 that comes with a list:
    // 156.
    EXPECT_EQ(model->desiredHeight(), 56 + 40 + 48 + 12);
}

TEST_F(QuickSearchModel, aLatePlayOutcomeStaysInTheShowingItStartedIn)
{
    // The play answers after the user has closed and reopened the panel: it
    // neither hides the new showing nor writes into its search.
    library.musicStatus = MusicAccessStatus::authorized;
    library.catalogueContent = true;
    library.musicLists = {Playlist{u"m"_qs, u"M"_qs, {}, 0, {searchTrack(u"amcat:1"_qs, u"song"_qs)}}};
    settings.setPlaybackSource(PlaybackSource::music);
    // Built by hand because makeModel passes no catalogue player. Here targets takes that role,
    // with playback from targets(true) and an answer that comes two seconds after the call on the
    // manual clock.
    QuickSearchViewModel::Actions none;
    targets.catalogueClock = &clock;
    targets.catalogueDelay = std::chrono::seconds(2);
    QuickSearchViewModel::Services services{settings, clock, library, searchSources(), allowance,
                                            QuickSearchPlayback(targets.targets(true), clock, logTo()),
                                            standinEngine, &targets, &announcer, none, logTo()};
    model = std::make_unique<QuickSearchViewModel>(std::move(services), false);
    model->setOnRequestHide([this] { events << u"hide"_qs; });
    model->prepareForShow();
    type(u"song"_qs);
    model->submit();
    // A play that is still running counts as searching too, so the panel shows that it is busy.
    EXPECT_TRUE(model->isSearching());
    EXPECT_TRUE(model->playInFlight());
    model->submit(); // Return again while the first play runs
    EXPECT_EQ(targets.calls.size(), 1);

    // Hiding and preparing again starts a new showing on the same model. The play from the first
    // one is still open, and its answer falls due in the two seconds below.
    model->surfaceHidden();
    model->prepareForShow();
    type(u"other"_qs);
    targets.catalogueOutcome = AppleMusicSearchPolicy::PlayOutcome::songUnavailable;
    advance(std::chrono::seconds(2));
    EXPECT_TRUE(events.isEmpty());
    EXPECT_NE(model->message(), u"That song is no longer on Apple Music."_qs);

    // Within its own showing the same answer is shown.
    model->submit();
    model->setQuery(u"song"_qs);
    model->submit();
    advance(std::chrono::seconds(2));
    EXPECT_EQ(model->message(), u"That song is no longer on Apple Music."_qs);
    EXPECT_FALSE(model->isSearching());
    EXPECT_TRUE(events.isEmpty());
}

// Both kinds of row ask for the panel to hide at once and act 260 ms later. While signed out, the
// web fallback is row 0 and the sign-in step is row 1.
TEST_F(QuickSearchModel, theWebFallbackAndNextStepsHideThenActAfterThePause)
{
    library.signedIn = false;
    showOn(PlaybackSource::youtube);
    type(u"  Song & Dance? "_qs);
    model->setHighlightedIndex(0);
    model->submit();
    EXPECT_EQ(events, QStringList{u"hide"_qs});
    advance(std::chrono::milliseconds(260));
    // The query is handed on exactly as typed, outer spaces included. The log gets its length and
    // not its text: two spaces, the 13 characters of "Song & Dance?" and one more space make 16.
    EXPECT_EQ(events.last(), u"web search   Song & Dance? "_qs);
    EXPECT_TRUE(logs.contains(u"hotkey: quick search web fallback queryLength=16"_qs));

    model->setHighlightedIndex(1);
    model->submit();
    advance(std::chrono::milliseconds(260));
    EXPECT_EQ(events.last(), u"settings youtube"_qs);

    // A second hide-then-act replaces the first within its pause.
    settings.setPlaybackSource(PlaybackSource::spotify);
    // For Spotify without matches, row 0 searches in the Spotify app and row 1 opens the settings
    // to connect.
    makeModel().prepareForShow();
    type(u"x"_qs);
    model->setHighlightedIndex(0);
    model->submit();
    // The first action is due at 260 ms and the second is submitted at 100 ms. By 360 ms both
    // would have run, so a "spotify search" line would be in events if the first had not been
    // dropped.
    advance(std::chrono::milliseconds(100));
    model->setHighlightedIndex(1);
    model->submit();
    advance(std::chrono::milliseconds(260));
    EXPECT_EQ(events.filter(u"search"_qs).size(), 1) << "the web search above only";
    EXPECT_EQ(events.last(), u"settings spotify"_qs);
}

TEST_F(QuickSearchModel, recognitionOnThisSystemSaysItIsNotAvailable)
{
    showOn(PlaybackSource::youtube);
    EXPECT_FALSE(model->recognitionEnabled()) << "no recognise button without a song matcher";
    model->startRecognition();
    EXPECT_FALSE(model->recognising());
    EXPECT_EQ(model->message(), u"Song recognition is not available on this system."_qs);
    EXPECT_TRUE(logs.contains(u"hotkey: quick search recognise started source=youtube"_qs));

    settings.setSongRecognitionEnabled(false);
    // Removes the line from the first start. With the setting off, the call returns before it
    // logs, so the list has to stay empty.
    logs.clear();
    model->startRecognition();
    EXPECT_TRUE(logs.isEmpty());
}

// A microphone that stays silent and a matcher the test answers for.
class AnsweringEngine final : public SongRecognizerEngine {
public:
    class Converter final : public SongRecognizerEngine::Converter {
    public:
        // Returns no sample count, so no audio passes through; a match comes from the test calling
        // match.
        std::optional<std::size_t> convert(const Buffer&, float*, std::size_t) override { return std::nullopt; }
    };
    class Matcher final : public SongRecognizerEngine::Matcher {
    public:
        void match(Samples, double) override {}
    };
    // Access is already granted, and a request is answered on the spot, so listening starts
    // without a permission step in between.
    Authorization authorizationStatus() const override { return Authorization::authorized; }
    void requestAccess(std::function<void(bool)> done) override { done(true); }
    Format inputFormat() override { return {48000, 1}; }
    std::unique_ptr<SongRecognizerEngine::Converter> makeConverter(Format, Format) override
    {
        return std::make_unique<Converter>();
    }
    // Keeps the model's callback so that match can call it later. The matcher handed back does
    // nothing with samples.
    std::unique_ptr<SongRecognizerEngine::Matcher> makeMatcher(std::function<void(MatchEvent)> onEvent) override
    {
        answer = std::move(onEvent);
        return std::make_unique<Matcher>();
    }
    // Drops the tap's callback, so no buffers are delivered.
    void installTap(int, Format, std::function<void(const Buffer&)>) override {}
    void removeTap() override {}
    std::optional<StartError> startInput() override { return std::nullopt; }
    bool isInputRunning() const override { return false; }
    void stopInput() override {}

    // Stands for a successful match with one song. Recognition must have been started first,
    // because answer is empty until makeMatcher has run and calling an empty std::function throws.
    // The event loop then runs once, so the rows can be read directly after the call.
    void match(const QString& title, const QString& artist)
    {
        MatchEvent event;
        event.kind = MatchEvent::Kind::matched;
        MatchedItem item;
        item.title = title;
        item.artist = artist;
        event.items = {item};
        answer(event);
        QCoreApplication::processEvents();
    }
    std::function<void(MatchEvent)> answer;
};

// Follows recognition from listening, through Escape, to a match whose rows are the sources the
// song can be looked for on.
TEST_F(QuickSearchModel, aRecognisedSongListsItsTargetsAndEscapeLeavesListening)
{
    AnsweringEngine engine;
    settings.setPlaybackSource(PlaybackSource::youtube);
    makeModel(false, &engine).prepareForShow();
    EXPECT_TRUE(model->recognitionEnabled());
    model->startRecognition();
    EXPECT_TRUE(model->recognising());
    EXPECT_TRUE(model->recogniser().isBusy());
    model->startRecognition(); // listening already: nothing
    EXPECT_EQ(logs.filter(u"recognise started"_qs).size(), 1);
    // Escape is used up by leaving the listening state and returns true. The second returns false,
    // which tells the caller that the key is still free for something else.
    EXPECT_TRUE(model->handleEscape());
    EXPECT_FALSE(model->recognising());
    EXPECT_FALSE(model->handleEscape());

    library.signedIn = false;
    settings.setLocalFilesEnabled(true);
    model->startRecognition();
    engine.match(u"Song"_qs, u"Band"_qs);
    EXPECT_EQ(rowIDs(*model), (QStringList{u"target-youtube"_qs, u"target-localFiles"_qs}));
    EXPECT_EQ(model->recognisedTitle(), u"Song"_qs);
    // With a recognised song on show the panel starts from 72 instead of 56. Two target rows of 40
    // and the 12 below a list give 164.
    EXPECT_EQ(model->desiredHeight(), 72 + 40 + 40 + 12);
    EXPECT_TRUE(logs.contains(u"hotkey: quick search recognise matched targets=youtube,localFiles"_qs));

    model->submit(); // YouTube while signed out: the row becomes the web fallback
    EXPECT_EQ(rowIDs(*model), (QStringList{u"youtube-web-fallback"_qs, u"target-localFiles"_qs}));
    EXPECT_EQ(model->highlightedIndex(), 0);
    EXPECT_TRUE(targets.calls.isEmpty());

    // The track is added after the match, so the library is searched when the target is chosen,
    // not when the song is recognised.
    library.localTracks = {searchTrack(u"l"_qs, u"Song"_qs)};
    model->moveHighlight(1);
    model->submit();
    QCoreApplication::processEvents();
    EXPECT_EQ(targets.calls, QStringList{u"local.playQueue l @0 Search"_qs});
    // Title and artist are tried together first. The track has no artist, so "Song Band" finds
    // nothing and the title alone is tried next.
    EXPECT_EQ(library.localQueries, (QStringList{u"Song Band"_qs, u"Song"_qs}));
    EXPECT_EQ(events, QStringList{u"hide"_qs});
    // Choosing a target also makes its source the stored one, as switching by number does.
    EXPECT_EQ(settings.playbackSource(), PlaybackSource::localFiles);
}

} // namespace
} // namespace larkspin
