// Recording a chord through the application's key events, over the real
// settings store and hot-key manager with an in-memory registrar.
#include "shortcuts/HotKeyBinding.h"
#include "tests/shortcuts/ChordModifiers.h"
#include "tests/ui/shortcuts/RecordingFixture.h"

#include <QMouseEvent>

#include <gtest/gtest.h>

using namespace larkspin;
using namespace larkspin::test;

namespace {

class Recording : public test::RecordingFixture {};

} // namespace

TEST_F(Recording, RefusedChordsLeaveANoteAndKeepRecording)
{
    struct Case {
        const char* why;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char* note;
    };
    // The fourth chord is refused because Play / Pause holds Ctrl+Alt+Space in untouched settings.
    const Case cases[] = {
        {"shift alone", Qt::Key_A, Qt::ShiftModifier, "Needs Ctrl, Alt or Super"},
        {"no modifier", Qt::Key_M, {}, "Needs Ctrl, Alt or Super"},
        {"the system's own chord", Qt::Key_Space, Qt::MetaModifier, "Reserved by the system"},
        {"another action's chord", Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier, "Already used by Play / Pause"},
        {"a key no chord can hold", Qt::Key_VolumeUp, Qt::ControlModifier, "This key cannot be used"},
    };
    record(HotKeyAction::next);
    // Starting a recording gives up the registered hot keys, so a chord already in use can be
    // typed without firing.
    EXPECT_TRUE(registrar.held.isEmpty());
    int presses = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        press(c.key, c.mods);
        EXPECT_EQ(note(HotKeyAction::next), QString::fromUtf8(c.note));
        // Refused presses count too, so the number runs from 1 to 5 over the cases.
        EXPECT_EQ(controller->pressCount(), ++presses);
        EXPECT_EQ(controller->recordingAction(), HotKeyAction::next);
    }
    EXPECT_TRUE(settings().shortcutOverrides().isEmpty());
    EXPECT_EQ(window.presses, 0) << "taken keys are swallowed";
    EXPECT_TRUE(registrar.held.isEmpty());
}

TEST_F(Recording, AnAcceptedChordIsStoredAndRegisteredOnlyOnceItsKeyIsReleased)
{
    record(HotKeyAction::next);
    press(Qt::Key_F6);
    // Stored on the press, before any release. F6 becomes key 97 with no modifiers: a function key
    // is accepted alone, where plain M is refused.
    EXPECT_EQ(settings().shortcutOverrides().value(u"next"_qs), (HotKeyChord{97, 0}));
    EXPECT_FALSE(controller->recordingAction());
    EXPECT_FALSE(controller->pulse());
    EXPECT_TRUE(registrar.held.isEmpty()) << "the typed key would fire the new hot key";
    EXPECT_FALSE(controller->confirmed());

    release(Qt::Key_F6);
    // All 13 actions are registered again, `next` now with its new chord.
    EXPECT_EQ(registrar.held.size(), 13);
    EXPECT_EQ(registrar.held.value(stableId(HotKeyAction::next)), (test::FakeHotKeyRegistrar::Chord{97, 0}));
    EXPECT_EQ(controller->confirmed(), HotKeyAction::next);
}

TEST_F(Recording, AKeyReleasedElsewhereRegistersAfterTheFallbackButARefusedOneIsNotConfirmed)
{
    // The same chord as the press below in the registrar's terms: F is key 3, Ctrl is ctrl, Alt is
    // opt and Meta is commandModifier.
    registrar.refuse.insert({3, ctrl | opt | HotKeyChord::commandModifier}, 10);
    record(HotKeyAction::quickSearch);
    press(Qt::Key_F, Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // No release is ever sent. One millisecond short of the fallback nothing may be registered;
    // the next one reaches it exactly.
    clock.advance(ShortcutRecorder::releaseFallback - std::chrono::milliseconds(1));
    EXPECT_TRUE(registrar.held.isEmpty());
    clock.advance(std::chrono::milliseconds(1));
    // The 13 actions less quickSearch, whose chord the registrar refused.
    EXPECT_EQ(registrar.held.size(), 12);
    EXPECT_TRUE(manager.unavailable().contains(HotKeyAction::quickSearch));
    EXPECT_FALSE(controller->confirmed());
}

TEST_F(Recording, HeldModifiersShowWithoutEndingTheRecording)
{
    record(HotKeyAction::shuffle);
    // The press of a modifier arrives without that modifier in its own flags, so the held list has
    // to count the key itself.
    press(Qt::Key_Control, {});
    EXPECT_EQ(controller->held(), QStringList{u"Ctrl"_qs});
    press(Qt::Key_Alt, Qt::ControlModifier);
    EXPECT_EQ(controller->held(), (QStringList{u"Ctrl"_qs, u"Alt"_qs}));
    // On release the flags still include the key being let go, so Alt must be taken out of Ctrl
    // and Alt to leave Ctrl.
    release(Qt::Key_Alt, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(controller->held(), QStringList{u"Ctrl"_qs});
    release(Qt::Key_Control, Qt::ControlModifier);
    EXPECT_TRUE(controller->held().isEmpty());
    // Modifiers alone are not counted as presses.
    EXPECT_EQ(controller->pressCount(), 0);
    EXPECT_EQ(controller->recordingAction(), HotKeyAction::shuffle);
}

TEST_F(Recording, DeleteSwitchesOffEscapeCancelsAndWithAModifierBothAreChords)
{
    record(HotKeyAction::shuffle);
    // Backspace stores no chord, so there is no typed key to wait for: the other 12 hot keys
    // return without a release.
    press(Qt::Key_Backspace);
    EXPECT_FALSE(controller->recordingAction());
    EXPECT_TRUE(settings().disabledShortcuts().contains(u"shuffle"_qs));
    EXPECT_EQ(registrar.held.size(), 12) << "registered again at once";

    record(HotKeyAction::next);
    press(Qt::Key_Escape);
    EXPECT_FALSE(controller->recordingAction());
    EXPECT_TRUE(settings().shortcutOverrides().isEmpty());
    // Still 12 and not 13, because shuffle stays switched off from the first part.
    EXPECT_EQ(registrar.held.size(), 12);

    record(HotKeyAction::next);
    press(Qt::Key_Backspace, Qt::ControlModifier);
    // With Ctrl held, Backspace is an ordinary key: it is stored as key 51 and `next` stays
    // enabled.
    EXPECT_EQ(settings().shortcutOverrides().value(u"next"_qs), (HotKeyChord{51, ctrl}));
    EXPECT_FALSE(settings().disabledShortcuts().contains(u"next"_qs));
}

TEST_F(Recording, AnAutoRepeatingKeyIsOnePress)
{
    record(HotKeyAction::next);
    // Shift+A is refused, so the recording goes on and the repeats still reach it. An accepted
    // chord would have ended it at the first press.
    press(Qt::Key_A, Qt::ShiftModifier);
    press(Qt::Key_A, Qt::ShiftModifier, true);
    press(Qt::Key_A, Qt::ShiftModifier, true);
    EXPECT_EQ(controller->pressCount(), 1);
}

TEST_F(Recording, AClickFocusLossOrAnotherRecordingEndsItWithNothingStored)
{
    record(HotKeyAction::next);
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&window, &click);
    EXPECT_FALSE(controller->recordingAction());
    // No key was typed, so the hot keys come back at once.
    EXPECT_EQ(registrar.held.size(), 13);

    record(HotKeyAction::next);
    // Starting a second recording replaces the first; Escape then ends it, so the focus check
    // starts with none running.
    record(HotKeyAction::previous);
    EXPECT_EQ(controller->recordingAction(), HotKeyAction::previous);
    press(Qt::Key_Escape);

    record(HotKeyAction::next);
    QWindow other;
    other.resize(50, 50);
    other.show();
    other.requestActivate();
    // The recording ends when the focus really moves, which may be some time after the request.
    ASSERT_TRUE(test::waitUntil([&] { return QGuiApplication::focusWindow() == &other; }));
    EXPECT_FALSE(controller->recordingAction());
    EXPECT_TRUE(settings().shortcutOverrides().isEmpty());
    EXPECT_EQ(registrar.held.size(), 13);
}

TEST_F(Recording, KeysOfOtherWindowsPassThrough)
{
    record(HotKeyAction::next);
    test::CountingWindow plain;
    // F6 would be accepted and end the recording if it were taken, so the unchanged state shows
    // that it was not. The window needs no focus, as the event is sent straight to it.
    key(QEvent::KeyPress, Qt::Key_F6, {}, false, &plain);
    EXPECT_EQ(plain.presses, 1);
    EXPECT_EQ(controller->pressCount(), 0);
    EXPECT_EQ(controller->recordingAction(), HotKeyAction::next);
}

TEST_F(Recording, EndingTheControllerMidRecordingGivesTheHotKeysBack)
{
    record(HotKeyAction::next);
    // Destroying the controller has to undo the release of the hot keys made at the start.
    // TearDown's own reset then finds a null pointer.
    controller.reset();
    EXPECT_EQ(registrar.held.size(), 13);
}

TEST_F(Recording, RestoringDefaultsSwapsShownActionsBackAndReportsBlockedOnes)
{
    // openSettings and togglePanel hold each other's defaults.
    settings().shortcuts().setShortcutEnabled(false, HotKeyAction::togglePanel);
    // An empty result means that the chord was taken. It is free only because togglePanel was
    // switched off above; openSettings then leaves its own default free for togglePanel.
    ASSERT_FALSE(settings().shortcuts().setShortcut(defaultHotKeyChord(HotKeyAction::togglePanel), HotKeyAction::openSettings));
    ASSERT_FALSE(settings().shortcuts().setShortcut(defaultHotKeyChord(HotKeyAction::openSettings), HotKeyAction::togglePanel));
    controller->setNote(HotKeyAction::openSettings, u"stale"_qs);
    // Each action's default is held by the other, so the two have to be restored together. The
    // returned list names the blocked actions and is empty here; the stale note goes as well.
    EXPECT_TRUE(controller->restoreDefaults({HotKeyAction::openSettings, HotKeyAction::togglePanel}, settings()).isEmpty());
    EXPECT_TRUE(settings().shortcutOverrides().isEmpty());
    EXPECT_TRUE(settings().disabledShortcuts().isEmpty());
    EXPECT_TRUE(controller->notes().isEmpty());
    EXPECT_EQ(registrar.held.size(), 13);

    // A hidden, enabled action holds the shown action's default.
    ASSERT_FALSE(settings().shortcuts().setShortcut(HotKeyChord{1, ctrl | HotKeyChord::commandModifier}, HotKeyAction::shuffle));
    // Shuffle has just moved to another chord, so its default is free for `next` to take.
    ASSERT_FALSE(settings().shortcuts().setShortcut(defaultHotKeyChord(HotKeyAction::shuffle), HotKeyAction::next));
    // Only shuffle is asked for, so `next` keeps the chord it holds and shuffle is reported as
    // blocked.
    EXPECT_EQ(controller->restoreDefaults({HotKeyAction::shuffle}, settings()),
              QList<HotKeyAction>{HotKeyAction::shuffle});
    EXPECT_EQ(note(HotKeyAction::shuffle), u"Already used by Next song"_qs);
    // A blocked action keeps the chord it had and is not left without one.
    EXPECT_EQ(settings().shortcuts().effectiveShortcut(HotKeyAction::shuffle), (HotKeyChord{1, ctrl | HotKeyChord::commandModifier}));

    // The settings file lands with the final state only.
    this->settle();
    EXPECT_EQ(fileSettings().shortcutOverrides, settings().shortcutOverrides());
}
