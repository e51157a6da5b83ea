/*
 * Checks that Spotify counts as connected only with its support on and its app either running or
 * allowed to start in the background, while it stays offered throughout.
 */
#include "ui/panel/SourceFactsPolicy.h"

#include <gtest/gtest.h>

using namespace larkspin;
namespace F = larkspin::SourceFactsPolicy;

TEST(SourceFactsPolicy, SpotifyIsUsableWhileItsSupportIsOnAndItsAppRunsOrMayBeStarted)
{
    F::SpotifyApp app{.supportOn = true};
    EXPECT_FALSE(F::spotify(app).connected);
    app.running = true;
    EXPECT_TRUE(F::spotify(app).connected);
    app.running = false;
    app.backgroundLaunch = true;
    EXPECT_TRUE(F::spotify(app).connected);
    app.supportOn = false;
    EXPECT_FALSE(F::spotify(app).connected);
    EXPECT_TRUE(F::spotify(app).offered) << "offered everywhere, even switched off";
}
