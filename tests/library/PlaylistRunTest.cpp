/*
 * Feeds PlaylistStore a scripted series of tab states and checks what it answers, with no browser
 * involved. Each table row starts a run in a new store; its steps move a manual clock, then pass
 * one PlayerState to syncWithPlayback and compare the track handed back. The store remembers ends,
 * requests and waits between steps, so their order and spacing are part of the case. After the
 * last step the row checks either the active track or the exit reason in the log. A second test
 * repeats the call for other sources and expects the run to stay as it was.
 */
#include "library/PlaylistStore.h"

#include "core/async/ManualClock.h"
#include "tests/library/QueueFakes.h"

#include <gtest/gtest.h>

#include <vector>

namespace larkspin {
namespace {

// Six padded digits give the 11 characters of a YouTube video ID: runVideo(2) is "video000002".
QString runVideo(int n)
{
    return QStringLiteral("video%1").arg(n, 6, 10, QLatin1Char('0'));
}

// Also 11 characters long, but tabList never produces it, so it always counts as a video outside
// the list.
const QString foreign = QStringLiteral("elsewhere01");

// Track IDs ("t0") and video IDs ("video000000") differ on purpose: the checks expect
// activeTrackId to be the video ID, so mixing the two up would fail.
Playlist tabList(int count)
{
    Playlist p;
    p.id = QStringLiteral("PL");
    p.title = QStringLiteral("Run");
    for (int i = 0; i < count; ++i) {
        Track t;
        t.id = QStringLiteral("t%1").arg(i);
        t.videoID = runVideo(i);
        p.items << t;
    }
    return p;
}

// The helpers below fill this by position, so the member order must stay as it is. The wait counts
// from the previous step, not from the start of the row.
struct Step {
    int afterMs;
    QString video; // the tab's video; empty: an address without one
    QString state;
    double position = 0;
    double duration = 0;
    QString returned = {}; // the video the tab must open, or empty
};

Step shows(int afterMs, const QString& video, double position = 0, double duration = 0)
{
    return {afterMs, video, QStringLiteral("playing"), position, duration};
}
// The duration stays 0, so the end is told by the state text alone and not by the position coming
// near a duration.
Step ended(int afterMs, const QString& video, double position)
{
    return {afterMs, video, QStringLiteral("ended"), position, 0};
}
Step idle(int afterMs, QString returned = {})
{
    return {afterMs, QString(), QStringLiteral("idle"), 0, 0, std::move(returned)};
}
// Wraps another step and adds the answer expected to it: opens(shows(0, foreign), runVideo(1))
// shows a foreign video and requires the store to ask for video 1.
Step opens(Step step, const QString& video)
{
    step.returned = video;
    return step;
}

struct RunCase {
    const char* name;
    int count;
    int start;
    // Passed to the store unchanged, so " ALL " and "One" also cover spaces and letter case.
    QString repeat;
    std::vector<Step> steps;
    QString activeTrack; // at the end; empty when the run is over
    // Null means the run must still be active; otherwise this is the reason in the last log line,
    // and activeTrack is not looked at.
    const char* exit = nullptr;
};

TEST(PlaylistRunTest, TheRunFollowsTheTabThroughItsEdges)
{
    // The waits sit right at their limits. In the idle row the tab turns idle at 100 ms; at 999 ms
    // it has been idle for 899 ms and nothing happens, at 1000 ms the 900 ms are full and video 1
    // is due. After a request a foreign video is tolerated at 2199 ms, and at 2200 ms the run
    // moves on to video 2. Going back from 100 to 99.5 keeps the end, while 98.9 cancels it, so
    // the foreign video that follows counts as the user's own choice.
    const RunCase cases[] = {
        {"the chosen track's wait ignores other videos, idle and ends",
         3, 0, "off",
         {shows(0, foreign), idle(1000), idle(1500), ended(500, foreign, 300), shows(500, runVideo(0))},
         runVideo(0)},
        {"an idle tab moves on after exactly 0.9 s",
         3, 0, "off",
         {shows(0, runVideo(0)), idle(100), idle(899), idle(1, runVideo(1))},
         runVideo(1)},
        {"an idle tab still opening the requested track is not moved on again",
         4, 0, "off",
         {shows(0, runVideo(0)), idle(0), idle(900, runVideo(1)), idle(100), idle(1000), idle(1100, runVideo(2))},
         runVideo(2)},
        {"other videos are tolerated for 2.2 s after a request",
         4, 0, "off",
         {shows(0, runVideo(0)), ended(0, runVideo(0), 10), opens(shows(0, foreign), runVideo(1)),
          shows(2199, foreign), opens(shows(1, foreign), runVideo(2))},
         runVideo(2)},
        {"the requested track arriving confirms it",
         3, 0, "off",
         {shows(0, runVideo(0)), ended(0, runVideo(0), 10), opens(shows(0, foreign), runVideo(1)),
          shows(300, runVideo(1))},
         runVideo(1)},
        {"half a second back keeps the end", 3, 0, "off",
         {shows(0, runVideo(0)), ended(0, runVideo(0), 100), shows(0, runVideo(0), 99.5),
          opens(shows(0, foreign), runVideo(1))},
         runVideo(1)},
        {"more than a second back is a new start", 3, 0, "off",
         {shows(0, runVideo(0)), ended(0, runVideo(0), 100), shows(0, runVideo(0), 98.9), shows(0, foreign)},
         {}, "user-navigation"},
        {"below 2 s any position under 1 is a new start", 3, 0, "off",
         {shows(0, runVideo(0)), ended(0, runVideo(0), 1.5), shows(0, runVideo(0), 0.5), shows(0, foreign)},
         {}, "user-navigation"},
        {"a 3 s track has reached its end from the start", 3, 0, "off",
         {shows(0, runVideo(0)), shows(0, runVideo(0), 0, 3), opens(shows(0, foreign), runVideo(1))},
         runVideo(1)},
        {"without a duration only the ended state counts", 3, 0, "off",
         {shows(0, runVideo(0)), shows(0, runVideo(0), 500, 0), shows(0, foreign)},
         {}, "user-navigation"},
        {"the last track's end with the tab moving on", 3, 2, "off",
         {shows(0, runVideo(2)), ended(0, runVideo(2), 10), shows(0, foreign)},
         {}, "left-playlist-no-next"},
        {"the last track's end with the tab idle", 3, 2, "off",
         {shows(0, runVideo(2)), ended(0, runVideo(2), 10), idle(0), idle(900)},
         {}, "idle-no-next"},
        {"repeat all starts the list again", 3, 2, " ALL ",
         {shows(0, runVideo(2)), ended(0, runVideo(2), 10), opens(shows(0, foreign), runVideo(0))},
         runVideo(0)},
        {"repeat one asks for the same track again", 3, 1, "One",
         {shows(0, runVideo(1)), ended(0, runVideo(1), 10), opens(shows(0, foreign), runVideo(1))},
         runVideo(1)},
        {"repeat one adopts another track of the list that starts from its beginning", 3, 0, "one",
         {shows(0, runVideo(0)), ended(0, runVideo(0), 100), shows(0, runVideo(2), 0)},
         runVideo(2)},
        {"an unknown repeat text is off", 3, 2, "sometimes",
         {shows(0, runVideo(2)), ended(0, runVideo(2), 10), shows(0, foreign)},
         {}, "left-playlist-no-next"},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clock;
        QStringList logs;
        // The log callback holds a reference to logs, which is declared first and so outlives the
        // store.
        PlaylistStore store(clock, test::storeDeps(nullptr, [&](const QString& m, const QString&) { logs << m; }));
        const Playlist list = tabList(c.count);
        store.activatePlaylist(list, list.items[c.start], c.start);
        int n = 0;
        for (const Step& step : c.steps) {
            SCOPED_TRACE(n++);
            // The clock moves before the state is handed over, so the store sees the step at the
            // end of its wait.
            clock.advance(std::chrono::milliseconds(step.afterMs));
            PlayerState state;
            state.url = step.video.isEmpty() ? QStringLiteral("https://www.youtube.com/")
                                             : QStringLiteral("https://www.youtube.com/watch?v=") + step.video;
            state.state = step.state;
            state.position = step.position;
            state.duration = step.duration;
            const std::optional<Track> next = store.syncWithPlayback(state, PlaybackSource::youtube, c.repeat);
            // No track compares as an empty string, so a step without an expected video also
            // asserts that the store asks for nothing.
            EXPECT_EQ(next ? next->videoID : QString(), step.returned);
        }
        if (c.exit) {
            EXPECT_EQ(store.activePlaylistId(), std::nullopt);
            EXPECT_EQ(logs.last(), QStringLiteral("queue exit source=youtube playlist=PL reason=%1").arg(c.exit));
        } else {
            EXPECT_EQ(store.activePlaylistId(), QStringLiteral("PL"));
            EXPECT_EQ(store.activeTrackId(), c.activeTrack);
        }
        // This exit writes two lines: one naming the video, then the general one checked above.
        // Hence the look at the line before the last.
        if (QLatin1String(c.exit ? c.exit : "") == QLatin1String("user-navigation")) {
            EXPECT_EQ(logs[logs.size() - 2],
                      QStringLiteral("queue exit source=youtube playlist=PL reason=user-navigation video=") + foreign);
        }
    }
}

TEST(PlaylistRunTest, OnlyYouTubeUpdatesTouchTheRun)
{
    ManualClock clock;
    PlaylistStore store(clock, test::storeDeps(nullptr, [](const QString&, const QString&) {}));
    const Playlist list = tabList(3);
    store.activatePlaylist(list, list.items[0], 0);
    // Far beyond the 0.9 s and 2.2 s limits of the table, so neither of those waits can explain
    // why the run stays put.
    clock.advance(std::chrono::seconds(10));
    PlayerState state;
    state.url = QStringLiteral("https://www.youtube.com/watch?v=") + foreign;
    state.state = QStringLiteral("playing");
    // One store serves all four sources, so a change caused by one would also show in the rounds
    // after it.
    for (PlaybackSource other : {PlaybackSource::music, PlaybackSource::spotify, PlaybackSource::subsonic,
                                 PlaybackSource::localFiles}) {
        EXPECT_EQ(store.syncWithPlayback(state, other, QStringLiteral("all")), std::nullopt);
        EXPECT_EQ(store.activePlaylistId(), QStringLiteral("PL"));
        EXPECT_EQ(store.activeTrackId(), runVideo(0));
    }
}

} // namespace
} // namespace larkspin
