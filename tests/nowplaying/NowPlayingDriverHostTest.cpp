/*
 * Checks how the service decides between readings that wait to land and states a driver shows
 * directly. Two probe drivers are registered with a real service, one on the selected source and
 * one on another, and the tests call their display and host the way a driver would. A published
 * reading first waits, is reported by upcoming() meanwhile, and lands after 80 ms; the tests step
 * in before, during and after that wait. Each title that reaches the display is recorded, so a
 * state that appeared only briefly is noticed as well.
 */
#include "core/async/ManualClock.h"
#include "nowplaying/DriverDisplay.h"
#include "nowplaying/DriverHost.h"
#include "nowplaying/NowPlayingService.h"
#include "nowplaying/SourceDriver.h"
#include "settings/SettingsStore.h"
#include "tests/settings/FakeLoginItem.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace larkspin::test {
namespace {

using namespace std::chrono_literals;

// A driver that only reaches its host, for what the host answers a driver.
class HostProbe final : public SourceDriver {
public:
    explicit HostProbe(PlaybackSource source) : source_(source) {}
    PlaybackSource source() const override { return source_; }
    // Polling publishes nothing, so the readings in these tests are exactly the ones a test
    // publishes itself.
    QCoro::Task<void> poll() override { co_return; }
    // The same interval for each state, so that playing or paused makes no difference to the
    // polling.
    PollIntervalPolicy::PollRow pollRow() const override
    {
        return {.playing = 60, .paused = 60, .otherwise = 60, .playingWithLyrics = 60};
    }
    void forgetLastReading() override {}
    void handle(PlayerAction) override {}
    void seek(double) override {}
    void leave(PlaybackSource) override {}
    void enter(PlaybackSource) override {}
    LocalPlaybackSource playLogSource() const override { return LocalPlaybackSource::localFiles; }
    std::optional<QString> playLogKey(const PlayerState&) const override { return std::nullopt; }
    std::optional<LyricsTrackContext> lyricsContext(const PlayerState&, qint64) const override { return std::nullopt; }
    using SourceDriver::display;
    using SourceDriver::host;

private:
    PlaybackSource source_;
};

// The host's coalescing as a driver sees it: a reading waits 80 ms before it
// lands, and a state a driver shows at once meanwhile must not be undone by
// that landing.
class NowPlayingDriverHost : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ManualClock clock;
    // Only the other clock is advanced. This one stands still, so letting a reading land moves no
    // time for the settings.
    ManualClock settingsClock;
    FakeLoginItem loginItem;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<NowPlayingService> service;
    // The service owns both probes; these pointers are plain views of them and are valid only
    // until it is destroyed.
    HostProbe* selected = nullptr;
    HostProbe* other = nullptr;
    // Titles in the order they were announced, including those replaced before a test looks at the
    // display.
    std::vector<QString> shown;

    void SetUp() override
    {
        settings = std::make_unique<SettingsStore>(dir.filePath(QStringLiteral("settings.json")), settingsClock,
                                                   loginItem);
        // Chosen and delivered before the service exists, so it starts on this source and the
        // tests do not begin with a switch.
        settings->setPlaybackSource(PlaybackSource::localFiles);
        QCoreApplication::processEvents();
        std::vector<std::unique_ptr<SourceDriver>> drivers;
        auto local = std::make_unique<HostProbe>(PlaybackSource::localFiles);
        // The address must be taken before the move, which leaves the local pointer empty.
        selected = local.get();
        drivers.push_back(std::move(local));
        auto subsonic = std::make_unique<HostProbe>(PlaybackSource::subsonic);
        other = subsonic.get();
        drivers.push_back(std::move(subsonic));
        service = std::make_unique<NowPlayingService>(NowPlayingService::Collaborators{
            .settings = *settings,
            .clock = clock,
            .drivers = std::move(drivers),
            .supportDir = dir.filePath(QStringLiteral("support")),
            .log = [](const QString&, const QString&) {},
        });
        QObject::connect(service.get(), &NowPlayingService::displayStateChanged,
                         [this](const PlayerState& state) { shown.push_back(state.track); });
        // Runs the start-up work already queued without letting any time pass.
        advance(0ms);
    }

    void TearDown() override
    {
        // The service was given a reference to the settings, so it has to go first.
        service.reset();
        settings.reset();
    }

    void advance(Clock::Duration d)
    {
        // Events run on both sides of the step: those already queued may start timers, which must
        // count from the old time, and timers that come due may queue more work, which must be
        // done before the test looks.
        QCoreApplication::processEvents();
        clock.advance(d);
        QCoreApplication::processEvents();
    }

    static PlayerState titled(const char* title)
    {
        PlayerState s;
        s.track = QString::fromLatin1(title);
        s.state = QStringLiteral("playing");
        return s;
    }

    // Searches the whole record, since a check of the current display would miss a title that was
    // shown and then replaced.
    bool everShown(const char* title) const
    {
        return std::find(shown.begin(), shown.end(), QString::fromLatin1(title)) != shown.end();
    }
};

TEST_F(NowPlayingDriverHost, AStateShownAtOnceTakesTheWaitingReadingsPlace)
{
    DriverHost& host = selected->host();
    DriverDisplay& display = selected->display();
    display.publish(titled("Reading"));
    EXPECT_EQ(display.upcoming().track, QStringLiteral("Reading")) << "the reading about to land";
    // The reading is known to the driver but not yet visible, which is the gap the rest of the
    // test works in.
    EXPECT_NE(host.displayState().track, QStringLiteral("Reading"));

    // Built from the waiting reading and not from the display, whose older track would otherwise
    // replace the new one.
    PlayerState marked = display.upcoming();
    marked.pending = true;
    display.showInPlaceOfReading(marked);
    advance(80ms);
    EXPECT_EQ(host.displayState().track, QStringLiteral("Reading"));
    EXPECT_TRUE(host.displayState().pending) << "the landing reading did not undo the state shown meanwhile";

    // Nothing waits: shown at once.
    display.showInPlaceOfReading(titled("At once"));
    // No time was advanced, so the state did not pass through the 80 ms wait.
    EXPECT_EQ(host.displayState().track, QStringLiteral("At once"));
    EXPECT_EQ(display.upcoming().track, QStringLiteral("At once"));
}

TEST_F(NowPlayingDriverHost, AStateShownAndCarriedIsAlsoWhatTheWaitingReadingLandsAs)
{
    DriverHost& host = selected->host();
    DriverDisplay& display = selected->display();
    display.publish(titled("Reading"));
    // Does two things: it shows the state now and puts it in the waiting reading's place. Without
    // the second, the landing 80 ms later would bring "Reading" back.
    display.showAndCarry(titled("Carried"));
    EXPECT_EQ(host.displayState().track, QStringLiteral("Carried")) << "shown at once";
    EXPECT_EQ(display.upcoming().track, QStringLiteral("Carried"));
    advance(80ms);
    EXPECT_EQ(host.displayState().track, QStringLiteral("Carried")) << "the landing carried it";
    // The final state alone would not prove this, as the reading could have flashed up in between.
    EXPECT_FALSE(everShown("Reading"));

    // Nothing waits: shown at once all the same.
    display.showAndCarry(titled("Alone"));
    EXPECT_EQ(host.displayState().track, QStringLiteral("Alone"));
}

TEST_F(NowPlayingDriverHost, ASourceNotSelectedNeverSeesTheSelectedSourcesWaitingReading)
{
    selected->display().publish(titled("Selected's reading"));
    DriverHost& host = other->host();
    DriverDisplay& display = other->display();
    // For the driver that is not selected, upcoming() gives what is on display now and reveals
    // nothing of the other's waiting reading.
    EXPECT_EQ(display.upcoming().track, host.displayState().track);

    // Its own reading is dropped, and a state it shows does not take the
    // selected source's reading's place.
    display.publish(titled("Dropped"));
    EXPECT_EQ(display.upcoming().track, host.displayState().track);
    display.showInPlaceOfReading(titled("Other's state"));
    advance(80ms);
    // The selected source's reading lands unchanged although the other driver showed a state while
    // it waited.
    EXPECT_EQ(host.displayState().track, QStringLiteral("Selected's reading"));
    EXPECT_FALSE(everShown("Dropped"));
}

// A driver's own writer says what the display will show without asking the
// host back: it must hear each way its reading stops waiting, or it keeps
// answering with a reading long gone.
TEST_F(NowPlayingDriverHost, ADriversWriterForgetsItsReadingOnceItWaitsNoMore)
{
    DriverDisplay& display = selected->display();
    DriverHost& host = selected->host();

    display.publish(titled("Reading"));
    EXPECT_EQ(display.upcoming().track, QStringLiteral("Reading")) << "waiting";
    advance(80ms);
    // Goes through the host and past the driver's own writer. If the writer still remembered
    // "Reading", upcoming() would return that instead of this newer state.
    host.show(titled("Shown after the landing"));
    EXPECT_EQ(display.upcoming().track, QStringLiteral("Shown after the landing")) << "landed";

    // A reading of what already shows publishes nothing and waits for nothing.
    display.publish(host.displayState());
    // If the writer had noted the equal reading as waiting, no landing would ever come to release
    // it, and this state would stay hidden from upcoming().
    host.show(titled("Shown after the same reading"));
    EXPECT_EQ(display.upcoming().track, QStringLiteral("Shown after the same reading")) << "equal to the display";

    // A reading still waiting when the user leaves the source is dropped.
    display.publish(titled("Left behind"));
    // Leaving and returning take 0 ms, so the 80 ms wait never runs out: the reading is gone
    // because of the switch and not because it landed.
    settings->setPlaybackSource(PlaybackSource::subsonic);
    advance(0ms);
    settings->setPlaybackSource(PlaybackSource::localFiles);
    advance(0ms);
    EXPECT_NE(display.upcoming().track, QStringLiteral("Left behind")) << "dropped with the switch";
    EXPECT_FALSE(everShown("Left behind"));
}

} // namespace
} // namespace larkspin::test
