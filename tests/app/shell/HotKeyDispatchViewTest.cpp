// The delegate's hot-key dispatcher: what it performs itself, what it only
// tells the views, and registration at launch.
#include "app/shell/AppDelegate.h"
#include "app/shell/PanelWindowController.h"
#include "app/shell/ShortcutWiring.h"
#include "core/AppNotifications.h"
#include "core/UserDefaults.h"
#include "library/PlaylistStore.h"
#include "settings/SettingsStore.h"
#include "shortcuts/GlobalHotKeyManager.h"
#include "tests/app/shell/DelegateWithFakes.h"
#include "tests/shortcuts/FakeHotKeyRegistrar.h"
#include "ui/panel/MiniPlayerModel.h"
#include "ui/setup/SetupWindowCoordinator.h"

#include <QQuickWindow>

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace larkspin;

namespace {

// Calls the dispatcher directly, so these tests need no registered chord, and listens on the
// delegate's notifications for what the views are told. Each test starts from a newly set-up
// delegate and an empty spy.
class HotKeyDispatch : public test::DelegateWithFakes {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, because the spy attaches to the notifications object
        // of a delegate that must already exist. Signals sent before the spy is made are not
        // counted.
        DelegateWithFakes::SetUp();
        spy = std::make_unique<QSignalSpy>(&delegate->notifications(), &AppNotifications::hotKeyPressed);
    }
    // The raw values posted to the views since the last call.
    QStringList posted()
    {
        QStringList names;
        for (const QList<QVariant>& args : std::as_const(*spy)) {
            names.append(args.at(0).toString());
        }
        // Emptying the spy makes each call report only what is new. A second call straight after
        // the first returns an empty list, so keep the result if it is needed twice.
        spy->clear();
        return names;
    }

    std::unique_ptr<QSignalSpy> spy;
};

} // namespace

TEST_F(HotKeyDispatch, ViewsHearTheTransportPanelAndSearchActionsOnly)
{
    SettingsStore& settings = delegate->settingsStore();
    // Taken before any action runs and compared once after the loop, so a change to any setting in
    // the snapshot fails the test, whichever action made it.
    const SettingsPayload before = settings.snapshot();
    // Walks the full action list, so an action added later is tested here too. It is expected to
    // reach the views unless it is named in one of the two exceptions below.
    for (const HotKeyAction action : allHotKeyActions()) {
        // Cleared for each action so that the first log line read below belongs to this action and
        // not to the one before.
        logLines.clear();
        const bool delegateActs = action == HotKeyAction::togglePanel || action == HotKeyAction::toggleNowPlayingDisplay
                                  || action == HotKeyAction::toggleLayout
                                  || action == HotKeyAction::toggleDesktopLyrics
                                  || action == HotKeyAction::openSettings;
        // These five are skipped before they are performed. Running a toggle here could change a
        // setting and break the snapshot comparison at the end.
        if (delegateActs) {
            continue; // their effects have their own tests
        }
        delegate->shortcuts().dispatcher().perform(action);
        // value(0) gives an empty string when nothing was logged, so a silent action fails the
        // comparison instead of reading past the end of the list.
        EXPECT_EQ(logLines.value(0), u"global hotkey fired: "_qs + toString(action));
        // recogniseSong is the one action here that is logged but not posted, so its expected list
        // is empty.
        const bool heard = action != HotKeyAction::recogniseSong;
        EXPECT_EQ(posted(), heard ? QStringList{toString(action)} : QStringList{}) << qPrintable(toString(action));
    }
    // None of them changed a setting.
    EXPECT_TRUE(settings.snapshot() == before);
}

TEST_F(HotKeyDispatch, ThePanelShortcutTellsTheViewsThenTogglesThePanel)
{
    delegate->shortcuts().dispatcher().perform(HotKeyAction::togglePanel);
    settle();
    // Exactly one entry is expected: the press is posted once, even though the delegate also opens
    // the panel itself.
    EXPECT_EQ(posted(), QStringList{u"togglePanel"_qs});
    EXPECT_TRUE(delegate->panel().isPanelShowing());
    delegate->shortcuts().dispatcher().perform(HotKeyAction::togglePanel);
    settle();
    EXPECT_FALSE(delegate->panel().isPanelShowing());
    // The flag is read only after the second press, so this shows that it is set once the panel
    // has been opened and closed by shortcut, not which press set it.
    EXPECT_TRUE(delegate->settingsStore().panelAutoHideLearned());
}

TEST_F(HotKeyDispatch, TheSettingsShortcutOpensTheSettingsWindow)
{
    delegate->shortcuts().dispatcher().perform(HotKeyAction::openSettings);
    settle();
    QQuickWindow* window = delegate->setupCoordinator().window();
    // An ASSERT rather than an EXPECT, because the next lines use the pointer.
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->objectName(), u"larkspin.settings"_qs);
    EXPECT_TRUE(posted().isEmpty());
}

TEST_F(HotKeyDispatch, DisplayLayoutAndDesktopLyricsShortcutsFlipTheirSettings)
{
    SettingsStore& settings = delegate->settingsStore();
    // The starting value is read rather than assumed. The first press must leave it and the second
    // must come back to it, which holds whatever the default is.
    const NowPlayingDisplay display = settings.nowPlayingDisplay();
    delegate->shortcuts().dispatcher().perform(HotKeyAction::toggleNowPlayingDisplay);
    EXPECT_NE(settings.nowPlayingDisplay(), display);
    delegate->shortcuts().dispatcher().perform(HotKeyAction::toggleNowPlayingDisplay);
    EXPECT_EQ(settings.nowPlayingDisplay(), display);

    const bool lyrics = settings.desktopLyrics().isOn;
    delegate->shortcuts().dispatcher().perform(HotKeyAction::toggleDesktopLyrics);
    EXPECT_EQ(settings.desktopLyrics().isOn, !lyrics);

    // The layout shortcut acts only while the player floats, so placement and layout are both
    // fixed first. The two presses then go compact, artwork, compact.
    settings.setPlayerPlacement(PlayerPlacement::floating);
    settings.setPlayerLayout(PlayerLayout::compact);
    delegate->shortcuts().dispatcher().perform(HotKeyAction::toggleLayout);
    EXPECT_EQ(settings.playerLayout(), PlayerLayout::artwork);
    delegate->shortcuts().dispatcher().perform(HotKeyAction::toggleLayout);
    EXPECT_EQ(settings.playerLayout(), PlayerLayout::compact);

    settings.setPlayerPlacement(PlayerPlacement::menuBar);
    // Cleared so that the line looked for below can only come from this press. The layout must
    // stay compact, as the second press above left it.
    logLines.clear();
    delegate->shortcuts().dispatcher().perform(HotKeyAction::toggleLayout);
    EXPECT_EQ(settings.playerLayout(), PlayerLayout::compact);
    EXPECT_TRUE(logLines.contains(
        u"layout shortcut ignored: attached to the menu bar, the player draws the popover"_qs));
    // The spy has not been read in this test before, so this covers all six presses: two for the
    // display, one for the lyrics and three for the layout.
    EXPECT_TRUE(posted().isEmpty());
}

TEST_F(HotKeyDispatch, ThePlayerRunsTheTransportShortcuts)
{
    delegate->settingsStore().setPlaybackSource(PlaybackSource::subsonic);
    settle();
    // Switching the source may itself reach the player, so the recorded calls are dropped after
    // settling. What remains comes from the shortcut.
    subsonic.calls.clear();
    delegate->shortcuts().dispatcher().perform(HotKeyAction::next);
    settle();
    EXPECT_TRUE(subsonic.calls.contains(u"next"_qs)) << qPrintable(subsonic.calls.join(", "));
    // Subsonic keeps no repeat mode of its own: the repeat shortcuts do nothing.
    subsonic.calls.clear();
    delegate->shortcuts().dispatcher().perform(HotKeyAction::repeatSong);
    settle();
    EXPECT_TRUE(subsonic.calls.isEmpty()) << qPrintable(subsonic.calls.join(", "));
}

TEST_F(HotKeyDispatch, TheShuffleShortcutTurnsTheYouTubeListInPlayAndNoOtherSourcesList)
{
    Track song;
    song.id = u"a"_qs;
    song.videoID = u"video000001"_qs;
    Playlist list;
    list.id = u"PL1"_qs;
    list.items = {song};
    delegate->panel().showPanel(); // the panel's content is built on its first opening
    PlaylistStore& lists = delegate->youtubePlaylists();
    delegate->settingsStore().setPlaybackSource(PlaybackSource::youtube);
    lists.activatePlaylist(list, song, 0);
    settle();
    // The model is used further down, so the test stops here if opening the panel did not produce
    // one.
    ASSERT_NE(delegate->playerModel(), nullptr);

    delegate->shortcuts().dispatcher().perform(HotKeyAction::shuffle);
    settle();
    // Checked in two places: the list store holds the new state, and the panel's model shows it.
    EXPECT_TRUE(lists.isShuffleEnabled());
    EXPECT_TRUE(delegate->playerModel()->shuffleOn());

    // The Music app plays no list here; YouTube's is not its to turn.
    delegate->settingsStore().setPlaybackSource(PlaybackSource::music);
    settle();
    delegate->shortcuts().dispatcher().perform(HotKeyAction::shuffle);
    settle();
    // Still on from the first press. Had the second press reached the YouTube list, it would have
    // turned shuffle off again.
    EXPECT_TRUE(lists.isShuffleEnabled());
}

namespace {

// Launches with a registrar the test can read.
class HotKeyLaunch : public test::DelegateWithFakes {
protected:
    // Passes a pointer to the fixture's own registrar, so the test bodies read the same object the
    // launch registered its chords with.
    void prepare(AppEnvironment& env) override { env.hotKeyRegistrar = &registrar; }

    test::FakeHotKeyRegistrar registrar;
};

// The same, with the user's defaults switching global hot keys off.
class HotKeysSwitchedOff : public HotKeyLaunch {
protected:
    void prepare(AppEnvironment& env) override
    {
        HotKeyLaunch::prepare(env);
        // Written during preparation because the launch reads it when deciding whether to
        // register. Setting it in the test body would be too late.
        UserDefaults().setBool(u"larkspin_global_hotkeys_enabled"_qs, false);
    }
    void TearDown() override
    {
        // The value is stored outside this fixture, so it is removed here. Left behind, it could
        // switch hot keys off for a later test.
        UserDefaults().remove(u"larkspin_global_hotkeys_enabled"_qs);
        HotKeyLaunch::TearDown();
    }
};

// The window manager holds two of the default chords.
class HotKeysPartlyHeld : public HotKeyLaunch {
protected:
    void prepare(AppEnvironment& env) override
    {
        HotKeyLaunch::prepare(env);
        constexpr int badAccess = 10;
        for (const HotKeyAction taken : {HotKeyAction::togglePanel, HotKeyAction::openSettings}) {
            // The chord is asked of the manager instead of being written out, so the refusals keep
            // matching if a default chord changes.
            const HotKeyChord chord = GlobalHotKeyManager::defaultChord(taken);
            registrar.refuse.insert({chord.keyCode, chord.modifiers}, badAccess);
        }
    }
};

} // namespace

TEST_F(HotKeysPartlyHeld, TheLaunchLogNamesTheHeldAndTheRefusedShortcuts)
{
    // Ten chords are offered on this desktop and two are refused, which leaves eight.
    EXPECT_EQ(registrar.held.size(), 8);
    // The flag is false although eight chords are held: one refusal is enough. The second line
    // says which ones were held and which refused.
    EXPECT_TRUE(logLines.contains(u"global hotkeys registered=false"_qs)) << qPrintable(logLines.join('\n'));
    EXPECT_TRUE(logLines.contains(
        u"global hotkeys held=8/10: playPause, next, previous, repeatSong, repeatPlaylist, shuffle, "
        "toggleLayout, quickSearch refused: togglePanel, openSettings"_qs))
        << qPrintable(logLines.join('\n'));
}

// Moving the song to the notch, desktop lyrics and song recognition have
// nothing behind them on this desktop: their chords are left to other programs.
TEST_F(HotKeyLaunch, RegistersTheStoredChordsOfWhatThisDesktopOffersAndFollowsEveryChange)
{
    EXPECT_EQ(registrar.held.size(), 10);
    EXPECT_TRUE(logLines.contains(u"global hotkeys registered=true"_qs));
    EXPECT_TRUE(logLines.filter(u"global hotkeys held=10/10: playPause, "_qs).value(0).endsWith(u" refused: none"_qs))
        << qPrintable(logLines.join('\n'));
    for (const HotKeyAction withheld :
         {HotKeyAction::toggleNowPlayingDisplay, HotKeyAction::toggleDesktopLyrics, HotKeyAction::recogniseSong}) {
        const HotKeyChord chord = GlobalHotKeyManager::defaultChord(withheld);
        EXPECT_FALSE(registrar.held.values().contains(test::FakeHotKeyRegistrar::Chord{chord.keyCode, chord.modifiers}))
            << toString(withheld).toStdString();
        // A withheld action has no effective chord at all, so it differs from a refused one, which
        // was tried and turned down.
        EXPECT_FALSE(delegate->shortcuts().manager().effectiveChord(withheld));
    }
    delegate->settingsStore().shortcuts().setShortcutEnabled(false, HotKeyAction::shuffle);
    // No settling comes between the change and this check, so the manager must release the chord
    // within the call: ten held become nine.
    EXPECT_EQ(registrar.held.size(), 9);
    EXPECT_FALSE(delegate->shortcuts().manager().effectiveChord(HotKeyAction::shuffle));
}

TEST_F(HotKeysSwitchedOff, NothingIsRegisteredOrLogged)
{
    // Stronger than finding nothing held: the registrar was not called at all, not even to
    // register and release again.
    EXPECT_TRUE(registrar.calls.isEmpty());
    EXPECT_TRUE(logLines.filter(u"global hotkey"_qs).isEmpty());
    // The switch for all hot keys leaves each chord readable, whereas disabling a single shortcut,
    // as in the test above, leaves that action without one.
    EXPECT_TRUE(delegate->shortcuts().manager().effectiveChord(HotKeyAction::shuffle)) << "chords still answer for display";
}
