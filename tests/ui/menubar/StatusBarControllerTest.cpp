/*
 * Runs a StatusBarController against a fake status item and checks the menu that reaches it.
 * Callbacks given to install and hooks given to the constructor decide which entries appear; the
 * fake records them, so titles, shortcuts and actions can be read back. The menu arrives through
 * the event loop, so a test has to call processEvents between install and any look at the entries.
 * The cases cover which entries are present, what each one runs, and changes made before the menu
 * exists.
 */
#include "ui/menubar/StatusBarController.h"

#include "core/async/ManualClock.h"
#include "tests/platform/FakeStatusItem.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace larkspin;

namespace {

// The menu offers what works: an entry whose window or service is missing
// would do nothing when chosen, so it is not there.
TEST(StatusBarMenu, ShowsOnlyEntriesThatDoSomething)
{
    // Does nothing, but as a callable it makes the callback it is assigned to count as set.
    const auto noop = [] {};
    struct Case {
        const char* name;
        StatusBarController::Callbacks callbacks;
        // About is switched on through a hook, not a callback, so it needs a flag of its own.
        bool about;
        QStringList titles;
    };
    StatusBarController::Callbacks everything;
    everything.onQuickSearch = noop;
    everything.onRecogniseSong = noop;
    everything.onOpenSettings = noop;
    everything.onCheckForUpdates = noop;
    StatusBarController::Callbacks settingsOnly;
    settingsOnly.onOpenSettings = noop;
    // The separator depends on the entries above it: Settings alone brings one, while About and
    // Quit by themselves have none.
    const Case cases[] = {
        {"nothing built", {}, false, {u"Quit Larkspin"_qs}},
        {"About only", {}, true, {u"About Larkspin"_qs, u"Quit Larkspin"_qs}},
        {"Settings only", settingsOnly, false, {u"Settings\u2026"_qs, u"-"_qs, u"Quit Larkspin"_qs}},
        {"everything",
         everything,
         true,
         {u"Quick Search"_qs, u"Recognise song"_qs, u"Settings\u2026"_qs, u"Check for Updates\u2026"_qs, u"-"_qs,
          u"About Larkspin"_qs, u"Quit Larkspin"_qs}},
    };
    for (const Case& c : cases) {
        ManualClock clock;
        test::FakeStatusItem item;
        StatusBarController::Hooks hooks;
        if (c.about) {
            hooks.openAbout = noop;
        }
        // Only Settings gets a shortcut from here. Quit is expected to have one below although
        // this hook returns nullopt for it.
        hooks.shortcutFor = [](const QString& action) -> std::optional<QString> {
            return action == u"openSettings"_qs ? std::optional(u"Ctrl+,"_qs) : std::nullopt;
        };
        StatusBarController controller(item, clock, u"Larkspin"_qs, hooks);
        controller.install(c.callbacks);
        QCoreApplication::processEvents();
        EXPECT_EQ(item.entryTitles(), c.titles) << c.name;
        // Titles and shortcuts land on the entry they name, wherever it sits.
        controller.setUpdateAvailable(true);
        // No event turn runs after setUpdateAvailable, so the menu already built must change
        // within that call.
        for (const auto& entry : item.entries) {
            // Both sides are booleans: a shortcut must be empty exactly when the entry is neither
            // Settings nor Quit, which holds separators to having none.
            EXPECT_EQ(entry.shortcut.isEmpty(), entry.title != u"Settings\u2026"_qs && entry.title != u"Quit Larkspin"_qs)
                << c.name << ": " << entry.title.toStdString();
        }
        // Of the four cases only "everything" sets onCheckForUpdates; in the others an available
        // update must not add an entry.
        EXPECT_EQ(item.entryTitles().contains(u"\u25CF Install Update\u2026"_qs), bool(c.callbacks.onCheckForUpdates))
            << c.name;
    }
}

TEST(StatusBarMenu, EveryEntryShownRunsItsAction)
{
    ManualClock clock;
    test::FakeStatusItem item;
    QStringList ran;
    StatusBarController::Hooks hooks;
    hooks.openAbout = [&] { ran.append(u"about"_qs); };
    hooks.quit = [&] { ran.append(u"quit"_qs); };
    StatusBarController controller(item, clock, u"Larkspin"_qs, hooks);
    StatusBarController::Callbacks callbacks;
    callbacks.onQuickSearch = [&] { ran.append(u"search"_qs); };
    callbacks.onCheckForUpdates = [&] { ran.append(u"updates"_qs); };
    controller.install(callbacks);
    QCoreApplication::processEvents();
    ASSERT_FALSE(item.entries.isEmpty());
    for (const auto& entry : item.entries) {
        if (!entry.separator) {
            // Stops the test before an empty action could be called.
            ASSERT_TRUE(bool(entry.action)) << entry.title.toStdString();
            entry.action();
        }
    }
    // The order is the menu's, top to bottom, with callbacks and hooks mixed in one list.
    EXPECT_EQ(ran, (QStringList{u"search"_qs, u"updates"_qs, u"about"_qs, u"quit"_qs}));
}

// The item shows with its title at once and its menu on the next turn,
// before a click or the host could open it; what changed in between is in
// the menu when it comes.
TEST(StatusBarMenu, FollowsTheItemOnTheNextTurnWithWhatChangedMeanwhile)
{
    ManualClock clock;
    test::FakeStatusItem item;
    StatusBarController::Hooks hooks;
    hooks.shortcutFor = [](const QString& action) -> std::optional<QString> {
        return action == u"openSettings"_qs ? std::optional(u"Ctrl+,"_qs) : std::nullopt;
    };
    StatusBarController controller(item, clock, u"Larkspin"_qs, hooks);
    StatusBarController::Callbacks callbacks;
    callbacks.onOpenSettings = [] {};
    callbacks.onCheckForUpdates = [] {};
    controller.install(callbacks);
    EXPECT_TRUE(item.isVisible());
    EXPECT_TRUE(item.entries.isEmpty()) << item.entryTitles().join(u' ').toStdString();
    // Both calls come while the item still has no entries.
    controller.setUpdateAvailable(true);
    controller.refreshShortcutEquivalents();

    QCoreApplication::processEvents();
    EXPECT_EQ(item.entryTitles(), (QStringList{u"Settings\u2026"_qs, u"\u25CF Install Update\u2026"_qs, u"-"_qs,
                                               u"Quit Larkspin"_qs}));
    // front() below needs a list that is not empty.
    ASSERT_FALSE(item.entries.isEmpty());
    EXPECT_EQ(item.entries.front().shortcut, u"Ctrl+,"_qs);
}

} // namespace
