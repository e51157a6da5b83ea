/*
 * Drives the picker model directly, without a window: hover and click calls pass through the
 * clicks-enabled gate, and an accepted click waits on the manual clock before it reaches the
 * select callback.
 */
#include "ui/chrome/SourcePickerModel.h"

#include "core/async/ManualClock.h"
#include "ui/chrome/Motion.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace larkspin;
using namespace std::chrono_literals;

namespace {

TEST(SourcePickerModel, TheTilesTakeThePointerOnlyWhileClicksAreOn)
{
    ManualClock clock;
    Motion motion;
    SourcePickerModel model(clock, motion);
    QStringList chosen;
    model.setOnSelect([&](PlaybackSource s) { chosen << toString(s); });
    model.setTiles({{{PlaybackSource::youtube, QStringLiteral("play.rectangle"), true}, {}, {0, 0}},
                    {{PlaybackSource::music, QStringLiteral("music.note"), true}, {}, {44, 0}}});

    // While the gate is closed these calls are dropped, not queued: the list later holds one
    // "music", not two.
    model.hoverTile(QStringLiteral("music"), true);
    model.clickTile(QStringLiteral("music"));
    clock.advance(100ms);
    EXPECT_EQ(model.hoveredSource(), std::nullopt);
    EXPECT_TRUE(chosen.isEmpty());

    model.setClicksEnabled(true);
    model.hoverTile(QStringLiteral("music"), true);
    // A leave may arrive after the next tile's enter, so it clears the highlight only for the tile
    // that holds it.
    model.hoverTile(QStringLiteral("youtube"), false);
    EXPECT_EQ(model.hoveredSource(), PlaybackSource::music) << "leaving another tile keeps the highlight";
    model.hoverTile(QStringLiteral("music"), false);
    EXPECT_EQ(model.hoveredSource(), std::nullopt);

    model.clickTile(QStringLiteral("music"));
    EXPECT_EQ(model.selecting(), PlaybackSource::music);
    // 89 + 1 ms pins the delay at 90 ms.
    clock.advance(89ms);
    EXPECT_TRUE(chosen.isEmpty());
    clock.advance(1ms);
    EXPECT_EQ(chosen, QStringList{QStringLiteral("music")});
    EXPECT_EQ(model.selecting(), std::nullopt);

    motion.setReduceMotion(true);
    model.clickTile(QStringLiteral("youtube"));
    EXPECT_EQ(chosen, (QStringList{QStringLiteral("music"), QStringLiteral("youtube")})) << "at once, nothing grows";
    EXPECT_EQ(model.selecting(), std::nullopt);
}

} // namespace
