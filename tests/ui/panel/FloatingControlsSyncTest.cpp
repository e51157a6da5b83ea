// The floating controls row kept in step with the player panel: where it
// hangs, what its model shows, what its actions do, and the pointer over the
// artwork layout bringing it and taking it away.
#include "ui/panel/FloatingControlsSync.h"

#include "core/UserDefaults.h"
#include "lyrics/LyricsEngine.h"
#include "ui/chrome/FloatingControlsWindowController.h"
#include "ui/panel/ArtworkLayoutModel.h"
#include "ui/panel/MiniPlayerModel.h"
#include "ui/panel/PanelSourceSwitching.h"
#include "tests/nowplaying/FakeCoordinatorFixture.h"
#include "tests/ui/chrome/FakeFloatingRowWindows.h"
#include "tests/ui/panel/AppSourceFacts.h"
#include "tests/ui/panel/NoLyrics.h"

#include <gtest/gtest.h>

using namespace larkspin;
using namespace larkspin::test;
using namespace std::chrono_literals;

namespace {

// Joins a real MiniPlayerModel and FloatingControlsSync to a row controller whose window and
// parent are fakes. Tests change settings, the panel or the local files source, move the manual
// clock with advance, then read the row's model or the fake window.
class FloatingControlsSyncTest : public CoordinatorFixture {
protected:
    void SetUp() override
    {
        // The song starts paused, which later tests build on: the row must first show it as not
        // playing, and playPause must come out as a resume.
        localFiles.snapshot = track(u"Song"_qs, u"paused"_qs, 10, 200);
        start(PlaybackSource::localFiles);
        settings->setPlayerPlacement(PlayerPlacement::floating);
        settings->setPlayerLayout(PlayerLayout::artwork);
        advance(100ms);
        // Layout and placement are already set and given 100 ms before the models are built, so
        // the row can hang under the panel as soon as the player window is handed over, with no
        // further wait.
        lyrics = std::make_unique<LyricsEngine>(noLyrics, manual);
        model = std::make_unique<MiniPlayerModel>(*service, *settings, panel, *lyrics, manual, defaults);
        MiniPlayerModel::Seams seams;
        seams.log = [this](const QString& message, const QString& category) {
            // Category and message are joined by a space, so a message that itself begins with the
            // category's word shows that word twice in the expected text.
            logged << category + u' ' + message;
        };
        seams.openSettings = [this] { ++settingsOpened; };
        wireAppSourceFacts(seams, spotify, *settings, [] { return false; });
        model->setSeams(std::move(seams));
        sync = std::make_unique<FloatingControlsSync>(*model, row);
        sync->setPlayerWindow(&parent);
    }

    void TearDown() override
    {
        // Taken down in the reverse order of building: the sync refers to the model, and the model
        // to the lyrics engine. All three go before the base fixture, whose service and settings
        // the model was given.
        sync.reset();
        model.reset();
        lyrics.reset();
        CoordinatorFixture::TearDown();
    }

    // The window pointer stays null until the controller has called makeWindow, hence the check
    // before it is followed.
    bool attached() const { return window && window->parent == &parent && window->visible; }
    FloatingControlsModel& rowModel() { return row.model(); }

    NoLyrics noLyrics;
    PanelState panel;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.ini"))};
    std::unique_ptr<LyricsEngine> lyrics;
    std::unique_ptr<MiniPlayerModel> model;
    FakeRowParent parent;
    // Not owned: makeWindow stores the address here and hands the window itself to the controller,
    // so the pointer is good only as long as the controller keeps that window.
    FakeRowWindow* window = nullptr;
    QPointF pointer{-100, -100};
    // The lambdas reach window and pointer through this, so both are declared before the
    // controller and outlive it. Running on the manual clock lets a test step through the fade to
    // the millisecond.
    FloatingControlsWindowController row{FloatingControlsWindowController::Services{
        .clock = manual,
        .makeWindow =
            [this](FloatingControlsWindowController&) {
                auto made = std::make_unique<FakeRowWindow>();
                window = made.get();
                return made;
            },
        .pointer = [this] { return pointer; },
        .log = {},
    }};
    std::unique_ptr<FloatingControlsSync> sync;
    QStringList logged;
    int settingsOpened = 0;
};

TEST_F(FloatingControlsSyncTest, TheRowHangsUnderThePanelOnlyForTheArtworkLayoutsPlayerWithTheSearchPaneClosed)
{
    ASSERT_TRUE(attached()) << "the artwork layout's player";
    struct Case {
        const char* what;
        PlayerLayout layout;
        PlayerPlacement placement;
        PanelState::Mode mode;
        bool searchPaneOpen;
        bool attached;
    };
    // Each row that expects no attachment differs from the first in a single value, so each
    // condition is shown to be enough by itself. The rows run in order on one fixture, and the
    // last returns to the start to prove that the row can come back.
    const Case cases[] = {
        {"artwork, player", PlayerLayout::artwork, PlayerPlacement::floating, PanelState::Mode::player, false, true},
        {"artwork, search pane open", PlayerLayout::artwork, PlayerPlacement::floating, PanelState::Mode::player, true,
         false},
        {"artwork, lyrics", PlayerLayout::artwork, PlayerPlacement::floating, PanelState::Mode::lyrics, false, false},
        {"artwork, library", PlayerLayout::artwork, PlayerPlacement::floating, PanelState::Mode::playlist, false,
         false},
        {"compact", PlayerLayout::compact, PlayerPlacement::floating, PanelState::Mode::player, false, false},
        {"artwork stored, under the tray icon (the popover)", PlayerLayout::artwork, PlayerPlacement::menuBar,
         PanelState::Mode::player, false, false},
        {"back to the artwork player", PlayerLayout::artwork, PlayerPlacement::floating, PanelState::Mode::player,
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings->setPlayerLayout(c.layout);
        settings->setPlayerPlacement(c.placement);
        panel.setMode(c.mode);
        panel.setSearchPaneOpen(c.searchPaneOpen);
        advance(100ms);
        EXPECT_EQ(attached(), c.attached);
        // Only the detached case says something about visibility. An attached row may still be
        // hidden, since its showing also depends on time and on the pointer.
        if (!c.attached) {
            EXPECT_FALSE(rowModel().visible());
        }
    }
}

TEST_F(FloatingControlsSyncTest, TheRowShowsTheSettledPlayStateTheTransportsLockAndTheSourceButtonsValues)
{
    EXPECT_FALSE(rowModel().isPlaying());
    EXPECT_FALSE(rowModel().transportDisabled());
    EXPECT_EQ(rowModel().current(), PlaybackSource::localFiles);
    // Icon and options are compared with what the player's own source picker gives, so the two
    // cannot drift apart unnoticed.
    EXPECT_EQ(rowModel().currentIcon(), model->sources().playbackSourceIcon());
    EXPECT_EQ(rowModel().sourceOptions(), model->sources().pickerSourceOptions());
    EXPECT_FALSE(rowModel().showsNudgeDot());
    EXPECT_FALSE(rowModel().christmasTree());
    EXPECT_FALSE(rowModel().seasonalRunning()) << "no plan out of season";

    localFiles.snapshot = track(u"Song"_qs, u"playing"_qs, 11, 200);
    pushLocalFiles();
    advance(100ms);
    EXPECT_TRUE(rowModel().isPlaying());

    settings->setPlaybackSource(PlaybackSource::youtube);
    advance(100ms);
    EXPECT_EQ(rowModel().current(), PlaybackSource::youtube);
    EXPECT_EQ(rowModel().currentIcon(), u"play.rectangle"_qs);
}

TEST_F(FloatingControlsSyncTest, TheRowsActionsAreThePlayersAndAnUnavailableChoiceIsRefused)
{
    rowModel().playPause();
    EXPECT_TRUE(localFiles.calls.contains(u"resume"_qs));
    rowModel().next();
    EXPECT_TRUE(localFiles.calls.contains(u"next"_qs));

    // Spotify is listed (its app is on the system) but cannot be used.
    settings->setSpotifyEnabled(false);
    advance(100ms);
    // A refused choice has three effects: the source stays, one line is logged and the settings
    // open once. The whole log is compared, so an extra line from the transport actions above
    // would fail as well.
    rowModel().selectSource(u"spotify"_qs);
    EXPECT_EQ(settings->playbackSource(), PlaybackSource::localFiles);
    EXPECT_EQ(logged, QStringList{u"source source select blocked source=spotify reason=not-available"_qs});
    EXPECT_EQ(settingsOpened, 1);

    rowModel().selectSource(u"youtube"_qs);
    EXPECT_EQ(settings->playbackSource(), PlaybackSource::youtube);
    rowModel().tapSource();
    // Only leaving YouTube is checked, not which source comes next.
    EXPECT_NE(settings->playbackSource(), PlaybackSource::youtube) << "a tap always changes the source";
}

TEST_F(FloatingControlsSyncTest, ThePointerOverThePanelBringsTheRowAndItsLeavingFadesItASecondLater)
{
    ArtworkLayoutModel& artwork = model->artworkLayout();
    // Attaching shows the row for a while by itself. Waiting that out gives a hidden row to start
    // from, so the pointer must be what brings it back.
    advance(4s);
    ASSERT_FALSE(rowModel().visible()) << "the first attach's show is over";
    ASSERT_FALSE(artwork.controlsVisible());

    artwork.setPointerInsidePanel(true);
    EXPECT_TRUE(rowModel().visible());
    EXPECT_TRUE(artwork.floatingControlsVisible());
    artwork.setPointerInsidePanel(false);
    // The two flags part here: floatingControlsVisible drops with the pointer at once, while
    // controlsVisible holds until the row has faded.
    EXPECT_FALSE(artwork.floatingControlsVisible());
    EXPECT_TRUE(artwork.controlsVisible()) << "the controls stay while the row is up";
    // Checking at 999 ms and again 1 ms later pins the delay to exactly one second.
    advance(999ms);
    EXPECT_TRUE(rowModel().visible());
    advance(1ms);
    EXPECT_FALSE(rowModel().visible());
    EXPECT_FALSE(artwork.controlsVisible());

    // Outside the artwork layout the pointer leaves the row alone.
    settings->setPlayerLayout(PlayerLayout::compact);
    advance(100ms);
    // The pointer was last reported outside, so this is a real change and not a repeat that could
    // be ignored.
    artwork.setPointerInsidePanel(true);
    EXPECT_FALSE(rowModel().visible());
    EXPECT_FALSE(artwork.floatingControlsVisible());
}

} // namespace
