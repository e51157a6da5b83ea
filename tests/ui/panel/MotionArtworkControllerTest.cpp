/*
 * Drives the motion artwork controller through its injected services and checks which searches,
 * catalogue requests, log lines and change signals come out. The fixture owns fakes for the
 * search, the catalogue, low power and reduce motion, and its fake lookups sleep on a manual
 * clock, so an answer arrives only when a test advances time. A YouTube song goes through a search
 * and then the catalogue, while a Music app song goes to the catalogue directly. Tests set the
 * fakes first, call update, advance the clock and then read the recorded lists, which keep growing
 * until a test clears them.
 */
#include "ui/panel/MotionArtworkController.h"

#include "core/UserDefaults.h"
#include "platform/LowPowerMode.h"
#include "platform/MotionArtworkCatalogue.h"
#include "tests/support/ManualClockFixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>

using namespace larkspin;
using namespace std::chrono_literals;

namespace {

// The flag is read afresh on every isOn call, so a test can flip it between two updates without
// rebuilding the controller.
class SwitchableLowPower final : public LowPowerMode {
public:
    bool isOn() const override { return on; }
    bool on = false;
};

// A catalogue that answers every album after a delay on the test's clock.
class SlowCatalogue final : public MotionArtworkCatalogue {
public:
    explicit SlowCatalogue(Clock& clock) : clock_(clock) {}

    QCoro::Task<std::optional<AlbumMotionVideo>> fetchMotionArtwork(QString album, std::optional<QString> artist,
                                                                       bool exact) override
    {
        asked << QStringLiteral("%1/%2/%3").arg(album, artist.value_or(QStringLiteral("<none>")),
                                                 exact ? QStringLiteral("exact") : QStringLiteral("loose"));
        // Copied before the sleep: the answer is fixed when the question is asked, and a test that
        // changes video meanwhile affects only later requests.
        const std::optional<AlbumMotionVideo> answer = video;
        co_await clock_.sleep(delay);
        co_return answer;
    }

    std::optional<AlbumMotionVideo> video;
    Clock::Duration delay = 10ms;
    QStringList asked;

private:
    Clock& clock_;
};

// Pass an empty page to get a video that has no attribution link of its own.
AlbumMotionVideo loop(const QString& name, const QString& page = QStringLiteral("https://music.apple.com/album/1"))
{
    return {.videoURL = QUrl(QStringLiteral("https://video.example.com/") + name + QStringLiteral(".m3u8")),
            .appleURL = page};
}

// The defaults describe a complete match. A test overrides one part with a blank value to see what
// the controller does without it.
ScoredItunesMatch hit(double score, const QString& album = QStringLiteral("Album"),
                      const QString& artist = QStringLiteral("Band"),
                      const QString& page = QStringLiteral("https://music.apple.com/song/9"))
{
    return {.match = {.title = QStringLiteral("Song"), .artist = artist, .album = album, .appleURL = page},
            .score = score};
}

class MotionArtworkControllerTest : public test::ManualClockTest {
protected:
    void SetUp() override { make(); }

    // Builds a fresh controller over the same defaults file. An empty optional means the switch
    // was never stored, which differs from passing false, where false is written.
    void make(std::optional<bool> stored = true)
    {
        // The old controller must go before the defaults it was handed are replaced on the next
        // line.
        controller.reset();
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.ini")));
        if (stored) {
            defaults->setBool(QLatin1String(MotionArtworkController::enabledKey), *stored);
        } else {
            // SetUp has already stored true in this file, so the key has to be removed to get the
            // never-set state.
            defaults->remove(QLatin1String(MotionArtworkController::enabledKey));
        }
        controller = std::make_unique<MotionArtworkController>(MotionArtworkController::Services{
            .itunes =
                [this](QString title, std::optional<QString> artist, std::stop_token) {
                    searched << title + QLatin1Char('/') + artist.value_or(QStringLiteral("<none>"));
                    std::optional<ScoredItunesMatch> answer;
                    // Each search takes one entry, so matches must be queued in the order the
                    // songs are searched. An empty queue gives the same answer as a queued
                    // nullopt: no match.
                    if (!matches.empty()) {
                        answer = matches.front();
                        matches.pop_front();
                    }
                    // The wait happens in a member coroutine that holds its own copy of the
                    // answer, so nothing depends on this lambda's locals once it has returned.
                    return answerMatch(answer);
                },
            .catalogue = catalogue,
            .lowPower = lowPower,
            .reduceMotion = [this] { return reduceMotion; },
            .defaults = *defaults,
            .log = [this](const QString& line, const QString& category) {
                logged << category + QStringLiteral(": ") + line;
            },
        });
        // The URL is read while the signal is being handled, so a cleared video is recorded as an
        // empty string. The connection ends with its controller, and each make connects the new
        // one.
        QObject::connect(controller.get(), &MotionArtwork::changed, [this] { shown << controller->activeURL(); });
    }

    QCoro::Task<std::optional<ScoredItunesMatch>> answerMatch(std::optional<ScoredItunesMatch> answer)
    {
        // The delay is read as the wait begins. Changing searchDelay afterwards leaves a running
        // search alone, which lets a later song overtake an earlier one.
        co_await clock.sleep(searchDelay);
        co_return answer;
    }

    // The artist is fixed to Band and the album is empty, so any album the catalogue sees must
    // come from the search match. Calls that leave out trackKey share one key.
    void youtube(const QString& track, const QString& trackKey = QStringLiteral("https://youtube.example/watch?v=a"),
                 PlayerLayout layout = PlayerLayout::artwork)
    {
        controller->update(PlaybackSource::youtube, layout, track, QStringLiteral("Band"), QString(), trackKey);
    }

    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    SlowCatalogue catalogue{clock};
    SwitchableLowPower lowPower;
    bool reduceMotion = false;
    std::deque<std::optional<ScoredItunesMatch>> matches;
    Clock::Duration searchDelay = 10ms;
    QStringList searched;
    QStringList logged;
    QStringList shown; // activeURL at every change
    // Declared last so that it is destroyed first, while the defaults, catalogue and low-power
    // fake it was given still exist.
    std::unique_ptr<MotionArtworkController> controller;
};

TEST_F(MotionArtworkControllerTest, WithTheSwitchOffNothingIsSoughtAndTheReasonIsLoggedOnce)
{
    make(std::nullopt);
    EXPECT_FALSE(controller->isEnabled()) << "off until it is set";
    youtube(QStringLiteral("One"));
    youtube(QStringLiteral("Two"), QStringLiteral("k2"));
    // Far longer than the 10ms delays, so a lookup started by mistake would have had time to show
    // itself.
    advance(1s);
    EXPECT_EQ(logged, QStringList{QStringLiteral("artwork: motion skipped reason=setting-off")});
    EXPECT_TRUE(searched.isEmpty());
    EXPECT_TRUE(controller->activeURL().isEmpty());

    // Another reason is logged once; the first again only after it.
    controller->setEnabled(true);
    youtube(QStringLiteral("One"), QStringLiteral("k"), PlayerLayout::compact);
    // A second layout that is not artwork gives the same reason as the compact one, so the two
    // calls add a single line.
    youtube(QStringLiteral("One"), QStringLiteral("k"), PlayerLayout::popover);
    controller->update(PlaybackSource::localFiles, PlayerLayout::artwork, QStringLiteral("One"), QString(), QString(),
                       QStringLiteral("k"));
    lowPower.on = true;
    youtube(QStringLiteral("One"));
    // The list was not cleared, so it holds the whole sequence: one line for each change of
    // reason, in order.
    EXPECT_EQ(logged, (QStringList{QStringLiteral("artwork: motion skipped reason=setting-off"),
                                   QStringLiteral("artwork: motion skipped reason=layout-not-artwork"),
                                   QStringLiteral("artwork: motion skipped reason=source-unsupported-local_files"),
                                   QStringLiteral("artwork: motion skipped reason=system-reduce-motion-or-power")}));
    EXPECT_TRUE(searched.isEmpty());
}

TEST_F(MotionArtworkControllerTest, OneSongIsResolvedOnceAndShowsItsVideo)
{
    matches = {hit(199)};
    catalogue.video = loop(QStringLiteral("one"));
    youtube(QStringLiteral("One"));
    // Repeated once while the first lookup is still waiting and again after it has finished. Only
    // one match is queued, so a second search would find nothing and leave a no-itunes-match line
    // in the log.
    youtube(QStringLiteral("One"));
    advance(100ms);
    youtube(QStringLiteral("One"));
    advance(100ms);

    EXPECT_EQ(searched, QStringList{QStringLiteral("One/Band")});
    EXPECT_EQ(catalogue.asked, QStringList{QStringLiteral("Album/Band/exact")});
    EXPECT_EQ(controller->activeURL(), QStringLiteral("https://video.example.com/one.m3u8"));
    EXPECT_EQ(controller->attributionURL(), QStringLiteral("https://music.apple.com/album/1"));
    EXPECT_TRUE(controller->isRendering());
    EXPECT_TRUE(logged.isEmpty());
}

TEST_F(MotionArtworkControllerTest, ALateAnswerForAnEarlierSongNeverShows)
{
    // The first song's search is slow; the second's is quick.
    matches = {hit(199, QStringLiteral("First")), hit(199, QStringLiteral("Second"))};
    catalogue.video = loop(QStringLiteral("any"));
    searchDelay = 500ms;
    youtube(QStringLiteral("One"), QStringLiteral("k1"));
    // The first search has now waited 100ms of its 500ms. The second starts here with a 10ms delay
    // and finishes well before it.
    advance(100ms);
    searchDelay = 10ms;
    youtube(QStringLiteral("Two"), QStringLiteral("k2"));
    advance(1s);

    // Both songs would get the same video, so the URL cannot tell them apart. The missing First
    // request shows that the late match was dropped before the catalogue was asked.
    EXPECT_EQ(catalogue.asked, QStringList{QStringLiteral("Second/Band/exact")});
    EXPECT_EQ(shown, QStringList{QStringLiteral("https://video.example.com/any.m3u8")});

    // The same while the catalogue is asked, and after a skip.
    shown.clear();
    catalogue.asked.clear();
    matches = {hit(199, QStringLiteral("Third"))};
    catalogue.delay = 500ms;
    youtube(QStringLiteral("Three"), QStringLiteral("k3"));
    // Long enough for the 10ms search but not for the 500ms catalogue answer, so the skip below
    // arrives while the catalogue is still being waited for.
    advance(100ms);
    youtube(QStringLiteral("Three"), QStringLiteral("k3"), PlayerLayout::compact);
    advance(1s);
    EXPECT_EQ(catalogue.asked, QStringList{QStringLiteral("Third/Band/exact")});
    // The one empty entry comes from song three replacing song two's video. The skip adds none,
    // because nothing was showing by then.
    EXPECT_EQ(shown, QStringList{QString()}) << "the video of song two went, song three's never came";
}

TEST_F(MotionArtworkControllerTest, AYouTubeSongNeedsATrustedMatchWithAnAlbumAndALink)
{
    // These two must equal the default pages of loop and hit, since the table uses them to tell
    // which of the two links was chosen.
    const QString page = QStringLiteral("https://music.apple.com/album/1");
    const QString matchPage = QStringLiteral("https://music.apple.com/song/9");
    // The rows at 144.9 and 145 pin the threshold: 145 passes, while 144.9 is refused and logged
    // as 144, so the logged score is cut and not rounded. Only a missing match or a low score is
    // logged; a blank album, a blank artist, a missing video and a missing link end quietly.
    const struct {
        const char* name;
        std::optional<ScoredItunesMatch> match;
        std::optional<AlbumMotionVideo> video;
        bool catalogueAsked;
        QString attribution; // empty: no video shows
        QStringList log;
    } cases[] = {
        {"no match", std::nullopt, loop(QStringLiteral("v")), false, QString(),
         {QStringLiteral("artwork: motion skipped reason=no-itunes-match track=\"Song\"")}},
        {"score 144.9", hit(144.9), loop(QStringLiteral("v")), false, QString(),
         {QStringLiteral("artwork: motion skipped reason=confidence-too-low score=144 need=145 track=\"Song\"")}},
        {"score 145", hit(145), loop(QStringLiteral("v")), true, page, {}},
        {"match without an album", hit(199, QStringLiteral("  ")), loop(QStringLiteral("v")), false, QString(), {}},
        {"match without an artist", hit(199, QStringLiteral("Album"), QString()), loop(QStringLiteral("v")), false,
         QString(), {}},
        {"no video for the album", hit(199), std::nullopt, true, QString(), {}},
        {"the catalogue has no link: the match's", hit(199), loop(QStringLiteral("v"), QString()), true, matchPage,
         {}},
        {"no link at all", hit(199, QStringLiteral("Album"), QStringLiteral("Band"), QString()),
         loop(QStringLiteral("v"), QString()), true, QString(), {}},
    };
    int song = 0;
    for (const auto& c : cases) {
        logged.clear();
        catalogue.asked.clear();
        matches = {c.match};
        catalogue.video = c.video;
        // A new key makes each row a new song, so it is looked up even though the title stays the
        // same.
        youtube(QStringLiteral("Song"), QStringLiteral("key-%1").arg(++song));
        advance(100ms);
        EXPECT_EQ(!catalogue.asked.isEmpty(), c.catalogueAsked) << c.name;
        // Also checks that nothing is left over: the row after score 145 starts with a video
        // showing and must end without one.
        EXPECT_EQ(controller->attributionURL(), c.attribution) << c.name;
        EXPECT_EQ(controller->isRendering(), !c.attribution.isEmpty()) << c.name;
        EXPECT_EQ(logged, c.log) << c.name;
    }
}

TEST_F(MotionArtworkControllerTest, YouTubeAsksWithoutAnArtistWhenItHasNone)
{
    controller->update(PlaybackSource::youtube, PlayerLayout::artwork, QStringLiteral("Song"), QString(), QString(),
                       QStringLiteral("k"));
    advance(100ms);
    // The empty artist reaches the search as an absent value. Passed on as an empty string, it
    // would be recorded as Song/ with nothing after the slash.
    EXPECT_EQ(searched, QStringList{QStringLiteral("Song/<none>")});
}

TEST_F(MotionArtworkControllerTest, TheMusicAppAsksForItsTrimmedAlbumAndNothingWithoutOne)
{
    // The video has no link on purpose, which would keep it from showing for a YouTube song.
    catalogue.video = loop(QStringLiteral("music"), QString());
    const auto music = [this](const QString& artist, const QString& album, const QString& key) {
        controller->update(PlaybackSource::music, PlayerLayout::artwork, QStringLiteral("Song"), artist, album, key);
        advance(100ms);
    };
    // An album or an artist of nothing but whitespace counts as missing, so neither of these two
    // calls reaches the catalogue.
    music(QStringLiteral("Band"), QStringLiteral(" \n"), QStringLiteral("k1"));
    music(QStringLiteral("  "), QStringLiteral("Album"), QStringLiteral("k2"));
    EXPECT_TRUE(catalogue.asked.isEmpty());
    EXPECT_FALSE(controller->isRendering());

    music(QStringLiteral(" Band "), QStringLiteral("  Album \n"), QStringLiteral("k3"));
    // Only the album is trimmed. The artist is tested for being blank but handed on with its
    // spaces.
    EXPECT_EQ(catalogue.asked, QStringList{QStringLiteral("Album/ Band /exact")});
    EXPECT_EQ(controller->activeURL(), QStringLiteral("https://video.example.com/music.m3u8"));
    EXPECT_TRUE(controller->attributionURL().isEmpty()) << "the Music app's video needs no link";
    EXPECT_TRUE(searched.isEmpty()) << "no iTunes search for the Music app";
}

TEST_F(MotionArtworkControllerTest, AClearedSongIsNotTriedAgainUntilTheSongChangesOrASkipCameBetween)
{
    // Three good matches are queued so that an unwanted search would succeed and put a video back,
    // making the mistake visible.
    matches = {hit(199), hit(199), hit(199)};
    catalogue.video = loop(QStringLiteral("one"));
    youtube(QStringLiteral("One"), QStringLiteral("k1"));
    advance(100ms);
    ASSERT_TRUE(controller->isRendering());

    // The video failed, or the layout went and came back.
    controller->clear();
    EXPECT_FALSE(controller->isRendering());
    EXPECT_TRUE(controller->attributionURL().isEmpty());
    // Same title and key as the song just cleared: the controller still remembers it as handled
    // and starts no search.
    youtube(QStringLiteral("One"), QStringLiteral("k1"));
    advance(100ms);
    EXPECT_EQ(searched.size(), 1);
    EXPECT_FALSE(controller->isRendering());

    // A skip forgets the song: it is looked up afresh.
    youtube(QStringLiteral("One"), QStringLiteral("k1"), PlayerLayout::compact);
    youtube(QStringLiteral("One"), QStringLiteral("k1"));
    advance(100ms);
    EXPECT_EQ(searched.size(), 2);
    EXPECT_TRUE(controller->isRendering());

    // As does another song.
    youtube(QStringLiteral("Two"), QStringLiteral("k2"));
    // Checked before the clock moves, so the old video must be dropped by the update itself and
    // not by the new song's answer.
    EXPECT_FALSE(controller->isRendering()) << "the old video goes at once";
    advance(100ms);
    EXPECT_EQ(searched.size(), 3);
}

TEST_F(MotionArtworkControllerTest, SwitchingOffClearsAtOnceAndIsStoredOnlyWhenItChanges)
{
    matches = {hit(199)};
    catalogue.video = loop(QStringLiteral("one"));
    youtube(QStringLiteral("One"));
    advance(100ms);
    ASSERT_TRUE(controller->isRendering());

    // Counts the signals themselves, whatever URL they carry, to tell a silent call from an
    // announced one.
    int changes = 0;
    QObject::connect(controller.get(), &MotionArtwork::changed, [&changes] { ++changes; });
    controller->setEnabled(false);
    EXPECT_FALSE(controller->isEnabled());
    EXPECT_FALSE(controller->isRendering());
    EXPECT_TRUE(controller->attributionURL().isEmpty());
    EXPECT_GE(changes, 1);
    // A second object on the same file shows that the value was written out and is not just held
    // by the controller.
    UserDefaults reread(dir.filePath(QStringLiteral("defaults.ini")));
    EXPECT_TRUE(reread.contains(QLatin1String(MotionArtworkController::enabledKey)));
    // The fallback is true, so a missing key would fail here; only a stored false passes.
    EXPECT_FALSE(reread.boolValue(QLatin1String(MotionArtworkController::enabledKey), true));

    // The same value again writes nothing and announces nothing.
    defaults->remove(QLatin1String(MotionArtworkController::enabledKey));
    // With the key removed behind the controller's back, any write by the next call would show up
    // as the key coming back.
    changes = 0;
    controller->setEnabled(false);
    EXPECT_FALSE(defaults->contains(QLatin1String(MotionArtworkController::enabledKey)));
    EXPECT_EQ(changes, 0);

    controller->setEnabled(true);
    EXPECT_TRUE(defaults->boolValue(QLatin1String(MotionArtworkController::enabledKey)));
    EXPECT_EQ(changes, 1);

    // A new controller reads what was stored.
    MotionArtworkController again({.catalogue = catalogue, .lowPower = lowPower, .defaults = *defaults});
    EXPECT_TRUE(again.isEnabled());
}

TEST_F(MotionArtworkControllerTest, SwitchingOffWhileTheLookupRunsShowsNothing)
{
    matches = {hit(199)};
    catalogue.video = loop(QStringLiteral("one"));
    searchDelay = 500ms;
    youtube(QStringLiteral("One"));
    // The search is still 400ms from answering when the switch goes off. The following second lets
    // it finish, and its match must not be taken on to the catalogue.
    advance(100ms);
    controller->setEnabled(false);
    advance(1s);
    EXPECT_FALSE(controller->isRendering());
    EXPECT_TRUE(catalogue.asked.isEmpty());
}

TEST_F(MotionArtworkControllerTest, ReduceMotionIsAskedAtEachUpdate)
{
    reduceMotion = true;
    youtube(QStringLiteral("One"));
    advance(100ms);
    EXPECT_TRUE(searched.isEmpty());
    EXPECT_EQ(logged, QStringList{QStringLiteral("artwork: motion skipped reason=system-reduce-motion-or-power")});
    // Flipping the flag tells the controller nothing; the next update asks again. The same song is
    // then searched, because the skipped update did not mark it as handled.
    reduceMotion = false;
    youtube(QStringLiteral("One"));
    advance(100ms);
    // No match is queued, so this search finds nothing. The test only needs to see that it was
    // made.
    EXPECT_EQ(searched.size(), 1);
}

} // namespace
