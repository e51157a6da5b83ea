/*
 * Runs the playback engine against a scripted player and a scripted Music app, on a clock that
 * moves only when a test moves it. A test sets the player's fields, calls the engine, then
 * compares the commands the player recorded, the log lines and the state the engine reports. The
 * asynchronous calls go through QCoro::waitFor, so their effects are complete before the next
 * check. Starting the engine gives it a map from song ids to row ids, which its snapshots use to
 * name the current song. The last test needs no fixture, as it checks only how a web link becomes
 * a link for the Music app.
 */
#include "sources/music/MusicKitPlaybackEngine.h"

#include "core/async/ManualClock.h"
#include "tests/support/FakeMusicApp.h"
#include "tests/support/FakeMusicCatalog.h"

#include <QCoroTask>

#include <gtest/gtest.h>

namespace larkspin::musickit_engine_test {

using namespace std::chrono_literals;
using Status = ApplicationMusicPlayer::PlaybackStatus;
using test::FakeApplicationMusicPlayer;

// Fills each field a snapshot can show, so a test about missing values resets them itself. The id
// also ends the link: id "1" gives "...?i=1", which lets a test see that the link belongs to the
// right song.
MusicSong song(const QString& id, const QString& title)
{
    MusicSong s;
    s.id = id;
    s.title = title;
    s.artistName = QStringLiteral("Artist");
    s.albumTitle = QStringLiteral("Album");
    s.duration = 201.5;
    s.url = QUrl(QStringLiteral("https://music.apple.com/us/album/x/1?i=") + id);
    s.artwork = MusicArtwork{QStringLiteral("https://art.example/{w}x{h}.jpg")};
    return s;
}

// Lines as one text, so that a failure shows them.
std::string joined(const QStringList& lines)
{
    return lines.join(u'\n').toStdString();
}

// The entry carries title, artist and artwork beside the song itself, while album, duration and
// link exist only in the song. The artwork is copied here, so a test that changes a song must do
// so before it builds the entry.
ApplicationMusicPlayer::Entry entryOf(const MusicSong& s)
{
    return {s.title, s.artistName, s.artwork, s};
}

// The engine over a scripted player and Music app, on a clock the test moves.
class MusicKitPlaybackEngineTest : public ::testing::Test {
protected:
    // With the Music app not running, a test meets only the player's behaviour unless it switches
    // the app on itself.
    MusicKitPlaybackEngineTest() { musicApp.running = false; }

    // Goes through the same call a real start makes, then drops the lines logged so far, so a
    // test's expected text begins after the start. The player's recorded commands are not cleared.
    // With the default map, song "1" is reported under the key "music:amcat:1".
    void start(QHash<QString, QString> map = {{QStringLiteral("1"), QStringLiteral("amcat:1")}})
    {
        engine.didStart(QStringLiteral("musickit-catalogue"), std::move(map));
        lines.clear();
    }
    // The offset counts from the fixture's first moment, not from the last move: at(5000ms) and
    // then at(5100ms) are 100 ms apart.
    void at(Clock::Duration sinceStart) { clock.setNow(started + sinceStart); }

    ManualClock clock;
    // Read from the clock, so it has to be declared after it.
    const Clock::TimePoint started = clock.now();
    FakeApplicationMusicPlayer player;
    test::FakeMusicApp musicApp;
    QStringList lines;
    // Declared last because it is built from the members above and its log callback writes to
    // lines. Members are destroyed in reverse order, so the engine goes before everything it
    // refers to.
    MusicKitPlaybackEngine engine{player, musicApp, clock, [this](const QString& line) { lines << line; }};
};

// The time handed to queueHasEnded is in seconds, the clock's in milliseconds, hence the division
// in each call. The call is no mere question: the first one that finds a stopped player after the
// opening wait also notes when the stop began.
TEST_F(MusicKitPlaybackEngineTest, AQueueEndsAfterFiveSecondsActiveAndTwoStoppedAndPlayingAgainStartsTheWaitAfresh)
{
    player.status = Status::stopped;
    EXPECT_FALSE(engine.queueHasEnded(clock.nowMs() / 1000.0 + 60)) << "an inactive engine has no queue to end";

    start();
    struct Step {
        Clock::Duration at;
        Status status;
        bool ended;
    };
    // The rows depend on their order, since the engine carries the stop from one call to the next.
    // The 7000 ms row shows that the stop counts from 5100 ms: had it been noted at 5000 ms, two
    // seconds would be up and the answer true. Likewise the second stop runs from 7300 ms to 9300
    // ms, and a pause forgets it as playing does.
    const Step steps[] = {
        {5000ms, Status::stopped, false}, // a fresh queue is not judged, nor is its stop recorded
        {5100ms, Status::stopped, false}, // the stop is recorded
        {7000ms, Status::stopped, false}, // 1.9 s stopped
        {7100ms, Status::stopped, true},  // 2.0 s stopped
        {7200ms, Status::playing, false}, // playing again forgets the stop
        {7300ms, Status::stopped, false}, // a fresh stop
        {9200ms, Status::stopped, false},
        {9300ms, Status::stopped, true},
        {9400ms, Status::paused, false},
        {9500ms, Status::stopped, false},
    };
    for (const Step& step : steps) {
        at(step.at);
        player.status = step.status;
        EXPECT_EQ(engine.queueHasEnded(clock.nowMs() / 1000.0), step.ended) << "at " << step.at.count() << " ms";
    }

    // A deactivation forgets the stop too: active again, the wait starts over.
    engine.deactivate(QStringLiteral("musickit-queue-ended"));
    // The player is still stopped from the last step. Started again at 20 s, the engine may judge
    // from just after 25 s: the stop is noted at 25.1 s, 27.0 s is 1.9 s later and 27.1 s is the
    // full two. A stop kept from 9.5 s would have ended the queue at the first of these calls.
    at(20000ms);
    start();
    at(25100ms);
    EXPECT_FALSE(engine.queueHasEnded(clock.nowMs() / 1000.0));
    at(27000ms);
    EXPECT_FALSE(engine.queueHasEnded(clock.nowMs() / 1000.0));
    at(27100ms);
    EXPECT_TRUE(engine.queueHasEnded(clock.nowMs() / 1000.0));
}

// The limit itself still skips back: 3.0 gives "previous" and 3.1 "restart". A negative time
// counts as the beginning. The engine is never started here, so the command reaches the player
// while it is inactive.
TEST_F(MusicKitPlaybackEngineTest, PreviousRestartsASongPastThreeSecondsAndSkipsBackBefore)
{
    struct Case {
        double time;
        QString command;
    };
    for (const Case& c : {Case{3.0, QStringLiteral("previous")}, Case{3.1, QStringLiteral("restart")},
                          Case{-0.5, QStringLiteral("previous")}}) {
        // The player's list grows with each call, so it is emptied to leave one command per case.
        player.commands.clear();
        player.time = c.time;
        QCoro::waitFor(engine.previous());
        EXPECT_EQ(joined(player.commands), c.command.toStdString()) << "at " << c.time << " s";
    }
    EXPECT_TRUE(lines.isEmpty());
}

// The calls return normally although the player fails, and the failure shows only in the log. The
// detail is the sentence alone, without the domain or the code 6. One skip error serves both next
// and previous.
TEST_F(MusicKitPlaybackEngineTest, TransportFailuresAreLoggedWithTheFrameworksSentence)
{
    player.skipError =
        MusicCatalogError::otherError(QStringLiteral("MPErrorDomain"), 6, QStringLiteral("No next item."));
    player.playError = MusicCatalogError::loading(QStringLiteral("The network is down."));
    // At the start of a song previous() skips instead of restarting, and so meets the skip error.
    player.time = 0;
    QCoro::waitFor(engine.next());
    QCoro::waitFor(engine.previous());
    QCoro::waitFor(engine.play());
    EXPECT_EQ(joined(lines), "music engine=musickit next failed detail=No next item.\n"
                             "music engine=musickit previous failed detail=No next item.\n"
                             "music engine=musickit play failed detail=The network is down.");
}

// Only the status playing leads to a pause. Seeking forward is shown as "playing" in a snapshot,
// yet toggle answers it with play.
TEST_F(MusicKitPlaybackEngineTest, TogglePausesAPlayingPlayerAndPlaysAnyOther)
{
    struct Case {
        Status status;
        QString command;
    };
    for (const Case& c : {Case{Status::playing, QStringLiteral("pause")}, Case{Status::paused, QStringLiteral("play")},
                          Case{Status::stopped, QStringLiteral("play")},
                          Case{Status::seekingForward, QStringLiteral("play")}}) {
        player.commands.clear();
        player.status = c.status;
        QCoro::waitFor(engine.toggle());
        EXPECT_EQ(joined(player.commands), c.command.toStdString());
    }
    EXPECT_TRUE(lines.isEmpty()) << "a pause by toggle is not logged";
}

// The first half calls both while the engine is inactive and the player plays, where a wrong pause
// would show up in the commands.
TEST_F(MusicKitPlaybackEngineTest, YieldPausesOnlyAPlayingPlayerAndNeitherYieldNorDeactivateActsWhileInactive)
{
    int changes = 0;
    QObject::connect(&engine, &MusicKitPlaybackEngine::isActiveChanged, [&changes] { ++changes; });
    player.status = Status::playing;
    engine.yield(QStringLiteral("source-switch"));
    engine.deactivate(QStringLiteral("musickit-no-entry"));
    EXPECT_TRUE(player.commands.isEmpty()) << "an inactive engine leaves the player alone";
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_EQ(changes, 0);

    start();
    EXPECT_TRUE(engine.isActive());
    // Two lines result, in this order: the pause, then the handover to the Music app, both with
    // the caller's reason. The checks follow at once, so the pause must have been sent by the time
    // yield returns.
    engine.yield(QStringLiteral("music-app-playing"));
    EXPECT_FALSE(engine.isActive());
    EXPECT_EQ(joined(player.commands), "pause");
    EXPECT_EQ(joined(lines), "music engine=musickit paused reason=music-app-playing\n"
                             "music engine=musicapp reason=music-app-playing");

    // start() clears the lines but not the commands, so the "pause" of the first round is removed
    // by hand. With a paused player only the handover line remains.
    start();
    player.commands.clear();
    player.status = Status::paused;
    engine.yield(QStringLiteral("source-switch"));
    EXPECT_TRUE(player.commands.isEmpty());
    EXPECT_EQ(joined(lines), "music engine=musicapp reason=source-switch");
    // Two starts and two yields each signal once; the two calls made before the first start add
    // nothing.
    EXPECT_EQ(changes, 4) << "on, off, on, off";
}

// A second start while active is silent, with neither a line nor a signal, but it replaces the map
// and the activation time. The tests call didStart directly here, because start() would throw away
// the line under test.
TEST_F(MusicKitPlaybackEngineTest, StartingTwiceLogsOnceAndKeepsTheLaterRowsAndTime)
{
    int changes = 0;
    QObject::connect(&engine, &MusicKitPlaybackEngine::isActiveChanged, [&changes] { ++changes; });
    engine.didStart(QStringLiteral("musickit-catalogue"), {{QStringLiteral("1"), QStringLiteral("amcat:1")},
                                                           {QStringLiteral("2"), QStringLiteral("amcat:2")}});
    at(3000ms);
    engine.didStart(QStringLiteral("musickit-library"), {{QStringLiteral("1"), QStringLiteral("amcat:1#later")}});
    EXPECT_EQ(joined(lines), "music engine=musickit active route=musickit-catalogue queue=2");
    EXPECT_EQ(changes, 1);
    // The clock stands at the second start, so this is the later time in seconds, not the first.
    EXPECT_DOUBLE_EQ(engine.activatedAt(), static_cast<double>(clock.nowMs()) / 1000.0);

    // The suffix "#later" occurs only in the second map, so the key proves which map was read. The
    // registered row id is used whole, behind "music:".
    player.entry = entryOf(song(QStringLiteral("1"), QStringLiteral("One")));
    ASSERT_TRUE(engine.snapshot());
    EXPECT_EQ(engine.snapshot()->key, QStringLiteral("music:amcat:1#later"));
    player.entry = entryOf(song(QStringLiteral("2"), QStringLiteral("Two")));
    EXPECT_EQ(engine.snapshot()->key, QStringLiteral("music:amcat:2")) << "the earlier map is gone";
}

// Goes from a full song to an entry without a song, then to songs that the map does not name.
TEST_F(MusicKitPlaybackEngineTest, ASnapshotReadsTheEntryTheSongAndThePlayer)
{
    EXPECT_FALSE(engine.snapshot()) << "no current entry";

    start({{QStringLiteral("1"), QStringLiteral("amcat:1")}});
    player.entry = entryOf(song(QStringLiteral("1"), QStringLiteral("One")));
    player.status = Status::playing;
    player.time = 12.5;
    player.repeat = ApplicationMusicPlayer::RepeatMode::one;
    std::optional<MusicKitNowPlaying> read = engine.snapshot();
    ASSERT_TRUE(read);
    // The artwork template is filled in at 600 by 600, and the song's web link is turned into one
    // for the Music app, with "&app=music" after its own query.
    EXPECT_EQ(*read, (MusicKitNowPlaying{
                         .key = QStringLiteral("music:amcat:1"),
                         .title = QStringLiteral("One"),
                         .artist = QStringLiteral("Artist"),
                         .album = QStringLiteral("Album"),
                         .artURL = QStringLiteral("https://art.example/600x600.jpg"),
                         .appleURL = QStringLiteral("music://music.apple.com/us/album/x/1?i=1&app=music"),
                         .duration = 201.5,
                         .position = 12.5,
                         .state = QStringLiteral("playing"),
                         .repeatMode = MusicRepeatMode::one,
                     }));

    // Not a song: nothing but the entry's own title.
    player.entry = ApplicationMusicPlayer::Entry{QStringLiteral("A Video"), std::nullopt, std::nullopt, std::nullopt};
    player.time = -1.5;
    player.repeat.reset();
    read = engine.snapshot();
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, (MusicKitNowPlaying{
                         .key = QStringLiteral("music:amcat:"),
                         .title = QStringLiteral("A Video"),
                         .state = QStringLiteral("playing"),
                         .repeatMode = MusicRepeatMode::off,
                     }))
        << "no artist, album, link or artwork; a negative time reads 0";

    // Songs of a queue row play did not register are named by their kind.
    MusicSong library = song(QStringLiteral("i.Lib42"), QStringLiteral("Mine"));
    // Song ids outside the map get a prefix by their form: "i.Lib42" becomes "amlib:i.Lib42" and
    // "77" becomes "amcat:77". Missing values read as empty text or a duration of 0.
    library.albumTitle.reset();
    library.duration.reset();
    library.url.reset();
    library.artwork.reset();
    player.entry = entryOf(library);
    read = engine.snapshot();
    EXPECT_EQ(read->key, QStringLiteral("music:amlib:i.Lib42"));
    EXPECT_EQ(read->album, QString());
    EXPECT_EQ(read->duration, 0);
    EXPECT_EQ(read->appleURL, QString());
    EXPECT_EQ(read->artURL, QString());
    player.entry = entryOf(song(QStringLiteral("77"), QStringLiteral("Other")));
    EXPECT_EQ(engine.snapshot()->key, QStringLiteral("music:amcat:77"));
}

// The engine stays inactive throughout: a snapshot needs a current entry, not a started engine.
TEST_F(MusicKitPlaybackEngineTest, ThePlayersStatusAndRepeatReadAsTheDisplayWords)
{
    player.entry = entryOf(song(QStringLiteral("1"), QStringLiteral("One")));
    // Six statuses fold into three words: both kinds of seeking count as playing, and an
    // interruption counts as a pause.
    const std::pair<Status, const char*> statuses[] = {
        {Status::playing, "playing"},        {Status::seekingForward, "playing"}, {Status::seekingBackward, "playing"},
        {Status::paused, "paused"},          {Status::interrupted, "paused"},     {Status::stopped, "idle"},
    };
    for (const auto& [status, word] : statuses) {
        player.status = status;
        EXPECT_EQ(engine.snapshot()->state.toStdString(), word) << static_cast<int>(status);
    }
    using Repeat = ApplicationMusicPlayer::RepeatMode;
    // A player that reports no repeat mode reads the same as one that reports none: off.
    const std::pair<std::optional<Repeat>, MusicRepeatMode> repeats[] = {
        {Repeat::none, MusicRepeatMode::off},
        {Repeat::all, MusicRepeatMode::all},
        {Repeat::one, MusicRepeatMode::one},
        {std::nullopt, MusicRepeatMode::off},
    };
    for (const auto& [mode, read] : repeats) {
        player.repeat = mode;
        EXPECT_EQ(engine.snapshot()->repeatMode, read);
    }
}

// The mode is set on the player by the time the call returns, with no wait. The player's word is
// "none" where the log and the engine's own mode say "off".
TEST_F(MusicKitPlaybackEngineTest, RepeatIsSetOnThePlayerWhetherOrNotTheEngineIsActive)
{
    using Repeat = ApplicationMusicPlayer::RepeatMode;
    const std::tuple<MusicRepeatMode, Repeat, const char*> cases[] = {
        {MusicRepeatMode::all, Repeat::all, "music engine=musickit repeat=all"},
        {MusicRepeatMode::one, Repeat::one, "music engine=musickit repeat=one"},
        {MusicRepeatMode::off, Repeat::none, "music engine=musickit repeat=off"},
    };
    for (const auto& [mode, set, line] : cases) {
        lines.clear();
        engine.setRepeatMode(mode);
        EXPECT_EQ(player.repeat, std::optional<Repeat>(set));
        EXPECT_EQ(joined(lines), std::string(line));
    }
    EXPECT_FALSE(engine.isActive());
}

// Unlike snapshot(), the title depends on the engine being active. An active engine without a
// current entry gives an empty title too.
TEST_F(MusicKitPlaybackEngineTest, TheTitleIsTheCurrentEntrysOnlyWhileActive)
{
    player.entry = entryOf(song(QStringLiteral("1"), QStringLiteral("One")));
    EXPECT_EQ(engine.currentTitle(), QString());
    start();
    EXPECT_EQ(engine.currentTitle(), QStringLiteral("One"));
    player.entry.reset();
    EXPECT_EQ(engine.currentTitle(), QString());
}

// Walks through an app that does not run, one that is paused and one that plays. Only the last is
// paused and logged, with the route passed in as the reason.
TEST_F(MusicKitPlaybackEngineTest, PreparingToStartPausesAPlayingMusicAppAndSaysSoOnlyThen)
{
    QCoro::waitFor(engine.prepareToStart(QStringLiteral("musickit-library")));
    EXPECT_TRUE(lines.isEmpty()) << "the Music app does not run";

    musicApp.running = true;
    musicApp.current = MusicNowPlaying{};
    musicApp.current->title = QStringLiteral("Song");
    musicApp.current->state = QStringLiteral("paused");
    QCoro::waitFor(engine.prepareToStart(QStringLiteral("musickit-library")));
    EXPECT_TRUE(lines.isEmpty()) << "the Music app is not playing";

    musicApp.current->state = QStringLiteral("playing");
    QCoro::waitFor(engine.prepareToStart(QStringLiteral("musickit-catalogue")));
    EXPECT_EQ(musicApp.current->state, QStringLiteral("paused"));
    EXPECT_EQ(joined(lines), "music engine=musickit paused Music.app reason=musickit-catalogue");
    EXPECT_FALSE(engine.isActive()) << "only a start makes it active";
}

// http and https become "music", and "app=music" is added at the end unless the query already has
// an item named app. With no query, or an empty one, the item follows "?"; otherwise it follows
// "&", so "?i=456" becomes "?i=456&app=music".
TEST(MusicKitDeepLink, ACatalogueWebLinkOpensTheMusicAppAndKeepsItsQueryAsWritten)
{
    struct Case {
        std::optional<QString> link;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("https://music.apple.com/us/album/x/123?i=456"),
         QStringLiteral("music://music.apple.com/us/album/x/123?i=456&app=music")},
        {QStringLiteral("http://music.apple.com/us/song/x/456"),
         QStringLiteral("music://music.apple.com/us/song/x/456?app=music")},
        // Other items keep their order and their encoding, byte for byte.
        {QStringLiteral("https://music.apple.com/gb/album/a%20b/1?l=en-gb&q=a+b%26c&x=%2F%3D&&i=2"),
         QStringLiteral("music://music.apple.com/gb/album/a%20b/1?l=en-gb&q=a+b%26c&x=%2F%3D&&i=2&app=music")},
        {QStringLiteral("https://music.apple.com/us/album/x/1?"),
         QStringLiteral("music://music.apple.com/us/album/x/1?app=music")},
        // An "app" item of its own stays as it is; only the scheme changes.
        {QStringLiteral("https://music.apple.com/us/album/x/1?app=itunes&i=2"),
         QStringLiteral("music://music.apple.com/us/album/x/1?app=itunes&i=2")},
        {QStringLiteral("https://music.apple.com/us/album/x/1?app"),
         QStringLiteral("music://music.apple.com/us/album/x/1?app")},
        // An "app" value is no "app" item.
        {QStringLiteral("https://music.apple.com/us/album/x/1?kind=app"),
         QStringLiteral("music://music.apple.com/us/album/x/1?kind=app&app=music")},
        // Another scheme is kept, and gains the item.
        {QStringLiteral("itms://music.apple.com/us/album/x/1?i=2"),
         QStringLiteral("itms://music.apple.com/us/album/x/1?i=2&app=music")},
        {QStringLiteral("music://music.apple.com/us/album/x/1?i=2&app=music"),
         QStringLiteral("music://music.apple.com/us/album/x/1?i=2&app=music")},
        {std::nullopt, QString()},
    };
    for (const Case& c : cases) {
        // Strict mode keeps QUrl from repairing the text as it reads it, since the test compares
        // the encoding as written. A missing link is passed as an empty optional and yields empty
        // text.
        const std::optional<QUrl> url =
            c.link ? std::optional<QUrl>(QUrl(*c.link, QUrl::StrictMode)) : std::optional<QUrl>();
        EXPECT_EQ(MusicKitPlaybackEngine::appleDeepLink(url).toStdString(), c.expected.toStdString())
            << c.link.value_or(QStringLiteral("(none)")).toStdString();
    }
}

} // namespace larkspin::musickit_engine_test
