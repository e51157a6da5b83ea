/*
 * Drives the service with local-file states and reads from the fake session recorder which
 * scrobble calls they cause. A playing track begins a session, ticks and transport changes feed it
 * progress, and a track change, an idle state or a state without a usable title ends it. The
 * recorder keeps calls in order, so tests can compare the trace as a sequence or pick out one kind
 * of call.
 */
#include "tests/nowplaying/FakeCoordinatorFixture.h"

namespace larkspin::test {
namespace {

class NowPlayingScrobble : public CoordinatorFixture {
protected:
    void showLocal(const PlayerState& state) { showLocalFiles(state); }
    static PlayerState song(const QString& title, const QString& state, double position = 0, double duration = 200)
    {
        return track(title, state, position, duration);
    }
};

TEST_F(NowPlayingScrobble, ATrackChangeEndsTheOldSessionBeforeTheNewOneBegins)
{
    // Pairs each change of the flag with the number of session calls made by then, so a failure
    // shows where it happened. The connection comes after the first track, so that track's own
    // rise is not recorded.
    std::vector<std::pair<bool, std::size_t>> flags;
    showLocal(song(QStringLiteral("One"), QStringLiteral("playing"), 10));
    QObject::connect(service.get(), &NowPlayingService::ownScrobbleSessionActiveChanged,
                     [this, &flags](bool active) { flags.emplace_back(active, sessions.calls.size()); });
    // The title has trailing spaces, and the trace shows the session begun as "Two": the title is
    // trimmed before it is passed on.
    showLocal(song(QStringLiteral("Two  "), QStringLiteral("playing"), 0));
    // The filter drops the progress entries, leaving the order that matters: the old session ends
    // before the new one begins.
    EXPECT_EQ(sessions.trace().filter(QRegularExpression(QStringLiteral("^(begin|end)"))),
              (QStringList{"begin:One", "end:track-change", "begin:Two"}));
    const auto begins = sessions.ofKind(QStringLiteral("begin"));
    EXPECT_EQ(begins[1].track.source, LocalPlaybackSource::localFiles);
    EXPECT_EQ(begins[1].track.artist, QStringLiteral("Artist"));
    // The new session has a later start time of its own and does not inherit that of the first
    // track.
    EXPECT_GT(begins[1].atMs, begins[0].atMs);
    EXPECT_LE(begins[1].atMs, manual.nowMs());
    // The other ends of the own session carry its key, so they never reach
    // another player's session.
    const auto ends = sessions.ofKind(QStringLiteral("end"));
    EXPECT_EQ(ends[0].onlyKey, begins[0].track.trackKey);
    EXPECT_TRUE(service->ownScrobbleSessionActive());
    // The flag never dropped between the two tracks.
    EXPECT_TRUE(flags.empty());
}

TEST_F(NowPlayingScrobble, ProgressFollowsTheTicksAboutOnceASecondAndEveryTransportChange)
{
    showLocal(song(QStringLiteral("One"), QStringLiteral("playing"), 10, 0));
    ASSERT_EQ(sessions.ofKind(QStringLiteral("progress")).size(), 1u);
    // No length: none is passed on.
    EXPECT_FALSE(sessions.ofKind(QStringLiteral("progress"))[0].duration);
    for (int i = 0; i < 20; ++i) {
        advance(250ms);
    }
    // Five seconds of ticks: about one sample a second, none on disk.
    const std::size_t afterPlay = sessions.ofKind(QStringLiteral("progress")).size();
    // One sample comes with the start and about one with each of the five seconds. Twenty ticks
    // each passing on a sample would give about 21.
    EXPECT_GE(afterPlay, 5u);
    EXPECT_LE(afterPlay, 6u);
    EXPECT_NEAR(sessions.calls.back().currentTime, 15, 1);

    advance(300ms);
    // The pause sends its own sample at once, with the position of the pausing state, and does not
    // wait for the next second to be full.
    showLocal(song(QStringLiteral("One"), QStringLiteral("paused"), 15.3, 0));
    EXPECT_EQ(sessions.trace().back(), QStringLiteral("progress:15.3:paused"));
}

TEST_F(NowPlayingScrobble, AnIdleStateOnlyEndsASessionAndNeverBeginsOne)
{
    // A stopped player showing its last track at launch opens nothing.
    showLocal(song(QStringLiteral("One"), QStringLiteral("idle"), 0));
    showLocal(song(QStringLiteral("One"), QStringLiteral("idle"), 0));
    EXPECT_TRUE(sessions.calls.empty());
    EXPECT_FALSE(service->ownScrobbleSessionActive());

    // The same track opens a session as soon as it plays, so it was the idle state that held it
    // back above.
    showLocal(song(QStringLiteral("One"), QStringLiteral("playing"), 0));
    ASSERT_TRUE(service->ownScrobbleSessionActive());
    advance(5s);
    showLocal(song(QStringLiteral("One"), QStringLiteral("idle"), 5));
    EXPECT_EQ(sessions.trace().back(), QStringLiteral("end:idle"));
    EXPECT_FALSE(service->ownScrobbleSessionActive());

    // Another track shown while stopped ends the open one and begins nothing.
    showLocal(song(QStringLiteral("One"), QStringLiteral("playing"), 5));
    // Two changes at once, a new title and an idle state. The reason given is "idle", not
    // "track-change", and no begin for "Two" follows.
    showLocal(song(QStringLiteral("Two"), QStringLiteral("idle"), 0));
    EXPECT_EQ(sessions.trace().filter(QStringLiteral("begin")), (QStringList{"begin:One", "begin:One"}));
    EXPECT_EQ(sessions.trace().back(), QStringLiteral("end:idle"));
}

TEST_F(NowPlayingScrobble, AStateWithoutARealTrackEndsTheSessionAsMissing)
{
    showLocal(song(QStringLiteral("One"), QStringLiteral("playing"), 10));
    // This title counts as no track even though the state says playing, so the session ends with a
    // reason of its own.
    showLocal(song(QStringLiteral("Loading..."), QStringLiteral("playing"), 0));
    EXPECT_EQ(sessions.trace().back(), QStringLiteral("end:missing-track"));
    EXPECT_FALSE(service->ownScrobbleSessionActive());
    // A title of spaces is no track either, but the session is already closed, so no second end is
    // sent.
    showLocal(song(QStringLiteral("   "), QStringLiteral("playing"), 0));
    EXPECT_EQ(sessions.ofKind(QStringLiteral("end")).size(), 1u);
}

} // namespace
} // namespace larkspin::test
