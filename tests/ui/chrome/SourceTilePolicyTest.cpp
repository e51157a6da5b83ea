/*
 * Checks the text and opacity rules of a source tile as pure functions, with no QML involved.
 */
#include "ui/chrome/SourceTilePolicy.h"

#include <gtest/gtest.h>

using namespace larkspin;
namespace Tiles = larkspin::SourceTilePolicy;

namespace {

TEST(SourceTilePolicy, ATileIsNamedAndAnUnavailableOneSaysHowToGetIt)
{
    const struct {
        PlaybackSource source;
        bool available;
        const char* tooltip;
    } cases[] = {
        {PlaybackSource::youtube, true, "YouTube"},
        {PlaybackSource::music, true, "Apple Music"},
        {PlaybackSource::subsonic, false, "Self-hosted, not connected (select to see how)"},
        {PlaybackSource::spotify, false, "Spotify, not connected (select to see how)"},
        {PlaybackSource::localFiles, true, "Local Files"},
    };
    for (const auto& c : cases) {
        // The icon is a filler, since the tooltip depends on the source and its availability.
        const SourceSwitcherOption option{c.source, QStringLiteral("x"), c.available};
        EXPECT_EQ(Tiles::tileTooltip(option), QString::fromUtf8(c.tooltip));
        // The map handed to QML carries the source as its toString form, not as an enum number.
        EXPECT_EQ(Tiles::toVariant(option).value(QStringLiteral("source")).toString(), toString(c.source));
    }
}

// Covers all four combinations of the two flags, hovered first and dimmed second, so swapped
// arguments would show up in the middle two rows.
TEST(SourceTilePolicy, TheHoveredGlyphStandsOutAndTheOthersStepBack)
{
    EXPECT_EQ(Tiles::glyphOpacity(false, false), 0.9);
    EXPECT_EQ(Tiles::glyphOpacity(false, true), 0.55);
    EXPECT_EQ(Tiles::glyphOpacity(true, false), 1.0);
    EXPECT_EQ(Tiles::glyphOpacity(true, true), 1.0) << "hovered beats dimmed";
}

} // namespace
