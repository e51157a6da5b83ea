/*
 * Drives the hot key manager against an in-memory registrar and checks which chords it holds, what
 * it logs and which presses it passes on. Settings enter through apply(), but registration waits
 * for registerHandler(); from then on a changed setting, a recording or an activation makes the
 * manager give keys back or ask for them again. The registrar's held map and call list show the
 * desktop's side, while unavailable(), clashes() and the log lines show the manager's. Presses
 * come back from the registrar as signals and reach the handler on a later event loop turn.
 */
#include "shortcuts/GlobalHotKeyManager.h"
#include "shortcuts/HotKeyBinding.h"
#include "tests/shortcuts/ChordModifiers.h"
#include "tests/shortcuts/FakeHotKeyRegistrar.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

using namespace larkspin;
using namespace larkspin::test;

namespace {

// Runs the queued deliveries, so a press has to be followed by this before fired is checked.
void drainEvents()
{
    QCoreApplication::processEvents();
}

// The manager is declared last, so it is built after the registrar and lists it uses and destroyed
// before them.
class ManagerTest : public ::testing::Test {
protected:
    FakeHotKeyRegistrar registrar;
    QStringList lines;
    QList<HotKeyAction> fired;
    GlobalHotKeyManager manager{registrar, [this](const QString& line) { lines.append(line); }};

    // The settings go in first, so the one round of registration that the handler triggers already
    // uses them.
    void start(const ShortcutOverrides& overrides = {}, const QStringList& disabled = {})
    {
        manager.apply(overrides, disabled);
        manager.registerHandler([this](HotKeyAction action) { fired.append(action); });
    }

    static ShortcutOverrides recorded(HotKeyAction action, HotKeyChord chord)
    {
        return {{toString(action), chord}};
    }
};

} // namespace

TEST_F(ManagerTest, RegistersEveryDefaultUnderItsStableId)
{
    start();
    ASSERT_EQ(registrar.held.size(), 13);
    for (const HotKeyAction action : allHotKeyActions()) {
        const HotKeyChord chord = defaultHotKeyChord(action);
        // The id has to match as well as the chord, because presses and losses are reported by id
        // alone.
        EXPECT_EQ(registrar.held.value(stableId(action)), (FakeHotKeyRegistrar::Chord{chord.keyCode, chord.modifiers}))
            << qPrintable(toString(action));
    }
    EXPECT_TRUE(manager.allRegistered());
    EXPECT_TRUE(manager.unavailable().isEmpty());
    EXPECT_TRUE(manager.clashes().isEmpty());
}

TEST_F(ManagerTest, NothingIsRegisteredOrLoggedBeforeTheHandlerArrives)
{
    // Key code 200 cannot be registered, yet it is still answered for display below: chords are
    // judged at registration, not when applied.
    manager.apply(recorded(HotKeyAction::next, {200, ctrl}), {});
    EXPECT_TRUE(registrar.calls.isEmpty());
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_EQ(manager.revision(), 1);
    // Display still answers.
    EXPECT_EQ(manager.effectiveChord(HotKeyAction::next), (HotKeyChord{200, ctrl}));
}

TEST_F(ManagerTest, TheEarlierActionKeepsAContestedChordAndTheClashIsLoggedOnce)
{
    // shuffle recorded onto repeatSong's default Ctrl+Alt+R.
    start(recorded(HotKeyAction::shuffle, {15, ctrl | opt}));
    EXPECT_TRUE(manager.isRegistered(HotKeyAction::repeatSong));
    EXPECT_FALSE(manager.isRegistered(HotKeyAction::shuffle));
    EXPECT_EQ(manager.clashes().value(HotKeyAction::shuffle), HotKeyAction::repeatSong);
    // A clash inside the program is kept apart from unavailable, which is for chords that could
    // not be registered.
    EXPECT_FALSE(manager.unavailable().contains(HotKeyAction::shuffle));
    EXPECT_EQ(lines.filter("clash").size(), 1);
    EXPECT_TRUE(lines.contains("global hotkey clash: shuffle and repeatSong share Ctrl+Alt+Key 15")) << qPrintable(lines.join('\n'));

    // Activation tries again what is not registered. The same clash must be neither logged nor
    // counted a second time.
    manager.applicationBecameActive();
    EXPECT_EQ(lines.filter("clash").size(), 1);
    EXPECT_EQ(manager.clashes().size(), 1);
}

TEST_F(ManagerTest, AChordAnotherProgramHoldsIsUnavailableUntilItLetsGo)
{
    // The fake answers status 10 for exactly this key and modifier pair, and the manager passes
    // that number on to the log.
    registrar.refuse.insert({46, ctrl | opt}, 10); // togglePanel's Ctrl+Alt+M
    start();
    EXPECT_TRUE(manager.unavailable().contains(HotKeyAction::togglePanel));
    EXPECT_EQ(manager.unavailable().size(), 1);
    EXPECT_TRUE(lines.contains("global hotkey unavailable: togglePanel status=10"));
    EXPECT_FALSE(manager.allRegistered());

    // Still held elsewhere: retried on activation, not logged again.
    manager.applicationBecameActive();
    EXPECT_EQ(lines.filter("unavailable").size(), 1);

    // Letting go sends no signal, so the manager learns of it only when the next activation asks
    // again.
    registrar.refuse.clear();
    manager.applicationBecameActive();
    EXPECT_TRUE(manager.isRegistered(HotKeyAction::togglePanel));
    EXPECT_TRUE(manager.unavailable().isEmpty());
    EXPECT_TRUE(lines.contains("global hotkey recovered: togglePanel"));
}

TEST_F(ManagerTest, StoredChordsThatCannotBeRegisteredAreRefusedWithoutAskingTheDesktop)
{
    struct Case {
        const char* why;
        HotKeyChord chord;
        const char* line;
    };
    // The log shows key code and modifiers in decimal: control 4096 plus option 2048 gives 6144,
    // and the extra bit 0x400 adds 1024 to make 7168.
    const Case cases[] = {
        {"key code above 127", {200, ctrl | opt}, "global hotkey refused: next chord=200/6144 is not a usable chord"},
        {"caps-lock bit", {124, ctrl | opt | 0x400}, "global hotkey refused: next chord=124/7168 is not a usable chord"},
        {"shift alone on a letter", {0, shift}, "global hotkey refused: next chord=0/512 is not a usable chord"},
        {"reserved by the system", {12, cmd}, "global hotkey refused: next chord=12/256 is not a usable chord"},
        {"negative key code", {-1, ctrl}, "global hotkey refused: next chord=-1/4096 is not a usable chord"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // These locals hide the fixture's members, so every case starts with an empty registrar
        // and log.
        FakeHotKeyRegistrar registrar;
        QStringList lines;
        GlobalHotKeyManager manager(registrar, [&lines](const QString& line) { lines.append(line); });
        manager.apply(recorded(HotKeyAction::next, c.chord), {});
        manager.registerHandler([](HotKeyAction) {});
        EXPECT_EQ(manager.unavailable(), QSet<HotKeyAction>{HotKeyAction::next});
        // The chord must be turned down before the registrar is called; the other 12 actions are
        // registered as usual.
        EXPECT_FALSE(registrar.calls.contains(QStringLiteral("register %1").arg(stableId(HotKeyAction::next))));
        EXPECT_EQ(registrar.held.size(), 12);
        EXPECT_EQ(lines.filter("refused"), QStringList{c.line});
    }
}

TEST_F(ManagerTest, ApplyDropsOnlyWhatChangedAndIgnoresUnknownNames)
{
    start();
    // Forgets the 13 calls made by start(), so what follows shows only the effect of each apply().
    registrar.calls.clear();

    // An override equal to the held chord, unknown names and an unknown
    // switched-off id leave every registration alone.
    ShortcutOverrides same = recorded(HotKeyAction::next, defaultHotKeyChord(HotKeyAction::next));
    same.insert(QStringLiteral("volumeUp"), HotKeyChord{3, ctrl});
    manager.apply(same, {QStringLiteral("nonsense")});
    EXPECT_TRUE(registrar.calls.isEmpty()) << qPrintable(registrar.calls.join(", "));
    // The counts cover known names only: volumeUp is missing from the overrides and nonsense from
    // the disabled ones.
    EXPECT_TRUE(lines.last().endsWith("overrides=1 disabled=0 registered=13/13")) << qPrintable(lines.last());

    // A changed chord is given back and taken again; a switched-off action only given back.
    manager.apply(recorded(HotKeyAction::next, {124, ctrl | cmd}), {QStringLiteral("shuffle")});
    // Id 2 is next and id 6 is shuffle. Both old registrations are given back before the new chord
    // is asked for, and the 11 untouched actions cause no calls.
    EXPECT_EQ(registrar.calls, (QStringList{"unregister 2", "unregister 6", "register 2"}));
    EXPECT_EQ(registrar.held.value(2), (FakeHotKeyRegistrar::Chord{124, ctrl | cmd}));
    EXPECT_FALSE(manager.effectiveChord(HotKeyAction::shuffle).has_value());
    EXPECT_TRUE(manager.isSwitchedOff(HotKeyAction::shuffle));
    // Switched-off actions are left out of this answer, so 12 registered of 12 enabled is enough.
    EXPECT_TRUE(manager.allRegistered());
    EXPECT_EQ(manager.enabledActions().size(), 12);
}

TEST_F(ManagerTest, NothingIsHeldWhileRecordingAndOnlyTheSameActionsEndRegistersAgain)
{
    start();
    // Recording for one action gives back the keys of all 13, not just its own.
    manager.beginRecording(HotKeyAction::next);
    EXPECT_TRUE(registrar.held.isEmpty());

    // Settings that arrive during a recording are kept but not registered; the new chord shows up
    // once the recording ends.
    manager.apply(recorded(HotKeyAction::next, {124, ctrl | cmd}), {});
    EXPECT_TRUE(registrar.held.isEmpty());

    // An end for a different action is ignored, so it cannot bring the keys back while next is
    // still recording.
    manager.endRecording(HotKeyAction::previous);
    EXPECT_TRUE(registrar.held.isEmpty());

    manager.endRecording(HotKeyAction::next);
    EXPECT_EQ(registrar.held.size(), 13);
    EXPECT_EQ(registrar.held.value(2), (FakeHotKeyRegistrar::Chord{124, ctrl | cmd}));
}

TEST_F(ManagerTest, PressesReachTheHandlerOnlyWhileTheirKeyIsRegistered)
{
    start();
    // The fake emits the signal at once, so an empty list here proves that the manager itself puts
    // the delivery off.
    registrar.press(stableId(HotKeyAction::togglePanel));
    EXPECT_TRUE(fired.isEmpty()) << "delivered on the next turn, not inside the desktop's event";
    drainEvents();
    EXPECT_EQ(fired, QList<HotKeyAction>{HotKeyAction::togglePanel});

    fired.clear();
    // Queued, then the key is given back before the turn comes.
    registrar.press(stableId(HotKeyAction::next));
    // Recording for shuffle gives back next's key too, so the check must be made again at
    // delivery, not only when the press arrives.
    manager.beginRecording(HotKeyAction::shuffle);
    drainEvents();
    EXPECT_TRUE(fired.isEmpty());

    // The keys are registered again first, so the silence below is due to the unknown ids 0 and 99
    // and not to the recording.
    manager.endRecording(HotKeyAction::shuffle);
    registrar.press(0);
    registrar.press(99);
    drainEvents();
    EXPECT_TRUE(fired.isEmpty());
}

TEST_F(ManagerTest, ADesktopWithoutGlobalHotKeysLeavesEveryActionUnavailable)
{
    // Must be set before start(), which makes the registration attempts. Each is answered with
    // notSupported, logged as status -1.
    registrar.supported = false;
    start();
    EXPECT_FALSE(manager.isSupported());
    EXPECT_EQ(manager.unavailable().size(), 13);
    EXPECT_EQ(lines.filter("status=-1").size(), 13);
}

// Where the desktop binds the keys itself, it hears what each action does,
// its words for the keys it bound are shown, and an action it drops after
// answering is unavailable from then on (logged once), until asked again.
TEST_F(ManagerTest, TheDesktopsOwnBindingsAreDescribedShownAndTheirLossIsUnavailable)
{
    registrar.desktopBinds = true;
    // Only togglePanel gets a trigger; any other id answers an empty string.
    registrar.triggers.insert(stableId(HotKeyAction::togglePanel), QStringLiteral("Meta+M"));
    start();
    EXPECT_EQ(registrar.described.size(), 13);
    EXPECT_EQ(registrar.described.value(stableId(HotKeyAction::playPause)),
              (std::pair<QString, QString>{"playPause", "Play / Pause"}));
    EXPECT_TRUE(manager.desktopBindsTriggers());
    EXPECT_EQ(manager.boundTrigger(HotKeyAction::togglePanel), QStringLiteral("Meta+M"));
    EXPECT_EQ(manager.boundTrigger(HotKeyAction::next), QString());

    // Start has already moved the revision, so the test compares with this value and not with a
    // fixed number.
    const int revision = manager.revision();
    registrar.changeTrigger(stableId(HotKeyAction::togglePanel), QStringLiteral("Meta+P"));
    EXPECT_EQ(manager.revision(), revision + 1) << "rows redraw the desktop's new keys";
    EXPECT_EQ(manager.boundTrigger(HotKeyAction::togglePanel), QStringLiteral("Meta+P"));

    int unavailableChanges = 0;
    // Connected after start(), so the count covers only changes caused by the losses below.
    QObject::connect(&manager, &GlobalHotKeyManager::unavailableChanged, [&] { ++unavailableChanges; });
    registrar.lose(stableId(HotKeyAction::togglePanel), HotKeyRegistrar::refusedByDesktop);
    EXPECT_FALSE(manager.isRegistered(HotKeyAction::togglePanel));
    EXPECT_TRUE(manager.unavailable().contains(HotKeyAction::togglePanel));
    // The fake still stores Meta+P for this id, so the empty answer comes from the manager, which
    // hides triggers of keys it does not hold.
    EXPECT_EQ(manager.boundTrigger(HotKeyAction::togglePanel), QString()) << "no longer held";
    EXPECT_EQ(unavailableChanges, 1);
    EXPECT_EQ(lines.filter("global hotkey unavailable: togglePanel status=-4").size(), 1);
    // A loss of what is not held, or of an unknown id, changes nothing.
    registrar.lose(stableId(HotKeyAction::togglePanel), HotKeyRegistrar::refusedByDesktop);
    registrar.lose(99, HotKeyRegistrar::refusedByDesktop);
    EXPECT_EQ(unavailableChanges, 1);
    EXPECT_EQ(lines.filter("global hotkey unavailable").size(), 1);

    // The next activation asks again, and the desktop takes it this time.
    manager.applicationBecameActive();
    EXPECT_TRUE(manager.isRegistered(HotKeyAction::togglePanel));
    EXPECT_FALSE(manager.unavailable().contains(HotKeyAction::togglePanel));
    EXPECT_EQ(lines.filter("global hotkey recovered: togglePanel").size(), 1);
}
