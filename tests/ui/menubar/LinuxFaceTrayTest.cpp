// What the tray says on this desktop: its menu as the composition root
// installs it, read against another desktop's words and places.
#include "core/async/ManualClock.h"
#include "tests/platform/FakeStatusItem.h"
#include "tests/support/MacWords.h"
#include "ui/menubar/StatusBarController.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

// Gathers the title, the tool tip and each menu entry's title and shortcut from the fake status
// item, then has them searched in one go, so a failure lists the offenders together.
TEST(LinuxFaceTray, NoMenuEntryNamesAnotherDesktop)
{
    ManualClock clock;
    test::FakeStatusItem item;
    StatusBarController::Hooks hooks;
    hooks.quit = [] {};
    StatusBarController controller(item, clock, QStringLiteral("Larkspin"), hooks);
    const auto noop = [] {};
    StatusBarController::Callbacks callbacks;
    callbacks.onContextMenu = noop;
    callbacks.onToggle = noop;
    callbacks.onOpenSettings = noop;
    callbacks.onQuickSearch = noop;
    callbacks.onRecogniseSong = noop;
    controller.install(callbacks);
    // Lets events already queued by install run before the item is read.
    QCoreApplication::processEvents();
    // Set before the texts are gathered, so the tray is read in its state with an update
    // available.
    controller.setUpdateAvailable(true);
    QList<test::ShownText> texts{{QStringLiteral("tray"), QStringLiteral("title"), item.title()},
                                 {QStringLiteral("tray"), QStringLiteral("toolTip"), item.toolTip}};
    for (const StatusItem::MenuEntry& entry : item.entries) {
        texts.append({QStringLiteral("menu entry"), QStringLiteral("title"), entry.title});
        // The entry's title is part of the place name, so an offending shortcut can be traced to
        // its entry.
        texts.append({QStringLiteral("menu entry ") + entry.title, QStringLiteral("shortcut"), entry.shortcut});
    }
    const QStringList offenders = test::macWordOffenders(texts);
    EXPECT_TRUE(offenders.isEmpty()) << "The tray shows:\n" << offenders.join(u'\n').toStdString();
}

} // namespace
} // namespace larkspin
