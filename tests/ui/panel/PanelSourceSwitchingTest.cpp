/*
 * Runs the source switching of a real MiniPlayerModel over a coordinator started on YouTube. A
 * choice or a tap goes in through the object that sources() returns; an accepted one is read back
 * from the settings, a refused one from the recorded log lines and the count of settings openings.
 * Which sources are usable depends on the fake Spotify app, the settings and two flags of the
 * fixture. After altering the fake or a flag, a test calls refreshInputs or changes a setting, so
 * that the model reads them again.
 */
#include "ui/panel/PanelSourceSwitching.h"

#include "core/UserDefaults.h"
#include "lyrics/LyricsEngine.h"
#include "ui/panel/MiniPlayerModel.h"
#include "tests/nowplaying/FakeCoordinatorFixture.h"
#include "tests/ui/panel/AppSourceFacts.h"
#include "tests/ui/panel/NoLyrics.h"

#include <gtest/gtest.h>

using namespace larkspin;
using namespace larkspin::test;
using namespace std::chrono_literals;

namespace {

// The player model's source switching over a coordinator on YouTube, with
// the model's log and settings seams recorded. The Music app is not on the
// system unless a test says so.
class PanelSourceSwitchingTest : public CoordinatorFixture {
protected:
    // The order matters: the model is built from the service, the settings and the lyrics engine,
    // so all of these must exist before it, and the seams can be set only after it.
    void SetUp() override
    {
        start(PlaybackSource::youtube);
        settings->setSpotifyEnabled(false);
        advance(100ms);
        lyrics = std::make_unique<LyricsEngine>(noLyrics, manual);
        model = std::make_unique<MiniPlayerModel>(*service, *settings, panel, *lyrics, manual, defaults);
        MiniPlayerModel::Seams seams;
        // The lambdas read the flags at each call instead of copying them, so a test can still
        // change them after SetUp.
        wireAppSourceFacts(seams, spotify, *settings, [this] { return folderChosen; },
                           [this] { return musicInstalled; });
        seams.log = [this](const QString& message, const QString& category) {
            // Category first, then the message, which is why the expected lines below begin with
            // "source" twice.
            logged << category + QLatin1Char(' ') + message;
        };
        seams.openSettings = [this] { ++settingsOpened; };
        model->setSeams(std::move(seams));
    }

    // Takes things down in the reverse order of SetUp. The model goes before the lyrics engine it
    // was given, and both go before the base fixture ends what they were built on.
    void TearDown() override
    {
        model.reset();
        lyrics.reset();
        CoordinatorFixture::TearDown();
    }

    PanelSourceSwitching& sources() const { return model->sources(); }

    // Declared ahead of lyrics and model, so it is destroyed after them.
    NoLyrics noLyrics;
    PanelState panel;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.ini"))};
    std::unique_ptr<LyricsEngine> lyrics;
    std::unique_ptr<MiniPlayerModel> model;
    bool musicInstalled = false;
    bool folderChosen = false;
    QStringList logged;
    int settingsOpened = 0;
};

TEST_F(PanelSourceSwitchingTest, ARefusedChoiceLogsOnceOpensTheSettingsAndKeepsTheSource)
{
    const struct {
        const char* chosen;
        const char* line;
    } cases[] = {
        // Listed but not set up.
        {"spotify", "source source select blocked source=spotify reason=not-available"},
        // Not listed: the Music app is not on this system.
        {"music", "source source select blocked source=music reason=not-available"},
        // A text that names no source.
        {"navidrome", "source source select blocked source=navidrome reason=not-available"},
    };
    for (const auto& c : cases) {
        // Reset for every row, so the checks count exactly one line and one opening per refusal.
        logged.clear();
        settingsOpened = 0;
        sources().selectPlaybackSource(QString::fromUtf8(c.chosen));
        EXPECT_EQ(logged, QStringList{QString::fromUtf8(c.line)}) << c.chosen;
        EXPECT_EQ(settingsOpened, 1) << c.chosen;
        EXPECT_EQ(settings->playbackSource(), PlaybackSource::youtube) << c.chosen;
    }
}

TEST_F(PanelSourceSwitchingTest, SpotifyIsOfferedWithoutItsClientAndItsChoiceOpensTheSettings)
{
    spotify.installed = false;
    settings->setLocalFilesEnabled(true); // the panel reads its sources again
    advance(100ms);
    QStringList offered;
    for (const QVariant& option : sources().pickerSourceOptions()) {
        const QVariantMap map = option.toMap();
        offered << map.value(QStringLiteral("source")).toString() + QLatin1Char('=')
                       + (map.value(QStringLiteral("isAvailable")).toBool() ? QStringLiteral("yes") : QStringLiteral("no"));
    }
    // Comparing the whole list fixes the order too. Music is absent because musicInstalled is
    // false, and local files are listed but unavailable because no folder is chosen.
    EXPECT_EQ(offered, (QStringList{QStringLiteral("youtube=yes"), QStringLiteral("spotify=no"),
                                    QStringLiteral("local_files=no")}));
    sources().selectPlaybackSource(PlaybackSource::spotify);
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_EQ(settings->playbackSource(), PlaybackSource::youtube);
}

TEST_F(PanelSourceSwitchingTest, AChoiceAndATapWriteTheSettingsAndTheTapGoesBack)
{
    settings->setLocalFilesEnabled(true);
    // A plain bool tells the model nothing when it changes, hence the explicit refresh before
    // local files can be selected.
    folderChosen = true;
    model->refreshInputs();
    sources().selectPlaybackSource(QStringLiteral("local_files"));
    settle();
    EXPECT_EQ(settings->playbackSource(), PlaybackSource::localFiles);
    EXPECT_EQ(sources().current(), QStringLiteral("local_files"));
    EXPECT_EQ(sources().playbackSourceIcon(), QStringLiteral("folder"));

    // A tap swaps the two latest sources: from local files to YouTube here, and back to local
    // files with the next one.
    sources().togglePlaybackSource();
    settle();
    EXPECT_EQ(settings->playbackSource(), PlaybackSource::youtube) << "back to the source used before";
    sources().togglePlaybackSource();
    settle();
    EXPECT_EQ(settings->playbackSource(), PlaybackSource::localFiles);
    EXPECT_TRUE(logged.isEmpty());
    EXPECT_EQ(settingsOpened, 0);
}

TEST_F(PanelSourceSwitchingTest, ATapWithNothingElseToUseOpensTheSettings)
{
    // With Spotify's client gone, the Music app not installed and local files not switched on, no
    // source other than YouTube is left to go to.
    spotify.installed = false;
    model->refreshInputs();
    sources().togglePlaybackSource();
    EXPECT_EQ(settings->playbackSource(), PlaybackSource::youtube);
    EXPECT_EQ(settingsOpened, 1);
}

TEST_F(PanelSourceSwitchingTest, TellsOfAChangeOnlyWhenWhatItShowsReadsDifferently)
{
    int changes = 0;
    QObject::connect(&sources(), &PanelSourceSwitching::changed, [&changes] { ++changes; });
    panel.setPinned(true);
    settle();
    EXPECT_EQ(changes, 0) << "a panel flag changes nothing here";

    settings->setLocalFilesEnabled(true);
    settle();
    ASSERT_EQ(changes, 1);
    const QVariantList options = sources().pickerSourceOptions();
    // Must hold before back() is used. The three are YouTube, Spotify and local files, in that
    // order.
    ASSERT_EQ(options.size(), 3);
    // Compares the whole map, so a key that is added, dropped or renamed fails here as well.
    EXPECT_EQ(options.back().toMap(), (QVariantMap{
                                          {QStringLiteral("source"), QStringLiteral("local_files")},
                                          {QStringLiteral("icon"), QStringLiteral("folder")},
                                          {QStringLiteral("isAvailable"), false},
                                          {QStringLiteral("name"), QStringLiteral("Local Files")},
                                          {QStringLiteral("tooltip"),
                                           QStringLiteral("Local Files, not connected (select to see how)")},
                                      }));

    // Spotify switched on while its app plays: the option and the dot in one change.
    spotify.running = true;
    // The fake app is made ready before the setting changes, so the switch finds it already
    // playing.
    spotify.reading = SpotifyAppNowPlaying{.state = QStringLiteral("playing")};
    settings->setSpotifyEnabled(true);
    settle();
    EXPECT_TRUE(sources().showsSpotifyNudgeDot());
    EXPECT_EQ(changes, 2);
}

} // namespace
