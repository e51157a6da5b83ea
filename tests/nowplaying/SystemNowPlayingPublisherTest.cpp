/*
 * Checks what becomes of a cover whose load finishes late. The loader stores completion callbacks
 * instead of fetching anything, so a test decides when the answer comes and changes the track, or
 * destroys the publisher, before that. The fake system object records the writes, and their count
 * shows whether a late cover got through.
 */
#include "nowplaying/SystemNowPlayingPublisher.h"

#include "tests/nowplaying/FakeNowPlayingPeers.h"

#include <gtest/gtest.h>

#include <memory>

namespace larkspin {
namespace {

// Holds every load the publisher starts, for the test to answer.
struct HeldImageLoads {
    struct Load {
        QString remote;
        std::function<void(std::optional<QImage>)> done;
    };
    std::vector<Load> loads;

    SystemNowPlayingPublisher::ImageLoader loader()
    {
        // Nothing is called back from here; the stored callback can outlive the publisher that
        // asked for the load.
        return [this](const QString&, const QString& remote, std::function<void(std::optional<QImage>)> done) {
            loads.push_back({remote, std::move(done)});
        };
    }
};

PlayerState playingWithCover(const QString& title, const QString& artURL)
{
    PlayerState state = PlayerState::placeholder();
    state.track = title;
    state.state = QStringLiteral("playing");
    state.artURL = artURL;
    return state;
}

QImage coverPixels()
{
    QImage pixels(4, 4, QImage::Format_RGB32);
    pixels.fill(Qt::red);
    return pixels;
}

TEST(SystemNowPlayingPublisher, ACoverForATrackNoLongerShownIsDroppedAndLoadedAgainWhenTheTrackReturns)
{
    test::FakeSystemNowPlaying system;
    HeldImageLoads held;
    PlayerState shown = playingWithCover(QStringLiteral("A"), QStringLiteral("https://art.example/a.jpg"));
    SystemNowPlayingPublisher publisher(&system, held.loader(), shown);

    publisher.update(shown);
    ASSERT_EQ(held.loads.size(), 1u);

    // The display moves on before the cover arrives.
    shown = playingWithCover(QStringLiteral("B"), QString());
    // update() has not run for B, so the publisher can notice the change only through the variable
    // it was built with. The count stays at 1: the write from update() for A remains the last,
    // without artwork.
    held.loads[0].done(coverPixels());
    EXPECT_EQ(system.writes.size(), 1u);
    EXPECT_FALSE(system.writes.back().artwork.has_value());

    shown = playingWithCover(QStringLiteral("A"), QStringLiteral("https://art.example/a.jpg"));
    publisher.update(shown);
    // The dropped pixels were not kept for later, so the same address is requested a second time.
    ASSERT_EQ(held.loads.size(), 2u);
    held.loads[1].done(coverPixels());
    ASSERT_TRUE(system.writes.back().artwork.has_value());
    EXPECT_EQ(system.writes.back().artworkReference, QStringLiteral("https://art.example/a.jpg"));
}

TEST(SystemNowPlayingPublisher, ACoverArrivingAfterThePublisherIsGoneIsIgnored)
{
    test::FakeSystemNowPlaying system;
    HeldImageLoads held;
    const PlayerState shown = playingWithCover(QStringLiteral("A"), QStringLiteral("https://art.example/a.jpg"));
    auto publisher = std::make_unique<SystemNowPlayingPublisher>(&system, held.loader(), shown);
    publisher->update(shown);
    ASSERT_EQ(held.loads.size(), 1u);

    publisher.reset();
    // The callback has to find out by itself that its publisher is gone; a count still at 1 shows
    // that it wrote nothing.
    held.loads[0].done(coverPixels());
    EXPECT_EQ(system.writes.size(), 1u);
}

} // namespace
} // namespace larkspin
