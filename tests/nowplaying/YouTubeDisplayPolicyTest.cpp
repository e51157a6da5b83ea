/*
 * Checks the pure step that lays a transition and a command's progress over a player state: which
 * of the two marks it sets or clears, and when a blank title gives way to a placeholder. Each row
 * of one table becomes an input state, goes through the function once, and has its marks and title
 * compared. The remaining fields are then compared with the input, so a change elsewhere fails
 * too.
 */
#include "nowplaying/YouTubeDisplayPolicy.h"

#include <gtest/gtest.h>

using namespace larkspin;
namespace DP = YouTubeDisplayPolicy;

namespace {

struct Marks {
    bool pending;
    bool metaLoading;
    const char* track;
};

// Artist, address, state and position get recognisable values, so the closing comparison notices
// if the function alters one.
PlayerState stateWith(Marks m)
{
    PlayerState s;
    s.track = QString::fromLatin1(m.track);
    s.artist = QStringLiteral("Artist");
    s.url = QStringLiteral("https://www.youtube.com/watch?v=aaaaaaaaaaa");
    s.state = QStringLiteral("playing");
    s.position = 12;
    s.pending = m.pending;
    s.metaLoading = m.metaLoading;
    return s;
}

} // namespace

TEST(YouTubeDisplayPolicy, TheTransitionAndTheCommandMarkTheStateInHand)
{
    using T = DP::Transition;
    using C = DP::Command;
    struct Case {
        const char* name;
        Marks in;
        T transition;
        C command;
        bool adCover;
        Marks out;
    };
    const Case cases[] = {
        {"nothing to say keeps the marks", {true, true, "Song"}, T::unchanged, C::unchanged, false, {true, true, "Song"}},
        {"loading marks both", {false, false, "Song"}, T::loading, C::unchanged, false, {true, true, "Song"}},
        {"loading names a blank title", {false, false, "  "}, T::loading, C::unchanged, false, {true, true, "Loading..."}},
        {"the ad's cover keeps its blank title", {false, false, ""}, T::loading, C::unchanged, true, {true, true, ""}},
        {"a soft end keeps the loading look", {true, false, "Song"}, T::softEnd, C::unchanged, false, {false, true, "Song"}},
        {"settled clears both", {true, true, ""}, T::settled, C::unchanged, false, {false, false, ""}},
        {"a command in flight is pending", {false, true, "Song"}, T::unchanged, C::inFlight, false, {true, true, "Song"}},
        {"an answer clears the pending mark only", {true, true, "Song"}, T::unchanged, C::answered, false, {false, true, "Song"}},
        {"an answer can clear the loading too", {true, true, "Song"}, T::unchanged, C::answeredLoaded, false, {false, false, "Song"}},
        {"the command speaks after the transition", {false, false, "Song"}, T::softEnd, C::inFlight, false, {true, true, "Song"}},
    };
    // The last row fixes the order. A soft end alone gives pending false and loading true, and the
    // command in flight then sets pending again. The other way round the soft end would clear it.
    for (const Case& c : cases) {
        const PlayerState in = stateWith(c.in);
        const PlayerState out = DP::display({in, c.transition, c.command, c.adCover});
        EXPECT_EQ(out.pending, c.out.pending) << c.name;
        EXPECT_EQ(out.metaLoading, c.out.metaLoading) << c.name;
        EXPECT_EQ(out.track, QString::fromLatin1(c.out.track)) << c.name;
        // Only the marks and the placeholder title are the function's.
        PlayerState rest = out;
        rest.pending = in.pending;
        rest.metaLoading = in.metaLoading;
        rest.track = in.track;
        EXPECT_EQ(rest, in) << c.name;
    }
}
