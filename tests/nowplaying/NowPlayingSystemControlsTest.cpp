/*
 * Exercises the link between the system's media controls and the playback service, in both
 * directions. The mapping from command to player action is a static function of the command and
 * the shown state, so its test needs no fixture. The other two tests start the coordinator on
 * local files first and then look at the calls the fake source recorded, or at the lyrics context
 * the service builds from the source's snapshot.
 */
#include "tests/nowplaying/FakeCoordinatorFixture.h"

namespace larkspin::test {
namespace {

TEST(NowPlayingSystemCommands, MapToTheActionEveryPlayPauseControlSends)
{
    using Command = SystemNowPlaying::Command;
    PlayerState playing;
    playing.state = QStringLiteral("playing");
    PlayerState paused;
    paused.state = QStringLiteral("paused");
    struct Case {
        Command command;
        // A reference, so the two states above must outlive the table.
        const PlayerState& display;
        std::optional<PlayerAction> action;
    };
    // Play while playing and pause while paused give no action, so a repeated command cannot flip
    // the state. Pause while playing goes out as toggle.
    const Case cases[] = {
        {Command::togglePlayPause, playing, PlayerAction::toggle},
        {Command::togglePlayPause, paused, PlayerAction::resume},
        {Command::play, paused, PlayerAction::resume},
        {Command::play, playing, std::nullopt},
        {Command::pause, playing, PlayerAction::toggle},
        {Command::pause, paused, std::nullopt},
        {Command::next, paused, PlayerAction::next},
        {Command::previous, playing, PlayerAction::prev},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NowPlayingService::actionForSystemCommand(c.command, c.display), c.action)
            << int(c.command) << " " << c.display.state.toStdString();
    }
}

using NowPlayingSystemControls = CoordinatorFixture;

TEST_F(NowPlayingSystemControls, MediaKeysReachTheSelectedSource)
{
    start(PlaybackSource::localFiles);
    emit systemInfo.commandReceived(SystemNowPlaying::Command::next);
    // No playing state was set up, so the toggle is expected to arrive as resume.
    emit systemInfo.commandReceived(SystemNowPlaying::Command::togglePlayPause);
    settle();
    EXPECT_TRUE(localFiles.calls.contains(QStringLiteral("next")));
    EXPECT_TRUE(localFiles.calls.contains(QStringLiteral("resume")));
}

TEST_F(NowPlayingSystemControls, LyricsContextFollowsTheDisplayAndTheActiveTrack)
{
    localFiles.snapshot.track = QStringLiteral("Song");
    localFiles.snapshot.artist = QStringLiteral("Band");
    // Two spaces are not an album name: the context must report no album at all.
    localFiles.snapshot.album = QStringLiteral("  ");
    localFiles.snapshot.state = QStringLiteral("playing");
    localFiles.snapshot.duration = 200;
    localFiles.trackId = QStringLiteral("track-7");
    start(PlaybackSource::localFiles);
    advance(200ms);

    const auto context = service->currentLyricsTrackContext();
    ASSERT_TRUE(context);
    EXPECT_EQ(context->source, LyricsSource::localFiles);
    EXPECT_EQ(context->title, QStringLiteral("Song"));
    EXPECT_EQ(context->videoID, std::optional<QString>(QStringLiteral("track-7")));
    EXPECT_EQ(context->album, std::nullopt);
    EXPECT_TRUE(context->isPlaying);
}

} // namespace
} // namespace larkspin::test
