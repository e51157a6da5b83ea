/*
 * Checks the rules that decide whether Music may be controlled, when to ask for consent and what
 * to tell the user. The policy keeps no state of its own in these calls: the caller passes in the
 * last status and whether a prompt was already made, and carries the returned prompted flag into
 * the next decision. Separate functions supply the status message and limit how often consent is
 * probed.
 */
#include "nowplaying/drivers/MusicConsentPolicy.h"

#include <gtest/gtest.h>

namespace larkspin::music_consent_policy_test {

using Kind = MusicAutomationStatus::Kind;
using MusicConsentPolicy::Decision;

TEST(MusicConsentDecision, FollowsTheLastKnownConsent)
{
    struct Case {
        const char* what;
        MusicAutomationStatus status;
        bool prompted;
        bool lastDenied;
        bool allowed;
        bool surfaceBlocked;
        bool requestPrompt;
        bool probeNow;
        bool promptedAfter;
        const char* log;
    };
    // The two prompt rows follow one another: the first asks and returns prompted as true, and the
    // second, given that flag, no longer asks or logs but still probes. A granted status clears
    // the flag again. An unavailable status says nothing about consent, so the last known answer
    // stands: allowed without an earlier refusal, not allowed after one.
    const Case cases[] = {
        {"granted", {Kind::granted, 0}, true, false, true, false, false, false, false, ""},
        {"denied",
         {Kind::denied, 0},
         false,
         false,
         false,
         true,
         false,
         false,
         false,
         "music automation denied reason=transport-next"},
        {"needs a prompt",
         {Kind::needsPrompt, 0},
         false,
         false,
         false,
         false,
         true,
         true,
         true,
         "music automation prompt reason=transport-next"},
        {"prompt already asked", {Kind::needsPrompt, 0}, true, false, false, false, false, true, true, ""},
        {"unavailable",
         {Kind::unavailable, -1},
         false,
         false,
         true,
         false,
         false,
         false,
         false,
         "music automation status unavailable code=-1 reason=transport-next"},
        {"unavailable after a refusal",
         {Kind::unavailable, -600},
         false,
         true,
         false,
         false,
         false,
         false,
         false,
         "music automation status unavailable code=-600 reason=transport-next"},
    };
    for (const Case& c : cases) {
        const Decision d = MusicConsentPolicy::decide(c.status, true, c.prompted, c.lastDenied, u"transport-next"_qs);
        EXPECT_EQ(d.allowed, c.allowed) << c.what;
        // Only a clear denial reports the block; a consent still open refuses the action without
        // it.
        EXPECT_EQ(d.surfaceBlocked, c.surfaceBlocked) << c.what;
        EXPECT_EQ(d.requestPrompt, c.requestPrompt) << c.what;
        EXPECT_EQ(d.probeNow, c.probeNow) << c.what;
        EXPECT_EQ(d.prompted, c.promptedAfter) << c.what;
        EXPECT_EQ(d.logLine.toStdString(), c.log) << c.what;
    }
}

TEST(MusicConsentDecision, WithoutPromptingAnOpenConsentOnlyRefuses)
{
    // Same status as the prompt rows above, but with prompting turned off, so neither the prompt
    // nor the probe may follow.
    const Decision d = MusicConsentPolicy::decide({Kind::needsPrompt, 0}, false, false, false, u"x"_qs);
    EXPECT_FALSE(d.allowed);
    EXPECT_FALSE(d.requestPrompt);
    EXPECT_FALSE(d.probeNow);
}

TEST(MusicConsentLines, NameWhatStandsInTheWay)
{
    using MusicConsentPolicy::statusMessage;
    EXPECT_EQ(statusMessage({Kind::needsPrompt, 0}, false), u"Grant Music control"_qs);
    EXPECT_EQ(statusMessage({Kind::denied, 0}, false), u"Allow Larkspin in Privacy > Automation"_qs);
    // Here the second argument alone brings up the message: with false, the same two statuses give
    // none, as the last two checks show.
    EXPECT_EQ(statusMessage({Kind::granted, 0}, true), u"Allow Larkspin to control Music"_qs);
    EXPECT_EQ(statusMessage({Kind::unavailable, -1}, true), u"Allow Larkspin to control Music"_qs);
    EXPECT_FALSE(statusMessage({Kind::unavailable, -1}, false));
    EXPECT_FALSE(statusMessage({Kind::granted, 0}, false));
}

TEST(MusicConsentProbe, AtMostEveryTwoSecondsUnlessForced)
{
    // The limit includes its end: a gap of exactly 2.0 seconds probes, 1.5 does not. Forcing skips
    // the limit, even after 0.1 seconds.
    EXPECT_TRUE(MusicConsentPolicy::shouldProbe(10.0, 8.0, false));
    EXPECT_FALSE(MusicConsentPolicy::shouldProbe(10.0, 8.5, false));
    EXPECT_TRUE(MusicConsentPolicy::shouldProbe(10.0, 9.9, true));
}

} // namespace larkspin::music_consent_policy_test
