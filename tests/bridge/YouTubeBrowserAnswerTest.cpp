#include "bridge/YouTubeBrowserAnswer.h"
#include "core/async/ManualClock.h"

#include <gtest/gtest.h>

#include <vector>

using namespace larkspin;
using Pref = YouTubeBrowserPreference;

// The system is asked again only when the held answer is too old or the
// preference changed; between those the held browser comes back unasked.
TEST(YouTubeBrowserAnswer, HoldsTheSystemsAnswerUntilItAgesOrThePreferenceChanges)
{
    ManualClock clock;
    std::vector<double> asked;
    YouTubeBrowser system = YouTubeBrowser::chrome;
    // Captured by reference, so each step can change what the system would say. Where that differs
    // from the held browser, the returned value shows which of the two was used.
    YouTubeBrowserAnswer answer(clock, [&](Pref, double nowSeconds) {
        asked.push_back(nowSeconds);
        return system;
    });
    const double start = static_cast<double>(clock.nowMs()) / 1000.0;

    struct Step {
        const char* name;
        Clock::Duration advance;
        Pref preference;
        YouTubeBrowser systemSays;
        YouTubeBrowser expected;
        std::size_t asks;
    };
    // An answer is dropped when its age reaches holdFor, not one tick later: the second step stops
    // one tick short and the third adds it.
    const Step steps[] = {
        {"first question", Clock::Duration(0), Pref::automatic, YouTubeBrowser::chrome, YouTubeBrowser::chrome, 1},
        {"within the hold", YouTubeBrowserAnswer::holdFor - Clock::Duration(1), Pref::automatic,
         YouTubeBrowser::safari, YouTubeBrowser::chrome, 1},
        {"the hold ran out", Clock::Duration(1), Pref::automatic, YouTubeBrowser::safari, YouTubeBrowser::safari, 2},
        {"a new preference asks at once", Clock::Duration(0), Pref::chrome, YouTubeBrowser::chrome,
         YouTubeBrowser::chrome, 3},
        {"the same preference is held", Clock::Duration(10), Pref::chrome, YouTubeBrowser::safari,
         YouTubeBrowser::chrome, 3},
    };
    for (const Step& s : steps) {
        clock.advance(s.advance);
        system = s.systemSays;
        EXPECT_EQ(answer.now(s.preference), s.expected) << s.name;
        EXPECT_EQ(asked.size(), s.asks) << s.name;
    }
    // The system hears the clock's time, for its "extension seen" window.
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_DOUBLE_EQ(asked.front(), start);
    // The second and third asks both fall at holdFor after the start, so this also fixes the hold
    // at 30 s. The last step moves the clock but asks nothing.
    EXPECT_DOUBLE_EQ(asked.back(), start + 30.0);
}
