// The global shortcuts on a real X server (Xvfb): keys typed with xdotool
// reach the delegate's dispatcher through the X11 grabs, and another X client
// holding a chord shows as unavailable until it lets go.
#include "app/shell/AppDelegate.h"
#include "settings/SettingsStore.h"
#include "app/shell/ShortcutWiring.h"
#include "shortcuts/GlobalHotKeyManager.h"
#include "shortcuts/HotKeyBinding.h"
#include "shortcuts/KeyNamePolicy.h"
#include "tests/app/shell/DelegateWithFakes.h"
#include "tests/support/RealTimeWait.h"
#include "ui/onboarding/OnboardingFlow.h"
#include "ui/setup/SetupView.h"
#include "ui/setup/SetupWindowCoordinator.h"

#include <QGuiApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>

using namespace larkspin;

namespace {

constexpr int ctrlOpt = HotKeyChord::controlModifier | HotKeyChord::optionModifier;
constexpr int ctrlOptShift = ctrlOpt | HotKeyChord::shiftModifier;

// Another program on the same display: a connection of its own that grabs
// keys on the root window.
class OtherXClient {
public:
    OtherXClient()
        : connection_(xcb_connect(nullptr, nullptr))
    {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    ~OtherXClient() { xcb_disconnect(connection_); }

    // Whether the server let this client grab X key code + modifier mask.
    bool grab(int xKeycode, std::uint16_t mask)
    {
        xcb_generic_error_t* error = xcb_request_check(
            connection_, xcb_grab_key_checked(connection_, 0, root_, mask, xcb_keycode_t(xKeycode),
                                              XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return error == nullptr;
    }
    void ungrabAll()
    {
        xcb_ungrab_key(connection_, XCB_GRAB_ANY, root_, XCB_MOD_MASK_ANY);
        xcb_aux_sync();
    }

private:
    void xcb_aux_sync() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
};

constexpr int xM = 58;                 // the M key: evdev 50 + 8
constexpr std::uint16_t xCtrlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
constexpr std::uint16_t xNumLock = XCB_MOD_MASK_2;

// Waits until the X server has handled every request of the application's
// own connection (grabs given back are only sent, not waited for).
void syncApplicationConnection()
{
    xcb_connection_t* ours = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    std::free(xcb_get_input_focus_reply(ours, xcb_get_input_focus(ours), nullptr));
}

bool xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(test::kPeerBudgetMs) && process.exitCode() == 0;
}

class GlobalShortcuts : public test::DelegateWithFakes {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), u"xcb"_qs);
        DelegateWithFakes::SetUp();
    }

    qsizetype fired(const QString& raw) const
    {
        return logLines.count(QStringLiteral("global hotkey fired: ") + raw);
    }
};

} // namespace

TEST_F(GlobalShortcuts, TheDefaultsAreGrabbedAndCtrlAltMTogglesThePanelAlsoWithNumLockOn)
{
    GlobalHotKeyManager& hotKeys = delegate->shortcuts().manager();
    EXPECT_TRUE(hotKeys.isSupported());
    EXPECT_TRUE(hotKeys.allRegistered());
    EXPECT_TRUE(logLines.contains(u"global hotkeys registered=true"_qs)) << qPrintable(logLines.join('\n'));
    // Held for real: another client cannot take Ctrl+Alt+M, with or without NumLock.
    OtherXClient other;
    EXPECT_FALSE(other.grab(xM, xCtrlAlt));
    EXPECT_FALSE(other.grab(xM, xCtrlAlt | xNumLock));
    // The key labels come from the server's keymap.
    EXPECT_EQ(KeyNamePolicy::sentence(*hotKeys.effectiveChord(HotKeyAction::togglePanel), hotKeys.keyLabels()), u"Ctrl+Alt+M"_qs);

    ASSERT_FALSE(delegate->panel().isPanelShowing());
    ASSERT_TRUE(xdotool({u"key"_qs, u"ctrl+alt+m"_qs}));
    ASSERT_TRUE(test::waitUntil([&] { return fired(u"togglePanel"_qs) == 1; }, test::kPeerBudgetMs));
    settle();
    EXPECT_TRUE(delegate->panel().isPanelShowing());

    ASSERT_TRUE(xdotool({u"key"_qs, u"Num_Lock"_qs}));
    ASSERT_TRUE(xdotool({u"key"_qs, u"ctrl+alt+m"_qs}));
    const bool firedWithNumLock = test::waitUntil([&] { return fired(u"togglePanel"_qs) == 2; }, test::kPeerBudgetMs);
    ASSERT_TRUE(xdotool({u"key"_qs, u"Num_Lock"_qs}));
    EXPECT_TRUE(firedWithNumLock);
    EXPECT_EQ(fired(u"playPause"_qs), 0);
}

TEST_F(GlobalShortcuts, AChordAnotherClientHoldsIsUnavailableUntilItLetsGo)
{
    GlobalHotKeyManager& hotKeys = delegate->shortcuts().manager();
    OtherXClient other;
    // Ctrl+Alt+Shift+K is free: the other client takes it, then the user records it.
    constexpr int macK = 0x28;
    constexpr int xK = 37 + 8;
    ASSERT_TRUE(other.grab(xK, xCtrlAlt | XCB_MOD_MASK_SHIFT));
    logLines.clear();
    ASSERT_EQ(delegate->settingsStore().shortcuts().setShortcut(HotKeyChord{macK, ctrlOptShift}, HotKeyAction::togglePanel),
              std::nullopt);
    EXPECT_EQ(hotKeys.unavailable(), QSet<HotKeyAction>{HotKeyAction::togglePanel});
    EXPECT_EQ(logLines.filter(u"global hotkey unavailable"_qs),
              QStringList{u"global hotkey unavailable: togglePanel status=10"_qs});
    // The chord was given back whole: the NumLock variant was not kept.
    EXPECT_TRUE(other.grab(xK, xCtrlAlt | XCB_MOD_MASK_SHIFT | xNumLock));

    hotKeys.applicationBecameActive();
    EXPECT_EQ(logLines.filter(u"global hotkey unavailable"_qs).size(), 1);

    other.ungrabAll();
    hotKeys.applicationBecameActive();
    EXPECT_TRUE(hotKeys.unavailable().isEmpty());
    EXPECT_TRUE(logLines.contains(u"global hotkey recovered: togglePanel"_qs));
    EXPECT_FALSE(other.grab(xK, xCtrlAlt | XCB_MOD_MASK_SHIFT));
}

TEST_F(GlobalShortcuts, NothingIsGrabbedWhileAChordIsRecorded)
{
    GlobalHotKeyManager& hotKeys = delegate->shortcuts().manager();
    hotKeys.beginRecording(HotKeyAction::next);
    syncApplicationConnection();
    {
        OtherXClient other;
        for (const HotKeyBinding& binding : builtInHotKeyBindings()) {
            const std::uint16_t mask = (binding.modifiers & HotKeyChord::shiftModifier)
                                           ? std::uint16_t(xCtrlAlt | XCB_MOD_MASK_SHIFT)
                                           : xCtrlAlt;
            const int xKeycode = [&] {
                switch (binding.keyCode) {
                case 49: return 57 + 8;   // Space
                case 124: return 106 + 8; // Right
                case 123: return 105 + 8; // Left
                default: return -1;
                }
            }();
            if (xKeycode > 0) {
                EXPECT_TRUE(other.grab(xKeycode, mask)) << qPrintable(toString(binding.action));
            }
        }
        EXPECT_TRUE(other.grab(xM, xCtrlAlt));
    }
    // Typed while recording, the panel's chord fires nothing.
    ASSERT_TRUE(xdotool({u"key"_qs, u"ctrl+alt+m"_qs}));
    hotKeys.endRecording(HotKeyAction::next);
    EXPECT_TRUE(hotKeys.allRegistered());
    settle();
    EXPECT_EQ(fired(u"togglePanel"_qs), 0);
}

TEST_F(GlobalShortcuts, OnTheFirstRunCardsLastPageARealKeyPressProvesTheShortcut)
{
    SetupWindowCoordinator& windows = delegate->setupCoordinator();
    windows.show(SetupStartSection::automatic);
    settle();
    ASSERT_TRUE(windows.windowIsGuidedFlow());
    auto* card = windows.view() ? windows.view()->findChild<OnboardingFlow*>() : nullptr;
    ASSERT_TRUE(card);
    card->pickSource(u"youtube"_qs);
    card->primary();
    // Past the play page the way it offers: "Later", or its primary button
    // when the browser choice stands there instead.
    if (card->offersLater()) {
        card->later();
    } else {
        card->primary();
    }
    ASSERT_EQ(card->pageName(), u"lives"_qs) << qPrintable(card->primaryTitle());
    ASSERT_EQ(card->chordLineName(), u"ready"_qs) << qPrintable(card->subtitle());
    EXPECT_TRUE(card->subtitle().contains(u"Ctrl+Alt+M"_qs)) << qPrintable(card->subtitle());

    ASSERT_TRUE(xdotool({u"key"_qs, u"ctrl+alt+m"_qs}));
    ASSERT_TRUE(test::waitUntil([&] { return card->chordLineName() == u"proved"_qs; }, test::kPeerBudgetMs))
        << qPrintable(logLines.join('\n'));
    EXPECT_EQ(card->chordPresses(), 1);
}
