/*
 * Checks the lyrics pane model on a real lyrics engine, panel state and player model, with the
 * lyrics, the audio player and the YouTube tab replaced by fakes. A test scripts the provider,
 * builds the pane on a song, switches the panel to lyrics and then acts on the pane, reading the
 * result from its properties, from the engine or from the commands the fakes recorded. Time passes
 * through advance(), so settling delays and timeouts fall due at chosen moments. The provider has
 * to be scripted before the lookup it should answer, and the playback source set up before
 * makePane(), which dereferences the service and the settings.
 */
#include "ui/panel/LyricsPaneModel.h"

#include "core/UserDefaults.h"
#include "lyrics/LyricsEngine.h"
#include "sources/localfiles/LocalFilesStore.h"
#include "tests/nowplaying/FakeCoordinatorFixture.h"
#include "tests/sources/localfiles/LocalFilesFixtures.h"
#include "tests/ui/panel/ScriptedLyrics.h"
#include "ui/chrome/PanelState.h"
#include "ui/panel/MiniPlayerModel.h"
#include "ui/panel/PanelStoreSeams.h"

#include <QSettings>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace larkspin;
using namespace larkspin::test;
using namespace std::chrono_literals;

namespace {

class LyricsPaneModelTest : public CoordinatorFixture {
protected:
    // Takes the objects down in the reverse of the order makePane() built them, since the pane was
    // given references to the player model and the engine. The base tear-down comes last because
    // the store and the player model were built on its settings and service.
    void TearDown() override
    {
        pane.reset();
        player.reset();
        localStore.reset();
        engine.reset();
        CoordinatorFixture::TearDown();
    }

    // Shows the song before the pane exists, so the models start on a track already in place. The
    // layout also has to be set first: the popover test expects its effect on the first opening.
    void build(const PlayerState& shown, PlayerLayout layout = PlayerLayout::compact)
    {
        makeSettings(PlaybackSource::localFiles);
        settings->setPlayerLayout(layout);
        showLocalFiles(shown);
        makePane();
    }

    // A YouTube tab 200 s long at 10 s that does not carry seeks out, so
    // the pane's target waits for a report or its settle.
    void buildOnStubbornTab()
    {
        youtubeTab.openTab(FakeYouTubeBridge::watchURL(QStringLiteral("dQw4w9WgXcQ")), false);
        makeSettings(PlaybackSource::youtube);
        start(PlaybackSource::youtube);
        advance(100ms);
        // Starts from the tab's last state so that the fields not set here keep their values. The
        // sequence number goes one above the last published one, as in tabReports().
        YouTubeTabState state = *youtubeTab.lastState();
        state.title = QStringLiteral("Band - Song");
        state.duration = 200;
        state.currentTime = 10;
        state.seq += 1;
        youtubeTab.publish(state);
        advance(100ms);
        // Installed once the tab stands at 10 s: from here a command is still recorded in sent(),
        // but the tab neither acts on it nor reports back. Position changes then come from
        // tabReports() alone.
        youtubeTab.setScript([](const FakeYouTubeBridge::Sent&) {
            FakeYouTubeBridge::Reaction ignores;
            ignores.acts = false;
            ignores.reportAfter.reset();
            return ignores;
        });
        makePane();
        // The tab's state was published before the player model was built, so the model is told to
        // read its inputs now.
        player->refreshInputs();
    }

    // The tab reports `position`.
    void tabReports(double position)
    {
        YouTubeTabState state = *youtubeTab.lastState();
        state.currentTime = position;
        state.seq += 1;
        youtubeTab.publish(state);
        advance(100ms);
        player->refreshInputs();
    }

    void makePane()
    {
        // Timing offsets persist per song; every test starts in sync.
        QSettings().remove(QLatin1String(LyricsEngine::kOffsetsKey));
        engine = std::make_unique<LyricsEngine>(provider, manual);
        LocalFilesStore::Dependencies deps;
        deps.player = std::make_unique<FakeAudioPlayer>();
        deps.log = [](const QString&, const QString&) {};
        localStore = std::make_unique<LocalFilesStore>(*settings, manual, std::move(deps));
        player = std::make_unique<MiniPlayerModel>(*service, *settings, panel, *engine, manual, defaults);
        MiniPlayerModel::Seams seams;
        seams.sources[PlaybackSource::localFiles] = PanelStoreSeams::localFiles(*localStore);
        player->setSeams(std::move(seams));
        // The button seam reads the fixture's field at each call, so a test can change
        // desktopButton after the pane is built.
        pane = std::make_unique<LyricsPaneModel>(
            LyricsPaneModel::Services{*engine, *service, panel, *player, manual},
            LyricsPaneModel::Seams{.desktopButton = [this] { return desktopButton; }, .quickSearchWindow = {}});
    }

    void openPane()
    {
        panel.setMode(PanelState::Mode::lyrics);
        advance(400ms); // the engine's settling delay and the lookup
    }

    // The fake records calls as text such as "seek:83.4"; the filter keeps the seeks in the order
    // they were made.
    QStringList seeks() const { return localFiles.calls.filter(QStringLiteral("seek:")); }
    // The seconds of each seek command sent to the tab, in order. Commands of another name, or
    // without a seconds value, are left out.
    std::vector<double> tabSeeks() const
    {
        std::vector<double> out;
        for (const auto& sent : youtubeTab.sent()) {
            if (sent.name == YouTubeBridgeCommandName::seekToTime && sent.params && sent.params->seconds) {
                out.push_back(*sent.params->seconds);
            }
        }
        return out;
    }
    bool panelConsumes() const { return engine->consumers().contains(LyricsConsumer::panel); }

    // The provider, panel state and defaults are declared ahead of the objects built on them.
    // Members are destroyed in reverse order, so these outlive the engine and the models even if
    // TearDown() did not run.
    ScriptedLyrics provider;
    PanelState panel;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.ini"))};
    DesktopLyricsPolicy::PlayerButton desktopButton;
    std::unique_ptr<LyricsEngine> engine;
    std::unique_ptr<LocalFilesStore> localStore;
    std::unique_ptr<MiniPlayerModel> player;
    std::unique_ptr<LyricsPaneModel> pane;
};

TEST_F(LyricsPaneModelTest, ScrubShowsTheDragFollowsWithTheLyricsAndHoldsTheTargetUntilConfirmed)
{
    provider.setTexts({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    buildOnStubbornTab();
    openPane();
    ASSERT_EQ(pane->totalText(), QStringLiteral("3:20"));

    // The second argument tells a drag in progress (false) from its release (true). 0.3 of 200 s
    // is 60 s, shown as 1:00.
    pane->scrub(0.3, false);
    EXPECT_EQ(pane->elapsedText(), QStringLiteral("1:00"));
    EXPECT_DOUBLE_EQ(pane->seekProgress(), 0.3);
    EXPECT_DOUBLE_EQ(engine->currentTime(), 60) << "the lyrics follow the drag as a user seek";
    EXPECT_TRUE(tabSeeks().empty()) << "no seek while dragging";

    pane->scrub(0.3, true);
    advance(50ms);
    EXPECT_EQ(tabSeeks(), std::vector<double>{60});
    EXPECT_FALSE(pane->seekDragProgress());
    ASSERT_EQ(pane->pendingSeekTarget(), 60.0);
    // 12 s is 48 s short of the target, so the pane takes it for a report from before the seek and
    // keeps showing 1:00. 59.2 s is 0.8 s short and ends the wait, after which the reported
    // position shows, floored to 0:59.
    tabReports(12);
    EXPECT_EQ(pane->elapsedText(), QStringLiteral("1:00")) << "a report far from the target leaves it";
    tabReports(59.2);
    EXPECT_FALSE(pane->pendingSeekTarget()) << "a report within 1 s confirms it";
    EXPECT_EQ(pane->elapsedText(), QStringLiteral("0:59"));
}

TEST_F(LyricsPaneModelTest, AnUnconfirmedScrubGivesWayAfterItsSettleAndOnlyTheLatestCounts)
{
    provider.setTexts({QStringLiteral("A"), QStringLiteral("B")});
    buildOnStubbornTab();
    openPane();

    // The first release comes at 0 s with target 60, the second at 0.5 s with target 100. Each
    // waits 1.5 s for a confirming report, so the checks fall at 1.5 s, when the first wait ends,
    // and at 2.0 s, when the second does.
    pane->scrub(0.3, true);
    advance(500ms);
    pane->scrub(0.5, true);
    ASSERT_EQ(pane->pendingSeekTarget(), 100.0);
    advance(1000ms); // the first release's settle is due: it must not clear the second's target
    EXPECT_EQ(pane->pendingSeekTarget(), 100.0);
    EXPECT_EQ(pane->elapsedText(), QStringLiteral("1:40"));
    advance(500ms);
    EXPECT_FALSE(pane->pendingSeekTarget());
    EXPECT_EQ(pane->elapsedText(), QStringLiteral("0:10")) << "the player's position shows again";
}

TEST_F(LyricsPaneModelTest, WithoutADurationNothingSeeksAndBothTimesReadZero)
{
    // The player stands at 20 s but the duration is 0, so a fraction of the track has no meaning:
    // the elapsed time stays at 0:00 and a release sends no seek.
    build(track(QStringLiteral("Stream"), QStringLiteral("playing"), 20, 0));
    openPane();
    EXPECT_FALSE(pane->seekEnabled());
    EXPECT_EQ(pane->elapsedText(), QStringLiteral("0:00"));
    EXPECT_EQ(pane->totalText(), QStringLiteral("0:00"));
    pane->scrub(0.7, true);
    EXPECT_TRUE(seeks().isEmpty());
    // A drag fraction that is not a number must not reach the time text either.
    pane->scrub(std::numeric_limits<double>::quiet_NaN(), false);
    EXPECT_EQ(pane->elapsedText(), QStringLiteral("0:00"));
}

TEST_F(LyricsPaneModelTest, ThePaneConsumesWhileOnScreenAndEveryEntryStartsAfresh)
{
    provider.setTexts({QStringLiteral("A"), QStringLiteral("B")});
    build(track(QStringLiteral("Song"), QStringLiteral("playing"), 15, 200));
    EXPECT_FALSE(panelConsumes());
    openPane();
    EXPECT_TRUE(panelConsumes());
    EXPECT_TRUE(pane->hasOffsetKeys());
    EXPECT_TRUE(engine->isPlayingForSync());
    EXPECT_EQ(pane->content(), QStringLiteral("preview"));

    // Sets up the three things the next steps tell apart: the open list, a drag under way and a
    // visible badge. Hiding the panel clears the badge and keeps the list.
    pane->setExpanded(true);
    pane->scrub(0.4, false);
    pane->shiftOffset(0.1);
    EXPECT_TRUE(pane->offsetBadgeVisible());

    // A hidden panel lets go and keeps its presentation.
    panel.setPanelVisible(false);
    EXPECT_FALSE(panelConsumes());
    EXPECT_FALSE(pane->hasOffsetKeys());
    EXPECT_FALSE(pane->offsetBadgeVisible());
    panel.setPanelVisible(true);
    EXPECT_TRUE(panelConsumes());
    EXPECT_EQ(pane->content(), QStringLiteral("list"));

    panel.showPlayer(true);
    EXPECT_FALSE(panelConsumes());
    EXPECT_FALSE(pane->hasOffsetKeys());
    // Going back to the player and opening lyrics again counts as a new entry, unlike hiding and
    // showing the panel: the counter rises by one, the preview returns and the unfinished drag is
    // dropped.
    const int entries = pane->entry();
    openPane();
    EXPECT_EQ(pane->entry(), entries + 1);
    EXPECT_EQ(pane->content(), QStringLiteral("preview"));
    EXPECT_FALSE(pane->seekDragProgress());
}

TEST_F(LyricsPaneModelTest, ThePopoverOpensOnTheList)
{
    provider.setTexts({QStringLiteral("A")});
    build(track(QStringLiteral("Song"), QStringLiteral("playing"), 15, 200), PlayerLayout::popover);
    openPane();
    EXPECT_EQ(pane->content(), QStringLiteral("list"));
    EXPECT_TRUE(pane->inPopover());
}

TEST_F(LyricsPaneModelTest, StatesChooseTheirContentAndRetryFetchesAgain)
{
    provider.fails = true;
    build(track(QStringLiteral("Song"), QStringLiteral("playing"), 15, 200));
    // Sets the mode directly because openPane() would also advance 400 ms, past the loading state
    // checked here.
    panel.setMode(PanelState::Mode::lyrics);
    EXPECT_EQ(pane->content(), QStringLiteral("loading"));
    advance(400ms);
    EXPECT_EQ(pane->content(), QStringLiteral("failure"));

    provider.fails = false;
    provider.setTexts({QStringLiteral("A")});
    // Counted just before the retry, so the difference is the retry's own lookup. The 10 ms that
    // follow are far less than the 400 ms an opening is given, which shows that a retry does not
    // wait out the settling delay.
    const int asked = provider.asked;
    pane->retry();
    advance(10ms);
    EXPECT_EQ(provider.asked, asked + 1);
    EXPECT_EQ(pane->content(), QStringLiteral("preview"));
}

TEST_F(LyricsPaneModelTest, TapsSeekToTheLinesOwnStartOnlyForSyncedLyrics)
{
    provider.lines = {
        LyricLine{QStringLiteral("0"), -1.5, QStringLiteral("intro"), std::nullopt, std::nullopt},
        LyricLine{QStringLiteral("1"), 83.4, QStringLiteral("A"), std::nullopt, std::nullopt},
    };
    build(track(QStringLiteral("Song"), QStringLiteral("paused"), 5, 200));
    openPane();
    // Five steps make an offset of 0.5 s. Were it applied to the target, the seek below would not
    // land on exactly 83.4.
    for (int i = 0; i < 5; ++i) {
        engine->adjustOffset(0.1); // the offset does not move the target
    }

    pane->seekToLineAt(1);
    settle();
    EXPECT_DOUBLE_EQ(engine->currentTime(), 83.4);
    // The intro starts at -1.5 s and is held to 0, so it still seeks. Indexes 2 and -1 lie outside
    // the two lines and add no call, which leaves two seeks in the record.
    pane->seekToLineAt(0);
    pane->seekToLineAt(2);
    pane->seekToLineAt(-1);
    settle();
    EXPECT_EQ(seeks(), (QStringList{QStringLiteral("seek:83.4"), QStringLiteral("seek:0")}));

    provider.synced = false;
    PlayerState other = track(QStringLiteral("Plain"), QStringLiteral("paused"), 5, 200);
    showLocalFiles(other);
    engine->update(service->currentLyricsTrackContext());
    advance(400ms);
    ASSERT_EQ(pane->content(), QStringLiteral("preview"));
    pane->seekToLineAt(1);
    settle();
    EXPECT_EQ(seeks().size(), 2) << "unsynced lyrics do not seek";
}

TEST_F(LyricsPaneModelTest, TheBadgeStaysWhileKeysComeAndLeavesAfterTheLast)
{
    provider.setTexts({QStringLiteral("A")});
    build(track(QStringLiteral("Song"), QStringLiteral("playing"), 15, 200));
    openPane();

    pane->shiftOffset(-0.1);
    pane->shiftOffset(-0.1);
    pane->shiftOffset(-0.1);
    EXPECT_EQ(pane->offsetLabel().toStdString(), "Lyrics -0.3s \u00b7 earlier");
    // The reset comes 1.0 s after the shifts and starts the 1.6 s afresh. At 1.5 s after it the
    // badge still stands, though 2.5 s have passed since the first key; 0.1 s more removes it.
    advance(1000ms);
    pane->resetOffset();
    EXPECT_EQ(pane->offsetLabel(), QStringLiteral("In sync"));
    advance(1500ms);
    EXPECT_TRUE(pane->offsetBadgeVisible()) << "1.6 s after the last key, not the first";
    advance(100ms);
    EXPECT_FALSE(pane->offsetBadgeVisible());

    // Sixty steps from zero would come to 6.0 s; the label shows the offset held at 5.0.
    for (int i = 0; i < 60; ++i) {
        pane->shiftOffset(0.1); // a held key repeats up to the bound
    }
    EXPECT_EQ(pane->offsetLabel().toStdString(), "Lyrics +5.0s \u00b7 later");
}

TEST_F(LyricsPaneModelTest, TheDesktopButtonSlotShowsForEveryCaseButAbsent)
{
    build(track(QStringLiteral("Song"), QStringLiteral("playing"), 15, 200));
    using Kind = DesktopLyricsPolicy::PlayerButton::Kind;
    const struct {
        DesktopLyricsPolicy::PlayerButton button;
        bool shown;
    } cases[] = {
        {{Kind::absent}, false},
        {{Kind::off}, true},
        {{Kind::on}, true},
        {DesktopLyricsPolicy::PlayerButton::hiddenBecause(DesktopLyricsPolicy::HiddenReason::pausedLong), true},
    };
    // The pane is built once and asked again after each change, so a cached answer would fail
    // here. A button hidden for a reason still keeps its slot.
    for (const auto& c : cases) {
        desktopButton = c.button;
        EXPECT_EQ(pane->showsDesktopButton(), c.shown) << int(c.button.kind);
    }
}

} // namespace

namespace {

TEST_F(LyricsPaneModelTest, WhatOthersPublishIsAnnouncedToTheView)
{
    provider.setTexts({QStringLiteral("A")});
    build(track(QStringLiteral("Song"), QStringLiteral("playing"), 15, 200));
    // Declared before the context object, so the counters outlive the connections that write to
    // them. The checks below are lower bounds: a change announced more than once still passes.
    int lyricsSignals = 0;
    int trackSignals = 0;
    int controlSignals = 0;
    // Counted while the test runs; the tear-down's signals reach nothing.
    QObject counting;
    QObject::connect(pane.get(), &LyricsPaneModel::lyricsChanged, &counting, [&] { ++lyricsSignals; });
    QObject::connect(pane.get(), &LyricsPaneModel::trackChanged, &counting, [&] { ++trackSignals; });
    QObject::connect(pane.get(), &LyricsPaneModel::controlsChanged, &counting, [&] { ++controlSignals; });

    openPane(); // loading, then the lines
    EXPECT_GE(lyricsSignals, 2);
    showLocalFiles(track(QStringLiteral("Other"), QStringLiteral("playing"), 0, 100));
    player->refreshInputs();
    EXPECT_GE(trackSignals, 1);
    EXPECT_EQ(pane->songTitle(), QStringLiteral("Other"));
    // Nothing in the pane is touched here; pinning the panel has to reach the view through the
    // pane's own signal.
    panel.setPinned(true);
    EXPECT_GE(controlSignals, 1);
}

} // namespace
