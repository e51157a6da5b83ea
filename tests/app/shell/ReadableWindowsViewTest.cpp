#include "ui/chrome/Motion.h"
#include "app/shell/AppDelegate.h"
#include "tests/app/shell/DelegateWithFakes.h"
#include "tests/platform/FakeWindowBlur.h"
#include "tests/support/TextOverDesktop.h"
#include "ui/chrome/FloatingPanel.h"
#include "ui/search/QuickSearchPanelController.h"
#include "ui/setup/SetupWindowCoordinator.h"

#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

struct OpenWindow {
    const char* name;
    QQuickWindow* window;
    // Whether its material is glass, which stays see-through over a blur.
    bool glass;
};

// The windows a user reads as the application makes them, over a busy
// desktop, on a window system that blurs behind windows or not.
class ReadableWindows : public test::DelegateWithFakes {
protected:
    void prepare(AppEnvironment& env) override { env.windowBlur = &blur; }

    // Quick search with a typed query, the replayed first-run card and the
    // player panel, their entrances over.
    std::vector<OpenWindow> openWindows()
    {
        // Entrances run on the clock; the QML ones (quick search's rows
        // coming in as the query is typed among them) end at once with
        // reduced motion, so no real time is waited for.
        Motion::shared().setReduceMotion(true);
        QuickSearchPanelController& search = delegate->quickSearch();
        search.show(true);
        settle();
        for (QChar c : u"Alpha"_qs) {
            QTest::keyClick(search.panel(), c.toLatin1());
        }
        delegate->setupCoordinator().showGuidedReplay();
        delegate->panel().showPanel();
        for (int i = 0; i < 30; ++i) {
            settle();
            clock.advance(std::chrono::milliseconds(50));
        }
        Motion::shared().setReduceMotion(false);
        return {{"quick search", search.panel(), true},
                {"first-run card", delegate->setupCoordinator().replayWindow(), true},
                {"panel", delegate->panel().window(), false}};
    }

    test::FakeWindowBlur blur;
};

// Without blur nothing behind a window shows under its text, and whatever
// lies behind, each text keeps WCAG's 4.5:1 where the window's own colours
// give that much, else all they give (a dimmed, inactive control's words).
TEST_F(ReadableWindows, WithoutBlurNothingBehindShowsUnderTheTextAndItKeepsItsContrast)
{
    for (const OpenWindow& open : openWindows()) {
        ASSERT_NE(open.window, nullptr) << open.name;
        const std::vector<test::TextOverDesktop> texts = test::textOverDesktop(*open.window);
        EXPECT_GE(texts.size(), 3u) << open.name;
        for (const test::TextOverDesktop& t : texts) {
            const std::string where = std::string(open.name) + ": " + t.text.toStdString();
            EXPECT_LE(t.showThrough, 1) << where;
            EXPECT_GE(t.worstContrast, std::min(4.5, t.ownContrast) - 0.01) << where;
        }
    }
    EXPECT_TRUE(blur.asked.isEmpty());
}

// Over a blur the glass windows ask for it behind themselves and stay
// see-through; the panel's surface is opaque either way.
TEST_F(ReadableWindows, OverABlurTheGlassWindowsAskForItAndStaySeeThrough)
{
    blur.blurs = true;
    for (const OpenWindow& open : openWindows()) {
        ASSERT_NE(open.window, nullptr) << open.name;
        EXPECT_EQ(blur.asked.contains(open.window), open.glass) << open.name;
        int showThrough = 0;
        for (const test::TextOverDesktop& t : test::textOverDesktop(*open.window)) {
            showThrough = std::max(showThrough, t.showThrough);
        }
        EXPECT_EQ(showThrough > 1, open.glass) << open.name;
    }
}

} // namespace
} // namespace larkspin
