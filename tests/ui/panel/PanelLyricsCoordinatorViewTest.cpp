/*
 * Tests how the panel's lyrics page and artwork overlay share one lyrics engine, and how they give
 * way to lyrics on the desktop. Both fixtures join real settings, panel state and engine to a
 * coordinator, and stand in for the player, the lyrics provider and the clock. A test calls
 * build(), changes an input or calls the coordinator, moves the clock with advance() and reads the
 * outcome from the panel, the engine or the coordinator. Nothing can be asked before build(),
 * which creates the engine and the coordinator.
 */
#include "ui/panel/PanelLyricsCoordinator.h"

#include "desktoplyrics/DesktopLyricsStatus.h"
#include "lyrics/LyricsEngine.h"
#include "tests/nowplaying/FakeCoordinatorFixture.h"
#include "tests/ui/panel/ScriptedLyrics.h"
#include "tests/ui/panel/TitledLyrics.h"
#include "ui/chrome/FloatingPanel.h"
#include "ui/chrome/PanelState.h"

#include <QKeyEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace larkspin;
using namespace larkspin::test;
using namespace std::chrono_literals;
using DesktopLyricsPolicy::HiddenReason;
using Button = DesktopLyricsPolicy::PlayerButton;

namespace {

// Counts the key presses that reach it.
class KeyCountingPanel final : public FloatingPanel {
public:
    // A number that stays the same after an Escape means the key was swallowed before it got to
    // this window.
    int escapes = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // The comparison adds 1 or 0, so other keys leave the number alone.
        escapes += event->key() == Qt::Key_Escape;
        FloatingPanel::keyPressEvent(event);
    }
};

class PanelLyricsTest : public CoordinatorFixture {
protected:
    void TearDown() override
    {
        // The coordinator refers to the engine, and both refer to things the base fixture set up,
        // so they go in this order and before the base's own teardown.
        coordinator.reset();
        engine.reset();
        CoordinatorFixture::TearDown();
    }

    // Layout and song are set before the coordinator exists, so it starts out from them instead of
    // hearing of them as changes.
    void build(PlayerLayout layout, const QString& title = QStringLiteral("Song"))
    {
        makeSettings(PlaybackSource::localFiles);
        settings->setPlayerLayout(layout);
        showLocalFiles(track(title, QStringLiteral("playing"), 10, 200));
        // Engine and coordinator run on the same manual clock, so one advance() moves the timers
        // of both.
        engine = std::make_unique<LyricsEngine>(provider, manual);
        // The functions read the fixture's fields when called, so a test can change loading after
        // build() and be heard. The ad function is left empty here; the seek fixture below
        // supplies one.
        coordinator = std::make_unique<PanelLyricsCoordinator>(
            PanelLyricsCoordinator::Services{*engine, *service, *settings, panel, manual},
            PanelLyricsCoordinator::Seams{
                .desktopStatus = &status,
                .trackChangeLoading = [this] { return loading; },
                .adPlaying = {},
                .hapticFeedback = [this] { ++haptics; },
                .playerWindow = [this]() -> const QWindow* { return &playerWindow; },
                .quickSearchWindow = [this]() -> const QWindow* { return &quickSearchWindow; },
            });
    }

    // The lyrics page and the overlay share this one claim, so it tells that the panel wants
    // lyrics but not which of the two does.
    bool panelConsumes() const { return engine->consumers().contains(LyricsConsumer::panel); }

    // Changes a copy of the whole value and writes it back, which leaves the other desktop lyrics
    // settings as they were.
    void setDesktopLyricsOn(bool on)
    {
        DesktopLyricsSettings value = settings->desktopLyrics();
        value.isOn = on;
        settings->setDesktopLyrics(value);
    }

    TitledLyrics provider;
    PanelState panel;
    DesktopLyricsStatus status;
    bool loading = false;
    int haptics = 0;
    KeyCountingPanel playerWindow;
    KeyCountingPanel quickSearchWindow;
    std::unique_ptr<LyricsEngine> engine;
    std::unique_ptr<PanelLyricsCoordinator> coordinator;
};

TEST_F(PanelLyricsTest, TheOverlayClaimsLyricsWhileOpenAndOnScreenAndCannotReopenAtOnce)
{
    build(PlayerLayout::artwork);
    // A second consumer that has nothing to do with the panel, there to show that hiding the panel
    // takes away no claim but its own.
    engine->addConsumer(LyricsConsumer::notch, service->currentLyricsTrackContext(), 0, false);

    coordinator->openArtworkLyrics();
    ASSERT_TRUE(coordinator->artworkLyricsMode());
    EXPECT_TRUE(panel.artworkLyricsOpen());
    EXPECT_TRUE(panelConsumes());
    EXPECT_TRUE(engine->isPlayingForSync());

    // Hiding the panel drops only the panel's claim; showing it claims again.
    panel.setPanelVisible(false);
    EXPECT_FALSE(panelConsumes());
    EXPECT_TRUE(engine->consumers().contains(LyricsConsumer::notch));
    // Being open and holding the claim are separate: the overlay stays open behind a hidden panel,
    // which is why showing the panel is enough to claim again.
    EXPECT_TRUE(coordinator->artworkLyricsMode());
    panel.setPanelVisible(true);
    EXPECT_TRUE(panelConsumes());

    coordinator->closeArtworkLyrics();
    EXPECT_FALSE(coordinator->artworkLyricsMode());
    EXPECT_FALSE(panel.artworkLyricsOpen());
    EXPECT_FALSE(panelConsumes());
    // The guard lasts 500 ms from the close and is over at its end: an attempt after 499 ms is
    // refused, one after 500 ms is taken.
    advance(499ms);
    coordinator->openArtworkLyrics();
    EXPECT_FALSE(coordinator->artworkLyricsMode()) << "within the guard";
    advance(1ms);
    coordinator->openArtworkLyrics();
    EXPECT_TRUE(coordinator->artworkLyricsMode()) << "at the guard";

    // Reopened while the panel is hidden (the desktop gave the lyrics back):
    // the claim waits for the panel to show.
    coordinator->closeArtworkLyrics();
    panel.setPanelVisible(false);
    // Well past the guard, so it is the hidden panel and not a refused opening that keeps the
    // claim away.
    advance(1s);
    coordinator->openArtworkLyrics();
    EXPECT_FALSE(panelConsumes());
    panel.setPanelVisible(true);
    EXPECT_TRUE(panelConsumes());
}

TEST_F(PanelLyricsTest, PanelStateAndLayoutChangesCloseTheOverlay)
{
    build(PlayerLayout::artwork);
    const std::vector<std::pair<const char*, std::function<void()>>> closers{
        {"lyrics page", [&] { panel.toggleLyrics(); }},
        {"playlists", [&] { panel.togglePlaylists(); }},
        {"search pane", [&] { panel.setSearchPaneOpen(true); }},
        {"compact layout", [&] { settings->setPlayerLayout(PlayerLayout::compact); }},
    };
    // The clock stands still from row to row and yet the overlay must open each time, so a close
    // brought about by the panel's state or layout leaves no reopen guard behind, unlike
    // closeArtworkLyrics().
    for (const auto& [what, close] : closers) {
        // Undoes what the row before may have left, be it a page, the search pane or the compact
        // layout, so that the overlay can open again.
        panel.showPlayer(false);
        panel.setSearchPaneOpen(false);
        settings->setPlayerLayout(PlayerLayout::artwork);
        coordinator->openArtworkLyrics();
        ASSERT_TRUE(coordinator->artworkLyricsMode()) << what;
        close();
        EXPECT_FALSE(coordinator->artworkLyricsMode()) << what;
        // The lyrics page keeps the claim it shares with the overlay.
        EXPECT_EQ(panelConsumes(), panel.mode() == PanelState::Mode::lyrics) << what;
    }
}

TEST_F(PanelLyricsTest, ASkipRetargetsAfterTheSettleAndGivesUpWhileTheSourceKeepsLoading)
{
    provider.withLyrics = {QStringLiteral("Song"), QStringLiteral("Next")};
    build(PlayerLayout::compact);
    coordinator->beginLyricsTrackTransition();
    EXPECT_EQ(engine->state().status, LyricsStatus::idle) << "only from the lyrics page";

    panel.toggleLyrics();
    // The page was opened on the panel state directly, so the test itself places the panel's
    // claim, at 10 s into the song.
    engine->addConsumer(LyricsConsumer::panel, service->currentLyricsTrackContext(), 10, false);
    advance(250ms);
    ASSERT_EQ(engine->state().status, LyricsStatus::success);
    // Empty from the start of a transition until the engine is pointed at a song, so it marks the
    // moment of the re-target.
    const auto songKey = [this] { return engine->state().currentSongKey; };

    // Loading until 4.7 s: the check at 4.8 s re-targets.
    loading = true;
    // The old song is dropped at once, before the player has named the next one, so its lyrics do
    // not stay up in between.
    coordinator->beginLyricsTrackTransition();
    EXPECT_EQ(engine->state().status, LyricsStatus::loading);
    EXPECT_FALSE(songKey());
    showLocalFiles(track(QStringLiteral("Next"), QStringLiteral("playing"), 0, 180));
    // 80 ms count as already spent since the skip, so this ends at 4.7 s: the look at 4.0 s has
    // found the source loading, the one at 4.8 s is still to come.
    advance(4700ms - 80ms);
    EXPECT_FALSE(songKey());
    loading = false;
    // Reaches 4.8 s, the sixth and last look, which now finds the source ready.
    advance(100ms);
    ASSERT_TRUE(songKey());
    // The re-target only names the song; the lyrics themselves take a little longer to arrive.
    advance(250ms);
    EXPECT_EQ(engine->state().status, LyricsStatus::success);

    // Not loading: at 0.8 s exactly.
    coordinator->beginLyricsTrackTransition();
    advance(799ms);
    EXPECT_FALSE(songKey());
    advance(1ms);
    EXPECT_TRUE(songKey());

    // Loading past the sixth check: no update at all.
    loading = true;
    coordinator->beginLyricsTrackTransition();
    // Stops exactly on the sixth look while the source is still loading. The 10 s that follow,
    // with loading over, show that there is no seventh.
    advance(4800ms);
    loading = false;
    advance(10s);
    EXPECT_FALSE(songKey());
    EXPECT_EQ(engine->state().status, LyricsStatus::loading);

    // Leaving the lyrics page stops it.
    engine->update(service->currentLyricsTrackContext());
    // The engine has just been given its song back, so an empty key at the end can only come from
    // this transition.
    coordinator->beginLyricsTrackTransition();
    panel.showPlayer(false);
    // Long past the 0.8 s look, which would have set the key had leaving the page not cancelled
    // it.
    advance(2s);
    EXPECT_FALSE(songKey());
}

TEST_F(PanelLyricsTest, TheOverlayGivesWayToTheDesktopAndComesBackWhenItIsReturned)
{
    provider.withLyrics = {QStringLiteral("Song")};
    build(PlayerLayout::artwork);
    advance(500ms); // the availability probe of the panel's appearance
    EXPECT_EQ(coordinator->lyricsEntryName(), QStringLiteral("lyrics"));
    settings->setHapticsEnabled(true);
    coordinator->openArtworkLyrics();

    // On, button on, no line yet: the overlay stays unless handed over from the panel.
    setDesktopLyricsOn(true);
    // The button reads on from the setting and the synced lyrics alone, as the desktop has not
    // reported anything yet.
    ASSERT_EQ(coordinator->desktopFacts().button, Button{Button::Kind::on});
    EXPECT_TRUE(coordinator->artworkLyricsMode());
    coordinator->handLyricsToDesktop();
    EXPECT_FALSE(coordinator->artworkLyricsMode());
    // Remembers which view gave way, so that the same one can be opened again later.
    EXPECT_EQ(coordinator->lyricsYieldedToDesktop(), FloatingLyricsPolicy::Pane::artworkOverlay);
    EXPECT_EQ(coordinator->lyricsEntryName(), QStringLiteral("onYourDesktop"));

    status.update(true, true, std::nullopt);
    // The hand-over bridges the time until the desktop shows its line; from then on the line
    // itself keeps the overlay away.
    EXPECT_FALSE(coordinator->lyricsHandedToDesktop()) << "the line showed";

    // Back: the setting goes off; the overlay reopens once the line is gone.
    coordinator->returnLyricsFromDesktop();
    // The setting changes at once but the overlay waits for the desktop to report its line gone,
    // so the lyrics are not shown in both places.
    EXPECT_FALSE(settings->desktopLyrics().isOn);
    EXPECT_EQ(haptics, 1);
    EXPECT_FALSE(coordinator->artworkLyricsMode());
    status.update(false, false, HiddenReason::switchedOff);
    EXPECT_TRUE(coordinator->artworkLyricsMode());
    EXPECT_TRUE(panelConsumes());
    // Used up by the reopening, so a later change of the desktop's status cannot open the overlay
    // a second time.
    EXPECT_EQ(coordinator->lyricsYieldedToDesktop(), FloatingLyricsPolicy::Pane::none);

    // Recorded in the artwork layout, gone in the compact one: nothing reopens.
    status.update(true, true, std::nullopt);
    // With a line already showing, switching the setting on is enough to close the overlay,
    // without the explicit hand-over needed above.
    setDesktopLyricsOn(true);
    ASSERT_EQ(coordinator->lyricsYieldedToDesktop(), FloatingLyricsPolicy::Pane::artworkOverlay);
    settings->setPlayerLayout(PlayerLayout::compact);
    status.update(false, false, HiddenReason::switchedOff);
    setDesktopLyricsOn(false);
    // The record names a view of the other layout. It is dropped, not turned into the compact
    // layout's lyrics page.
    EXPECT_EQ(panel.mode(), PanelState::Mode::player);
    EXPECT_FALSE(coordinator->artworkLyricsMode());
    EXPECT_EQ(coordinator->lyricsYieldedToDesktop(), FloatingLyricsPolicy::Pane::none);
}

// Under the status item the popover's lyrics page goes by the desktop button
// alone: it closes when the button shows on and comes back when the setting is off.
TEST_F(PanelLyricsTest, ThePopoverLyricsPageGivesWayToTheDesktopButtonAndComesBack)
{
    provider.withLyrics = {QStringLiteral("Song")};
    build(PlayerLayout::compact);
    advance(500ms);
    // The placement decides here: the stored layout stays compact, but the effective one becomes
    // the popover.
    settings->setPlayerPlacement(PlayerPlacement::menuBar);
    ASSERT_EQ(settings->effectivePlayerLayout(), PlayerLayout::popover);
    coordinator->toggleLyricsPage();
    ASSERT_EQ(panel.mode(), PanelState::Mode::lyrics);

    // No desktop line has been reported, and the page closes all the same; the artwork overlay
    // would have stayed open at this point.
    setDesktopLyricsOn(true);
    EXPECT_EQ(panel.mode(), PanelState::Mode::player);
    EXPECT_EQ(coordinator->lyricsYieldedToDesktop(), FloatingLyricsPolicy::Pane::popoverPane);

    // Hidden for a reason the button explains: still on, still recorded.
    status.update(false, false, HiddenReason::onBattery);
    ASSERT_EQ(coordinator->desktopFacts().button, Button::hiddenBecause(HiddenReason::onBattery));
    EXPECT_EQ(panel.mode(), PanelState::Mode::player);
    EXPECT_EQ(coordinator->lyricsYieldedToDesktop(), FloatingLyricsPolicy::Pane::popoverPane);

    // The page is back as soon as the setting is off, with no wait for a report that the line has
    // gone.
    setDesktopLyricsOn(false);
    EXPECT_EQ(panel.mode(), PanelState::Mode::lyrics);
    EXPECT_EQ(coordinator->lyricsYieldedToDesktop(), FloatingLyricsPolicy::Pane::none);
}

// The button's state follows the engine's synced lyrics, the setting and the
// controller's status, each announced as it changes and only when it reads
// differently; without the controller's status there is no button at all.
TEST_F(PanelLyricsTest, TheDesktopButtonFollowsTheEngineTheSettingAndTheStatus)
{
    provider.withLyrics = {QStringLiteral("Song")};
    // The provider has nothing under "Quiet", so the test starts with a song that has no synced
    // lyrics.
    build(PlayerLayout::compact, QStringLiteral("Quiet"));
    QSignalSpy changes(coordinator.get(), &PanelLyricsCoordinator::desktopButtonChanged);
    // Checks the name and the help text together, as a change in either is worth a signal.
    const auto reads = [&](const char* name, const char* help) {
        EXPECT_EQ(coordinator->desktopButtonName(), QLatin1String(name));
        EXPECT_EQ(coordinator->desktopButtonHelp(), QLatin1String(help));
    };
    advance(500ms);
    reads("absent", "");
    setDesktopLyricsOn(true);
    reads("absent", "");
    // The setting did change, but the button still reads absent, so nothing is announced.
    EXPECT_EQ(changes.size(), 0);

    showLocalFiles(track(QStringLiteral("Song"), QStringLiteral("playing"), 10, 200));
    advance(500ms);
    reads("on", "Hide lyrics from your desktop");
    // The new song brings the button straight to on, because the setting was switched on while
    // there was none; that makes one change, not two.
    EXPECT_EQ(changes.size(), 1);

    const struct {
        std::optional<HiddenReason> reason;
        const char* name;
        const char* help;
    } rows[] = {
        {HiddenReason::mirrored, "onHidden", "Hidden while a display is mirrored"},
        {HiddenReason::onBattery, "onHidden", "Paused on battery"},
        {HiddenReason::fullScreen, "on", "Hide lyrics from your desktop"},
        {HiddenReason::awaitingPosition, "on", "Hide lyrics from your desktop"},
        {std::nullopt, "on", "Hide lyrics from your desktop"},
    };
    for (const auto& r : rows) {
        // From 1, mirrored brings the count to 2. Battery brings it to 3, as the name stays
        // onHidden but the help differs, and full screen, back at plain on, to 4. The last two
        // rows add nothing.
        status.update(false, false, r.reason);
        reads(r.name, r.help);
    }
    // mirrored, onBattery, then back to plain on once: fullScreen and the rest read alike.
    EXPECT_EQ(changes.size(), 4);

    setDesktopLyricsOn(false);
    reads("off", "Show lyrics on your desktop");
    EXPECT_EQ(changes.size(), 5);

    // No controller: no button, no desktop line, whatever the setting.
    coordinator = std::make_unique<PanelLyricsCoordinator>(
        PanelLyricsCoordinator::Services{*engine, *service, *settings, panel, manual}, PanelLyricsCoordinator::Seams{});
    setDesktopLyricsOn(true);
    // Lyrics are there and the setting is on, which leaves the missing status as the one reason
    // for having no button.
    ASSERT_TRUE(engine->currentTrackHasSyncedLyrics());
    EXPECT_EQ(coordinator->desktopButtonName(), QStringLiteral("absent"));
    EXPECT_EQ(coordinator->desktopFacts(), (FloatingLyricsPolicy::Desktop{false, true, {}}));
}

// A click on the button flips the setting and plays the haptic; switching on
// hands the lyrics over at once, so the open page gives way before any
// desktop line shows; switching off hands nothing and reopens nothing.
TEST_F(PanelLyricsTest, TheDesktopButtonsClickSwitchesAndHandsOverOnlyWhenItSwitchesOn)
{
    // Without synced lyrics there would be no button to click.
    provider.withLyrics = {QStringLiteral("Song")};
    build(PlayerLayout::compact);
    advance(500ms);
    settings->setHapticsEnabled(true);
    coordinator->toggleLyricsPage();
    ASSERT_EQ(panel.mode(), PanelState::Mode::lyrics);

    coordinator->toggleDesktopLyrics();
    EXPECT_TRUE(settings->desktopLyrics().isOn);
    EXPECT_EQ(haptics, 1);
    // Still true because the desktop has not reported a line; until it does, this flag is what
    // keeps the lyrics with the desktop.
    EXPECT_TRUE(coordinator->lyricsHandedToDesktop());
    EXPECT_EQ(panel.mode(), PanelState::Mode::player);
    EXPECT_EQ(coordinator->lyricsYieldedToDesktop(), FloatingLyricsPolicy::Pane::compactPane);
    EXPECT_EQ(coordinator->lyricsEntryName(), QStringLiteral("onYourDesktop"));

    // Switched off from the lyrics page reopened meanwhile: the page stays,
    // nothing is handed, the old record goes.
    panel.toggleLyrics();
    // Opened by hand while the desktop still has the lyrics, so the record of the compact page is
    // out of date from here on.
    ASSERT_EQ(panel.mode(), PanelState::Mode::lyrics);
    // Switched off so that the second click also shows the haptic following its setting: the count
    // must stay at 1.
    settings->setHapticsEnabled(false);
    coordinator->toggleDesktopLyrics();
    EXPECT_FALSE(settings->desktopLyrics().isOn);
    EXPECT_EQ(haptics, 1) << "haptics are off";
    EXPECT_FALSE(coordinator->lyricsHandedToDesktop());
    EXPECT_EQ(panel.mode(), PanelState::Mode::lyrics);
    // Had the record stayed, a later return from the desktop could open a page that the user had
    // closed.
    EXPECT_EQ(coordinator->lyricsYieldedToDesktop(), FloatingLyricsPolicy::Pane::none);
    EXPECT_EQ(coordinator->lyricsEntryName(), QStringLiteral("lyrics"));
}

// The provider notes each title it is asked for, so the length of that list tells how many probes
// were made: one for a new song, none for a new position.
TEST_F(PanelLyricsTest, AvailabilityFollowsTheSongDetails)
{
    provider.withLyrics = {QStringLiteral("Song")};
    build(PlayerLayout::compact, QStringLiteral("Quiet"));
    advance(500ms);
    EXPECT_EQ(coordinator->lyricsEntryName(), QStringLiteral("absent"));
    showLocalFiles(track(QStringLiteral("Song"), QStringLiteral("playing"), 10, 200));
    advance(500ms);
    EXPECT_EQ(coordinator->lyricsEntryName(), QStringLiteral("lyrics"));
    EXPECT_EQ(provider.requested, (QStringList{QStringLiteral("Quiet"), QStringLiteral("Song")}));
    // A position tick changes no details and probes nothing.
    showLocalFiles(track(QStringLiteral("Song"), QStringLiteral("playing"), 30, 200));
    advance(1s);
    EXPECT_EQ(provider.requested.size(), 2);

    // Behind a hidden panel nothing is probed until it shows again.
    panel.setPanelVisible(false);
    // The song changes out of sight. The probe is put off, not lost: it runs once the panel shows,
    // for the song playing then.
    showLocalFiles(track(QStringLiteral("Later"), QStringLiteral("playing"), 0, 100));
    advance(1s);
    EXPECT_EQ(provider.requested.size(), 2);
    panel.setPanelVisible(true);
    advance(500ms);
    EXPECT_EQ(provider.requested.last(), QStringLiteral("Later"));
    // "Later" has no lyrics, so the answer kept from "Song" must have been replaced.
    EXPECT_EQ(coordinator->lyricsEntryName(), QStringLiteral("absent"));
}

TEST_F(PanelLyricsTest, EscapeClosesTheOverlayOnlyFromThePlayerPanel)
{
    build(PlayerLayout::artwork);
    // Quick search hangs off the player window just as the menu below does, so parentage alone
    // cannot tell them apart. The coordinator has to know this window by its own function, or
    // Escape there would close the overlay behind it.
    quickSearchWindow.setTransientParent(&playerWindow);
    FloatingPanel menu;
    menu.setTransientParent(&playerWindow);
    // Has no transient parent, so it stands for a window that does not belong to the player.
    FloatingPanel elsewhere;

    // sendEvent() delivers the key straight to the given window before it returns, so neither
    // focus nor a visible window is needed and the result can be checked on the next line.
    const auto escape = [](QWindow& to, Qt::KeyboardModifiers modifiers) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, modifiers);
        return QCoreApplication::sendEvent(&to, &press);
    };
    // Shift is the one modifier that still lets Escape close the overlay; Ctrl, Alt and Meta make
    // it a different key combination, which is passed on.
    const struct {
        const char* what;
        QWindow* to;
        Qt::KeyboardModifiers modifiers;
        bool closes;
    } rows[] = {
        {"quick search in front", &quickSearchWindow, Qt::NoModifier, false},
        {"with Ctrl", &playerWindow, Qt::ControlModifier, false},
        {"with Alt", &playerWindow, Qt::AltModifier, false},
        {"with Meta", &playerWindow, Qt::MetaModifier, false},
        {"another window", &elsewhere, Qt::NoModifier, false},
        {"the panel", &playerWindow, Qt::NoModifier, true},
        {"with Shift", &playerWindow, Qt::ShiftModifier, true},
        {"the panel's own child", &menu, Qt::NoModifier, true},
    };
    for (const auto& r : rows) {
        // Takes the clock past the 500 ms guard that the close in the row before has started.
        advance(1s);
        coordinator->openArtworkLyrics();
        ASSERT_TRUE(coordinator->artworkLyricsMode()) << r.what;
        const int reachedPanel = playerWindow.escapes;
        const int reachedSearch = quickSearchWindow.escapes;
        escape(*r.to, r.modifiers);
        EXPECT_EQ(!coordinator->artworkLyricsMode(), r.closes) << r.what;
        if (r.closes) {
            EXPECT_EQ(playerWindow.escapes, reachedPanel) << r.what << ": swallowed";
            // Closing by key starts the same guard as closeArtworkLyrics().
            EXPECT_GT(coordinator->lyricsReopenGuardUntil(), manual.now()) << r.what;
        } else {
            // The two counting windows are added up, so the key has to arrive exactly once. The
            // unrelated window does not count keys, so for that row the sum must not move.
            EXPECT_EQ(playerWindow.escapes + quickSearchWindow.escapes, reachedPanel + reachedSearch
                                                                           + (r.to == &elsewhere ? 0 : 1))
                << r.what << ": passed on";
            // The key left the overlay open in these rows, so it is closed here and the next row
            // opens it afresh.
            coordinator->closeArtworkLyrics();
        }
    }
    // Closed, the panel's Escape is its own again.
    const int reached = playerWindow.escapes;
    // Without an open overlay a plain Escape must no longer be swallowed, even inside the reopen
    // guard.
    escape(playerWindow, Qt::NoModifier);
    EXPECT_EQ(playerWindow.escapes, reached + 1);
}

// A click on a line of the overlay: the song seeks first, then the lyrics
// hear of it as the user's seek, which moves the active line even backwards,
// where a sample of the player's would be held as a possible glitch.
class ArtworkLyricSeekTest : public CoordinatorFixture {
protected:
    void TearDown() override
    {
        coordinator.reset();
        engine.reset();
        CoordinatorFixture::TearDown();
    }

    // Four lines at -0.5, 10, 20 and 30 s, with the song at 25 s; the first lies before the start
    // on purpose.
    void build(bool synced)
    {
        provider.set(QStringLiteral("Song"), {-0.5, 10, 20, 30}, {QStringLiteral("a"), QStringLiteral("b"),
                                                                   QStringLiteral("c"), QStringLiteral("d")},
                     synced);
        makeSettings(PlaybackSource::localFiles);
        settings->setPlayerLayout(PlayerLayout::artwork);
        showLocalFiles(track(QStringLiteral("Song"), QStringLiteral("playing"), 25, 200));
        engine = std::make_unique<LyricsEngine>(provider, manual);
        // Only the ad function is given; the others may stay empty.
        coordinator = std::make_unique<PanelLyricsCoordinator>(
            PanelLyricsCoordinator::Services{*engine, *service, *settings, panel, manual},
            PanelLyricsCoordinator::Seams{.adPlaying = [this] { return adPlaying; }});
        coordinator->openArtworkLyrics();
        advance(250ms);
        ASSERT_EQ(engine->state().lines.size(), 4);
        // Forgets whatever opening the overlay asked of the player, so the tests see their own
        // seeks alone.
        localFiles.calls.clear();
    }

    ScriptedLyrics provider;
    PanelState panel;
    bool adPlaying = false;
    std::unique_ptr<LyricsEngine> engine;
    std::unique_ptr<PanelLyricsCoordinator> coordinator;
};

TEST_F(ArtworkLyricSeekTest, ASyncedLineSeeksTheSongAndMovesTheActiveLine)
{
    build(true);
    // At 25 s the line from 20 s is active and the one at 30 s is still to come.
    ASSERT_EQ(engine->state().activeLineIndex, 2);
    const struct {
        int index;
        QString seek;
        qint64 active;
    } clicks[] = {
        {3, QStringLiteral("seek:30"), 3},
        {1, QStringLiteral("seek:10"), 1},
        {0, QStringLiteral("seek:0"), 0},   // its time lies before the song: the start
        {-1, QString(), 0},                 // no such line
        {4, QString(), 0},
    };
    for (const auto& c : clicks) {
        // Emptied for each click, so the comparison also catches a second seek sent for the same
        // one.
        localFiles.calls.clear();
        coordinator->seekToArtworkLyric(c.index);
        EXPECT_EQ(localFiles.calls, c.seek.isEmpty() ? QStringList() : QStringList{c.seek}) << c.index;
        EXPECT_EQ(engine->state().activeLineIndex, c.active) << c.index;
    }
}

TEST_F(ArtworkLyricSeekTest, UnsyncedLinesDoNotSeek)
{
    build(false);
    coordinator->seekToArtworkLyric(2);
    EXPECT_TRUE(localFiles.calls.isEmpty());
}

TEST_F(ArtworkLyricSeekTest, TheLyricsHearWhetherAnAdPlays)
{
    build(true);
    ASSERT_FALSE(engine->isAdPlaying());
    // Changed after build(), and the engine does not hear of it until the click, which passes the
    // ad's state along with the new position.
    adPlaying = true;
    coordinator->seekToArtworkLyric(1);
    // An ad does not hold the seek back; the engine is merely told about it.
    EXPECT_EQ(localFiles.calls, QStringList{QStringLiteral("seek:10")});
    EXPECT_TRUE(engine->isAdPlaying());
}

} // namespace
