/*
 * Feeds plain facts to the step policies and checks the rows, headers, actions, connectors and
 * announcements they return, with no window, engine or clock involved. The play-steps checklist,
 * the Chrome stepper and the Safari stepper each have a test. Their rows are folded into a short
 * string such as "ca-", so one comparison states the progress of a whole list. The announcement
 * checks take steppers built earlier in the same test as their before and after states.
 */
#include "ui/onboarding/YouTubeStepsPolicy.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using namespace YouTubeStepsPolicy;

// "c" complete, "a" active (current), "-" neither, per numbered row.
QString marks(const QList<Row>& rows)
{
    QString out;
    for (const Row& r : rows) {
        // A row numbered 0 stands outside the counted steps and gets no letter, so the string has
        // one letter for each numbered row.
        if (r.number == 0) {
            continue;
        }
        // Active is tested first, so a row that is both active and complete reads as "a".
        out += r.active ? QChar('a') : r.complete ? QChar('c') : QChar('-');
    }
    return out;
}

// While the first fact is false the move row shows and no step is marked, even with later facts
// true. Once it is true, a later fact completes the steps before it: {true, false, true, false}
// gives "cca" although the second fact is false.
TEST(YouTubeStepsPolicy, PlayStepsCompleteEarlierStepsFromLaterFacts)
{
    const struct {
        OnboardingPlayPolicy::YouTubeFacts facts;
        bool move;
        const char* marks;
    } cases[] = {
        {{false, false, false, false}, true, "---"},
        {{false, true, true, false}, true, "---"},
        {{true, false, false, false}, false, "a--"},
        {{true, true, false, false}, false, "ca-"},
        {{true, false, true, false}, false, "cca"},
        {{true, false, false, true}, false, "ccc"},
    };
    for (const auto& c : cases) {
        const PlaySteps s = playSteps(c.facts);
        EXPECT_EQ(s.showsMoveRow, c.move);
        EXPECT_EQ(marks(s.rows), QString::fromLatin1(c.marks));
    }
    // The visible "Done" shows while nothing plays; while something plays it
    // is gone and the accessibility value carries it.
    const PlaySteps ext = playSteps({true, true, false, false});
    EXPECT_EQ(ext.rows[0].secondLine, QStringLiteral("Done"));
    EXPECT_TRUE(ext.rows[0].accessibilityValue.isEmpty());
    EXPECT_EQ(ext.rows[1].secondLine,
              QStringLiteral("Open YouTube, click the Larkspin icon, then Always Allow on This Website."));
    // Only the current step carries its instruction; a step still to come has an empty second
    // line.
    EXPECT_TRUE(ext.rows[2].secondLine.isEmpty());
    for (const Row& r : playSteps({true, false, false, true}).rows) {
        EXPECT_TRUE(r.secondLine.isEmpty());
        EXPECT_EQ(r.accessibilityValue, QStringLiteral("Done"));
    }
    const PlaySteps away = playSteps({false, false, false, false});
    EXPECT_EQ(away.rows[0].secondLine, QStringLiteral("Safari only loads extensions from Applications."));
    EXPECT_TRUE(away.rows[1].secondLine.isEmpty());
}

TEST(YouTubeStepsPolicy, ChromeStepperCountsStepsAndOffersOneButton)
{
    const QString detail = QString::fromLatin1(addExtensionDetail);
    const ChromeStepper fresh = chromeStepper("Chromium", false, false, detail, true);
    EXPECT_EQ(fresh.header, QStringLiteral("0 of 2 done"));
    EXPECT_EQ(marks(fresh.rows), QStringLiteral("a-"));
    EXPECT_EQ(fresh.rows[0].title, QStringLiteral("Add Larkspin Companion to Chromium"));
    EXPECT_EQ(fresh.rows[0].actions.value(0).first, QStringLiteral("Get it"));
    EXPECT_FALSE(fresh.connectorLit);
    // The last argument alone decides whether the first step offers its button; the rest is the
    // same as in the call for `fresh`.
    EXPECT_TRUE(chromeStepper("Chromium", false, false, detail, false).rows[0].actions.isEmpty());

    const ChromeStepper seen = chromeStepper("Brave", true, false, detail, true);
    EXPECT_EQ(seen.header, QStringLiteral("1 of 2 done"));
    EXPECT_EQ(marks(seen.rows), QStringLiteral("ca"));
    EXPECT_EQ(seen.rows[0].secondLine, QStringLiteral("Connected"));
    EXPECT_EQ(seen.rows[1].title, QStringLiteral("Open YouTube in Brave"));
    EXPECT_EQ(seen.rows[1].actions.value(0).second, QStringLiteral("openYouTube"));
    EXPECT_TRUE(seen.connectorLit);

    // A connected tab without the extension flag still counts both steps.
    const ChromeStepper ready = chromeStepper("Chrome", false, true, detail, true);
    EXPECT_EQ(ready.header, QStringLiteral("YouTube is ready"));
    EXPECT_EQ(ready.completedCount, 2);
    // With both steps complete there is no current one, so the optional is empty and must not be
    // read.
    EXPECT_FALSE(ready.currentStep.has_value());
    EXPECT_TRUE(ready.connectorLit);
    EXPECT_EQ(ready.rows[1].secondLine, QStringLiteral("Done"));

    // Only what was completed between the two states is announced, in step order. Going from
    // `fresh` straight to `ready` gives both lines, and comparing `ready` with itself gives none.
    EXPECT_EQ(chromeAnnouncements(fresh, seen, false, true), QStringList{"Larkspin Companion connected"});
    EXPECT_EQ(chromeAnnouncements(seen, ready, true, true), QStringList{"YouTube is ready"});
    EXPECT_EQ(chromeAnnouncements(fresh, ready, false, true),
              (QStringList{"Larkspin Companion connected", "YouTube is ready"}));
    EXPECT_TRUE(chromeAnnouncements(ready, ready, true, true).isEmpty());
}

TEST(YouTubeStepsPolicy, SafariStepperStepsActionsAndGuide)
{
    // Names the five flags by position for the calls below: installed, enabled, tab open,
    // connected, website access likely needed.
    auto state = [](bool installed, bool enabled, bool tab, bool connected, bool access) {
        YouTubeOnboardingState s;
        s.isAppInstalled = installed;
        s.extensionEnabled = enabled;
        s.hasYouTubeTabOpen = tab;
        s.youtubeConnected = connected;
        s.websiteAccessLikelyNeeded = access;
        return s;
    };
    auto actionNames = [](const Row& r) {
        QStringList names;
        for (const auto& a : r.actions) {
            // An action is a pair of button title and action name; the names are compared here, so
            // a reworded title does not matter.
            names.append(a.second);
        }
        return names;
    };
    // The extension is enabled but the app is not in Applications: the second step keeps its "c"
    // while the first is current, so steps here complete independently of their order.
    const SafariStepper away = safariStepper(state(false, true, false, false, false));
    EXPECT_EQ(marks(away.rows), QStringLiteral("ac-"));
    EXPECT_EQ(actionNames(away.rows[0]), (QStringList{"openApplications", "revealLarkspin"}));
    EXPECT_FALSE(away.guideShown);

    const SafariStepper disabled = safariStepper(state(true, false, false, false, false));
    EXPECT_EQ(marks(disabled.rows), QStringLiteral("ca-"));
    // A connector lights when the step above it is complete, so with one of three done only the
    // first is lit.
    EXPECT_EQ(disabled.connectorsLit, (QList<bool>{true, false}));
    EXPECT_TRUE(disabled.guideShown);
    EXPECT_EQ(disabled.header, QStringLiteral("1 of 3 done"));

    // The access flag swaps the third step's first button from opening YouTube to opening the
    // extension settings. The recheck button is there only while a YouTube tab is open.
    EXPECT_EQ(actionNames(safariStepper(state(true, true, true, false, true)).rows[2]),
              (QStringList{"openSafariExtensions", "recheck"}));
    EXPECT_EQ(actionNames(safariStepper(state(true, true, true, false, false)).rows[2]),
              (QStringList{"openYouTube", "recheck"}));
    EXPECT_EQ(actionNames(safariStepper(state(true, true, false, false, false)).rows[2]), QStringList{"openYouTube"});

    const SafariStepper done = safariStepper(state(true, true, true, true, false));
    EXPECT_TRUE(done.allDone);
    EXPECT_EQ(done.header, QStringLiteral("YouTube is ready"));
    EXPECT_FALSE(done.guideShown);
    EXPECT_EQ(marks(done.rows), QStringLiteral("ccc"));

    // Connected but not from Applications: the first step is current again.
    const SafariStepper moved = safariStepper(state(false, true, true, true, false));
    EXPECT_EQ(marks(moved.rows), QStringLiteral("acc"));
    EXPECT_FALSE(moved.guideShown);
}

} // namespace
} // namespace larkspin
