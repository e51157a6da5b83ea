#include "ui/panel/ArtworkLayoutModel.h"
#include "ui/panel/MiniPlayerModel.h"
#include "ui/panel/PanelStoreSeams.h"

#include "core/UserDefaults.h"
#include "lyrics/LyricsEngine.h"
#include "tests/ui/panel/NoLyrics.h"
#include "sources/localfiles/LocalFilesStore.h"
#include "tests/nowplaying/FakeCoordinatorFixture.h"
#include "tests/sources/localfiles/LocalFilesFixtures.h"

#include <gtest/gtest.h>

#include <deque>

using namespace larkspin;
using namespace larkspin::test;
using namespace std::chrono_literals;

namespace {

QCoro::Task<std::optional<double>> answerAfter(Clock& clock, Clock::Duration delay, std::optional<double> value)
{
    co_await clock.sleep(delay);
    co_return value;
}

// A brightness measurement that answers each request after its own delay.
struct SlowLuminance {
    struct Answer {
        Clock::Duration delay;
        std::optional<double> value;
    };
    std::deque<Answer> answers;
    QStringList keys;

    ArtworkLayoutModel::Luminance seam(Clock& clock)
    {
        return [this, &clock](QString key, QString, QString) {
            keys << key;
            const Answer answer = answers.empty() ? Answer{0ms, std::nullopt} : answers.front();
            if (!answers.empty()) {
                answers.pop_front();
            }
            return answerAfter(clock, answer.delay, answer.value);
        };
    }
};

// A motion-artwork controller that records what the layout asks of it.
class RecordingMotion final : public MotionArtwork {
public:
    bool isEnabled() const override { return enabled; }
    QString activeURL() const override { return active; }
    QString attributionURL() const override { return attribution; }
    void update(PlaybackSource source, PlayerLayout layout, const QString& track, const QString&, const QString&,
                const QString& trackKey) override
    {
        calls << QStringLiteral("update:%1:%2:%3:%4").arg(toString(source), toString(layout), track, trackKey);
    }
    void clear() override { calls << QStringLiteral("clear"); }

    void publish(bool isEnabled, const QString& url, const QString& page)
    {
        enabled = isEnabled;
        active = url;
        attribution = page;
        emit changed();
    }

    bool enabled = true;
    QString active;
    QString attribution;
    QStringList calls;
};

class ArtworkLayoutModelTest : public CoordinatorFixture {
protected:
    void TearDown() override
    {
        model.reset();
        localStore.reset();
        lyrics.reset();
        CoordinatorFixture::TearDown();
    }

    void build(const PlayerState& shown)
    {
        makeSettings(PlaybackSource::localFiles);
        settings->setPlayerLayout(PlayerLayout::artwork);
        localFiles.snapshot = shown;
        start(PlaybackSource::localFiles);
        advance(100ms);
        lyrics = std::make_unique<LyricsEngine>(noLyrics, manual);
        LocalFilesStore::Dependencies deps;
        deps.player = std::make_unique<FakeAudioPlayer>();
        deps.log = [](const QString&, const QString&) {};
        localStore = std::make_unique<LocalFilesStore>(*settings, manual, std::move(deps));
        model = std::make_unique<MiniPlayerModel>(*service, *settings, panel, *lyrics, manual, defaults);
        MiniPlayerModel::Seams seams;
        seams.sources[PlaybackSource::localFiles] = PanelStoreSeams::localFiles(*localStore);
        seams.openUrl = [this](const QUrl& url) {
            opened << url.toString();
            return true;
        };
        model->setSeams(std::move(seams));
        artwork().setSeams(ArtworkLayoutModel::Seams{
            .averageLuminance = luminance.seam(manual),
            .log = [this](const QString& line, const QString& category) { logged << category + QStringLiteral(": ") + line; },
        });
        artwork().setMotionArtwork(motion);
    }

    ArtworkLayoutModel& artwork() { return model->artworkLayout(); }

    void show(const PlayerState& state)
    {
        localFiles.snapshot = state;
        pushLocalFiles();
        advance(100ms);
        model->refreshInputs();
    }

    static PlayerState song(const QString& title, const QString& artURL, const QString& state = QStringLiteral("paused"))
    {
        PlayerState s = track(title, state, 10, 200);
        s.refreshURL = s.url;
        s.artURL = artURL;
        // The local driver publishes a change of its own fields only: the
        // album carries the change of cover.
        s.album = QStringLiteral("Album of ") + artURL;
        return s;
    }

    NoLyrics noLyrics;
    PanelState panel;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.ini"))};
    std::unique_ptr<LyricsEngine> lyrics;
    std::unique_ptr<LocalFilesStore> localStore;
    std::unique_ptr<MiniPlayerModel> model;
    SlowLuminance luminance;
    RecordingMotion motion;
    QStringList opened;
    QStringList logged;
};

// A measurement that comes back after its song (or its cover) is gone must
// not set the dim of what shows now; an answer of none keeps the last value.
TEST_F(ArtworkLayoutModelTest, LateBrightnessAnswersForAnotherCoverAreDropped)
{
    build(song(QStringLiteral("First"), QStringLiteral("file:///covers/first.jpg")));
    // The track reference, the cover's address and its file (none here).
    const QString firstKey = model->refreshURL() + QStringLiteral("|file:///covers/first.jpg|");

    // The first song's answer is slow; the second song's comes back first.
    luminance.answers = {{500ms, 0.9}, {100ms, 0.1}};
    artwork().appear();
    EXPECT_EQ(luminance.keys, QStringList{firstKey});
    show(song(QStringLiteral("Second"), QStringLiteral("file:///covers/second.jpg")));
    ASSERT_EQ(luminance.keys.size(), 2);
    EXPECT_EQ(luminance.keys[1], model->refreshURL() + QStringLiteral("|file:///covers/second.jpg|"));
    advance(150ms);
    EXPECT_DOUBLE_EQ(artwork().artworkAverageLuma(), 0.1);
    advance(500ms);
    EXPECT_DOUBLE_EQ(artwork().artworkAverageLuma(), 0.1) << "the first song's answer came too late";
    EXPECT_DOUBLE_EQ(artwork().lyricsDim(), 0.1 * 0.55 + 0.38);

    // The song's cover arrives after the song, while the measurement of no
    // cover runs: the cover is measured too, and the answer about no cover
    // is dropped.
    luminance.answers = {{300ms, 0.7}, {100ms, 0.3}};
    show(song(QStringLiteral("Third"), QString()));
    ASSERT_EQ(luminance.keys.size(), 3);
    show(song(QStringLiteral("Third"), QStringLiteral("file:///covers/third.jpg")));
    ASSERT_EQ(luminance.keys.size(), 4) << "the cover that came is measured";
    EXPECT_EQ(luminance.keys[3], model->refreshURL() + QStringLiteral("|file:///covers/third.jpg|"));
    advance(150ms);
    EXPECT_DOUBLE_EQ(artwork().artworkAverageLuma(), 0.3);
    advance(300ms);
    EXPECT_DOUBLE_EQ(artwork().artworkAverageLuma(), 0.3) << "the answer about no cover came too late";

    // An answer of none keeps the value; a current answer is taken.
    luminance.answers = {{50ms, std::nullopt}, {50ms, 0.6}};
    show(song(QStringLiteral("Fourth"), QStringLiteral("file:///covers/fourth.jpg")));
    advance(100ms);
    EXPECT_DOUBLE_EQ(artwork().artworkAverageLuma(), 0.3);
    show(song(QStringLiteral("Fifth"), QStringLiteral("file:///covers/fifth.jpg")));
    advance(100ms);
    EXPECT_DOUBLE_EQ(artwork().artworkAverageLuma(), 0.6);

    // Off screen the layout follows nothing.
    artwork().disappear();
    show(song(QStringLiteral("Sixth"), QStringLiteral("file:///covers/sixth.jpg")));
    EXPECT_EQ(luminance.keys.size(), 6);
}

// The layout asks for the song's video when it appears, on a new song and
// when the switch turns; it stops the video when it goes. The attribution
// pill opens only web addresses.
TEST_F(ArtworkLayoutModelTest, MotionArtworkFollowsTheSongAndTheAttributionOpensOnlyWebPages)
{
    build(song(QStringLiteral("First"), QStringLiteral("file:///covers/first.jpg")));
    const QString firstUpdate = QStringLiteral("update:local_files:artwork:First:") + model->refreshURL();
    artwork().appear();
    EXPECT_EQ(motion.calls, QStringList{firstUpdate});

    show(song(QStringLiteral("First"), QStringLiteral("file:///covers/first.jpg"), QStringLiteral("playing")));
    EXPECT_EQ(motion.calls.size(), 1) << "the same song asks once";
    show(song(QStringLiteral("Second"), QStringLiteral("file:///covers/first.jpg")));
    ASSERT_EQ(motion.calls.size(), 2);
    EXPECT_TRUE(motion.calls[1].startsWith(QStringLiteral("update:local_files:artwork:Second:")));
    motion.publish(false, QString(), QString());
    EXPECT_EQ(motion.calls.size(), 3);
    motion.publish(false, QString(), QString());
    EXPECT_EQ(motion.calls.size(), 3) << "the switch did not turn";

    // The song's own link, then the video's page while one plays.
    PlayerState linked = song(QStringLiteral("Second"), QStringLiteral("file:///covers/first.jpg"));
    const struct {
        const char* link;
        bool opens;
    } links[] = {
        {"https://music.example.com/album/1", true},
        {"http://music.example.com/album/2", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://music.example.com/album", false},
        {"-https://music.example.com", false},
        {"https://", false},
        {"", false},
    };
    for (const auto& c : links) {
        linked.appleURL = QString::fromLatin1(c.link);
        linked.album = linked.appleURL;
        show(linked);
        opened.clear();
        artwork().openAttribution();
        EXPECT_EQ(opened, c.opens ? QStringList{QString::fromLatin1(c.link)} : QStringList{}) << c.link;
    }
    motion.publish(true, QStringLiteral("https://video.example.com/loop.mp4"),
                   QStringLiteral("https://music.example.com/album/video"));
    EXPECT_EQ(artwork().attributionURL(), QStringLiteral("https://music.example.com/album/video"));

    motion.calls.clear();
    artwork().disappear();
    EXPECT_EQ(motion.calls, QStringList{QStringLiteral("clear")});
}

// The still cover breathes while music plays and settles when it stops, when
// a video plays over it or when motion is reduced; other layouts leave it.
TEST_F(ArtworkLayoutModelTest, DriftFollowsPlayVideoAndReduceMotion)
{
    build(song(QStringLiteral("First"), QStringLiteral("file:///covers/first.jpg"), QStringLiteral("playing")));
    EXPECT_FALSE(artwork().artworkDriftActive());
    artwork().appear();
    EXPECT_TRUE(artwork().artworkDriftActive());
    show(song(QStringLiteral("First"), QStringLiteral("file:///covers/first.jpg"), QStringLiteral("paused")));
    EXPECT_FALSE(artwork().artworkDriftActive());
    show(song(QStringLiteral("First"), QStringLiteral("file:///covers/first.jpg"), QStringLiteral("playing")));
    EXPECT_TRUE(artwork().artworkDriftActive());

    motion.publish(true, QStringLiteral("https://video.example.com/loop.mp4"), QString());
    EXPECT_FALSE(artwork().artworkDriftActive()) << "a video replaces the still";
    motion.publish(true, QString(), QString());
    EXPECT_TRUE(artwork().artworkDriftActive());

    model->setReduceMotion(true);
    EXPECT_FALSE(artwork().artworkDriftActive());
    model->setReduceMotion(false);
    EXPECT_TRUE(artwork().artworkDriftActive());

    settings->setPlayerLayout(PlayerLayout::compact);
    advance(100ms);
    ASSERT_EQ(model->playerLayout(), QStringLiteral("compact"));
    show(song(QStringLiteral("First"), QStringLiteral("file:///covers/first.jpg"), QStringLiteral("paused")));
    EXPECT_TRUE(artwork().artworkDriftActive()) << "another layout changes nothing";
}

// Hover drives the controls and the text; every hover change and the
// layout's width go into one "artwork" log line each.
TEST_F(ArtworkLayoutModelTest, HoverShowsTheControlsAndTheTextAndIsLogged)
{
    PlayerState shown = song(QStringLiteral("First"), QStringLiteral("file:///covers/first.jpg"));
    build(shown);
    ASSERT_FALSE(artwork().controlsVisible());
    EXPECT_FALSE(artwork().textVisible()) << "a square cover fills the panel";
    artwork().setPointerInsidePanel(true);
    EXPECT_TRUE(artwork().controlsVisible());
    EXPECT_TRUE(artwork().textVisible());
    artwork().logArtworkLayout(286);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].startsWith(QStringLiteral("artwork: artwork layout: width=286 ")));
    EXPECT_TRUE(logged[0].contains(QStringLiteral(" controlsVisible=true ")));
    EXPECT_TRUE(logged[0].endsWith(QStringLiteral(" title=\"First\"")));

    artwork().setPointerInsidePanel(false);
    shown.artURL.clear();
    shown.album.clear();
    show(shown);
    EXPECT_TRUE(artwork().textVisible()) << "no cover keeps the text";
    EXPECT_EQ(artwork().elapsedText(), QStringLiteral("0:10"));
    EXPECT_EQ(artwork().remainingText(), QStringLiteral("-3:10"));
}

} // namespace
