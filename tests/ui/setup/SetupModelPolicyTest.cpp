/*
 * Pins the pure rules behind the setup pages: which onboarding step shows, when a connection
 * counts as live, and which sentence or browser offer the user sees. Each test passes plain values
 * to free functions and compares the result, with no model, clock or bridge involved. Times are
 * therefore given as millisecond numbers, and both sides of a limit can be checked exactly.
 * SetupModelTest runs some of the same rules through a whole model.
 */
#include "ui/setup/SetupModelPolicy.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using namespace SetupModelPolicy;
using Phase = YouTubeOnboardingPhase;

// The rows fix an order of precedence. A missing install wins even over a live link; once
// installed, a link means connected; without one, the first unmet need decides: extension, then
// YouTube tab, then website access. The websiteAccess column ignores the install: it is true when
// the extension is enabled, a tab is open and no link exists, which is why the first row expects
// true beside installToApplications.
TEST(SetupModelPolicy, OnboardingPhaseTable)
{
    const struct {
        bool installed, enabled, tabOpen, link;
        Phase phase;
        bool websiteAccess;
    } cases[] = {
        {false, true, true, false, Phase::installToApplications, true},
        {false, true, true, true, Phase::installToApplications, false},
        {true, true, true, true, Phase::connected, false},
        {true, true, true, false, Phase::allowWebsites, true},
        {false, false, false, true, Phase::installToApplications, false},
        {true, false, true, false, Phase::enableExtension, false},
        {true, true, false, true, Phase::connected, false},
        {true, true, false, false, Phase::openYouTube, false},
    };
    for (const auto& c : cases) {
        const YouTubeOnboardingState state = onboardingState(c.installed, c.enabled, c.tabOpen, c.link, std::nullopt);
        EXPECT_EQ(state.phase, c.phase) << c.installed << c.enabled << c.tabOpen << c.link;
        EXPECT_EQ(state.websiteAccessLikelyNeeded, c.websiteAccess) << c.installed << c.enabled << c.tabOpen << c.link;
        EXPECT_EQ(state.youtubeConnected, c.link);
    }
}

// Two sources can prove the extension enabled: the reported status and an answered probe. The
// status alone is enough, while the probe counts only if the second argument is false.
TEST(SetupModelPolicy, ExtensionEnabledAndItsError)
{
    ExtensionStatus quiet;
    // Chrome only with an old positive probe: not enabled.
    EXPECT_FALSE(safariExtensionEnabled(quiet, true, true));
    EXPECT_TRUE(safariExtensionEnabled(quiet, false, true));
    ExtensionStatus enabledOnly{true, false, false, std::nullopt};
    EXPECT_TRUE(safariExtensionEnabled(enabledOnly, true, false));
    // Enabled but never answering: the not-responding sentence, until a probe answers.
    EXPECT_TRUE(safariExtensionError(true, enabledOnly, false)->startsWith(QStringLiteral("Extension not responding")));
    // Same status as above; only the probe answer differs, and it alone removes the error.
    EXPECT_FALSE(safariExtensionError(true, enabledOnly, true).has_value());
    // With the extension not enabled, the reported error text comes through unchanged.
    ExtensionStatus failed{false, false, false, QStringLiteral("Safari refused")};
    EXPECT_EQ(safariExtensionError(false, failed, false), QStringLiteral("Safari refused"));
}

// The window is half open: a state stamped 1,000 is live at 35,999 and dead at 36,000. With no
// stamp at all nothing is live, whatever the time.
TEST(SetupModelPolicy, ConnectionWindowEndsAtThirtyFiveSeconds)
{
    EXPECT_TRUE(isLive(1'000, 1'000 + 34'999));
    EXPECT_FALSE(isLive(1'000, 1'000 + 35'000));
    EXPECT_FALSE(isLive(std::nullopt, 0));
    // The newest state came from Chrome while no Safari tab reports.
    EXPECT_FALSE(safariLink(1'000, 2'000, true, false));
    // In all three safariLink calls the state is only 1,000 ms old, so age never decides. A
    // reporting Safari tab is enough here although Chrome sent the newest state; in the next line
    // a state that did not come from Chrome is enough without such a tab.
    EXPECT_TRUE(safariLink(1'000, 2'000, true, true));
    EXPECT_TRUE(safariLink(1'000, 2'000, false, false));
}

// The second argument tells whether Apple Music access is granted. It changes the needsPrompt
// text, because access has to come before control, but does not keep a granted status from reading
// "Granted".
TEST(SetupModelPolicy, AutomationStatusTexts)
{
    using Kind = MusicAutomationStatus::Kind;
    EXPECT_EQ(automationStatusText({Kind::granted, 0}, false), QStringLiteral("Granted"));
    EXPECT_EQ(automationStatusText({Kind::needsPrompt, 0}, true),
              QStringLiteral("Grant control for play/pause and track changes"));
    EXPECT_EQ(automationStatusText({Kind::needsPrompt, 0}, false), QStringLiteral("Grant Apple Music access first"));
    EXPECT_EQ(automationStatusText({Kind::denied, 0}, true),
              QStringLiteral("Allow Larkspin in Privacy & Security > Automation"));
    // For unavailable the number picks the sentence: -600 gives the user a step to take, while -1
    // gets the general text.
    EXPECT_EQ(automationStatusText({Kind::unavailable, -600}, true),
              QStringLiteral("Open Music once, then press Grant Control"));
    EXPECT_EQ(automationStatusText({Kind::unavailable, -1}, true), QStringLiteral("Music control status unavailable"));
}

// The arguments are the access status before and after asking. Ending at authorized gives no
// message. A refusal just given to the prompt gets a different sentence from a status that was
// already restricted, where no prompt took place.
TEST(SetupModelPolicy, MusicAccessAnswers)
{
    using S = MusicAccessStatus;
    EXPECT_FALSE(musicAccessAnswer(S::notDetermined, S::authorized).has_value());
    EXPECT_TRUE(musicAccessAnswer(S::notDetermined, S::denied)->startsWith(QStringLiteral("When macOS asks")));
    EXPECT_TRUE(musicAccessAnswer(S::restricted, S::restricted)->startsWith(QStringLiteral("Enable Larkspin")));
    EXPECT_FALSE(musicAccessAnswer(S::authorized, S::authorized).has_value());
    EXPECT_TRUE(musicAccessAnswer(S::unavailable, S::unavailable)->startsWith(QStringLiteral("Music access status")));
}

// A false first argument rules out everything, even with Chrome preferred. The plain offer needs
// the automatic preference and both middle flags false; changing any one of these three turns it
// into a choice, as the last four lines show one at a time.
TEST(SetupModelPolicy, ChromeOffer)
{
    using O = ChromeUIPolicy::ChromeOffer;
    using P = YouTubeBrowserPreference;
    EXPECT_EQ(chromeOffer(false, true, true, P::chrome), O::none);
    EXPECT_EQ(chromeOffer(true, false, false, P::automatic), O::offer);
    EXPECT_EQ(chromeOffer(true, false, false, P::safari), O::choice);
    EXPECT_EQ(chromeOffer(true, false, false, P::chrome), O::choice);
    EXPECT_EQ(chromeOffer(true, true, false, P::automatic), O::choice);
    EXPECT_EQ(chromeOffer(true, false, true, P::automatic), O::choice);
}

// The match is on whole folder names, so "/ApplicationsOld" must not pass as "/Applications". Only
// the system folder and the given home's own one count, which leaves out another user's.
TEST(SetupModelPolicy, InstallLocation)
{
    const QString home = QStringLiteral("/Users/ada");
    EXPECT_TRUE(isInApplicationsFolder(QStringLiteral("/Applications/Larkspin.app"), home));
    EXPECT_TRUE(isInApplicationsFolder(QStringLiteral("/Users/ada/Applications/Larkspin.app"), home));
    // A home path ending in a slash must give the same answer, although simple joining would
    // double the separator.
    EXPECT_TRUE(isInApplicationsFolder(QStringLiteral("/Users/ada/Applications/Larkspin.app"), home + "/"));
    EXPECT_FALSE(isInApplicationsFolder(QStringLiteral("/ApplicationsOld/Larkspin.app"), home));
    EXPECT_FALSE(isInApplicationsFolder(QStringLiteral("/Users/ada/ApplicationsOld/Larkspin.app"), home));
    EXPECT_FALSE(isInApplicationsFolder(QStringLiteral("/Users/ada/Downloads/Larkspin.app"), home));
    EXPECT_FALSE(isInApplicationsFolder(QStringLiteral("/Users/bob/Applications/Larkspin.app"), home));
    // The folder itself is not inside itself.
    EXPECT_FALSE(isInApplicationsFolder(QStringLiteral("/Applications"), QString()));
}

// The arguments are the extension's browser, the default browser and the installed ones. Target
// and label are separate steps, so the label must cope with having no target.
TEST(SetupModelPolicy, UseChromeTargetAndLabel)
{
    const QString brave = QStringLiteral("com.brave.Browser");
    const QString chrome = QStringLiteral("com.google.Chrome");
    // The extension's browser wins over the default one.
    EXPECT_EQ(useChromeTarget(brave, chrome, {chrome, brave}), brave);
    EXPECT_EQ(useChromeLabel(useChromeTarget(brave, chrome, {chrome, brave})), QStringLiteral("Use Brave instead"));
    // Nothing installed, nothing known: "Chrome".
    EXPECT_FALSE(useChromeTarget(std::nullopt, std::nullopt, {}).has_value());
    EXPECT_EQ(useChromeLabel(std::nullopt), QStringLiteral("Use Chrome instead"));
}

} // namespace
} // namespace larkspin
