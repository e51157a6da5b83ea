/*
 * Drives the app delegate through the shared fake environment and checks two things: the tray
 * menu's About entry and the recorded setup milestones. The About test runs the menu entry's
 * action, finds the resulting window by its contents, then clicks its icon and moves the fixture's
 * clock by hand. The milestone test reads the settings store for what was recorded and the
 * captured log for what must not appear.
 */
#include "settings/SettingsStore.h"
#include "tests/app/shell/DelegateWithFakes.h"
#include "tests/support/ItemNamed.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace larkspin::test {
namespace {

using AboutAndMilestones = DelegateWithFakes;

// A window counts only while it is visible and holds an item named aboutIcon, so other open Quick
// windows don't disturb the count and a closed About window drops out.
QList<QQuickWindow*> aboutWindows()
{
    QList<QQuickWindow*> found;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        auto* quick = qobject_cast<QQuickWindow*>(window);
        if (quick && window->isVisible() && itemNamed(quick->contentItem(), QStringLiteral("aboutIcon"))) {
            found.append(quick);
        }
    }
    return found;
}

TEST_F(AboutAndMilestones, TheMenusAboutEntryShowsOneWindowWhoseIconReleasesNotes)
{
    const auto about = std::find_if(item.entries.begin(), item.entries.end(),
                                    [](const auto& e) { return e.title == QStringLiteral("About Larkspin"); });
    ASSERT_NE(about, item.entries.end());
    about->action();
    settle();
    ASSERT_EQ(aboutWindows().size(), 1) << logLines.join(u'\n').toStdString();
    QQuickWindow* window = aboutWindows().front();
    EXPECT_EQ(window->title(), QStringLiteral("Larkspin"));
    EXPECT_EQ(window->width(), 320);
    about->action();
    settle();
    // Compares pointers, so a second activation must reuse the first window, not replace it.
    EXPECT_EQ(aboutWindows(), QList<QQuickWindow*>{window});

    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QQuickItem* icon = itemNamed(window->contentItem(), QStringLiteral("aboutIcon"));
    QQuickItem* notes = itemNamed(window->contentItem(), QStringLiteral("aboutNotes"));
    ASSERT_TRUE(icon && notes);
    // mouseClick takes window coordinates, hence the icon's centre is mapped to the scene first.
    QTest::mouseClick(window, Qt::LeftButton, {}, icon->mapToScene(icon->boundingRect().center()).toPoint());
    EXPECT_EQ(notes->property("count").toInt(), 3);
    // One click leaves a count of 3; 950 ms on the manual clock brings it to 0 without real
    // waiting.
    clock.advance(std::chrono::milliseconds(950));
    EXPECT_EQ(notes->property("count").toInt(), 0);
    window->close();
    settle();
    EXPECT_TRUE(aboutWindows().isEmpty());
}

// This system's releases have no numbering the milestones count by, so a
// milestone is recorded and nothing is sent; no move is offered either.
TEST_F(AboutAndMilestones, MilestonesAreRecordedButNothingIsSent)
{
    SettingsStore& settings = delegate->settingsStore();
    EXPECT_EQ(settings.funnelMilestones(), QStringList()) << "a first launch";
    settings.markSetupCompleted();
    settle();
    EXPECT_EQ(settings.funnelMilestones(), QStringList{"setup_completed"});
    for (const QString& line : logLines) {
        EXPECT_FALSE(line.startsWith(QStringLiteral("usage milestone"))) << line.toStdString();
        EXPECT_FALSE(line.startsWith(QStringLiteral("install location"))) << line.toStdString();
    }
}

} // namespace
} // namespace larkspin::test
