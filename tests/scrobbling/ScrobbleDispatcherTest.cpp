/*
 * Checks which plays are submitted, with what cleaned text and rounded numbers, and how they get
 * from the playback store's thread to the services. The policy tests call pure functions on a
 * track descriptor. The dispatcher tests post session events, then run the pending jobs through
 * the event loop or by a direct call, and look at what the recording services received. The source
 * switches are consulted at that later point, so the order of posting, switching and running
 * matters.
 */
#include "core/UserDefaults.h"
#include "scrobbling/ScrobbleDispatchPolicy.h"
#include "scrobbling/ScrobbleDispatcher.h"
#include "scrobbling/ScrobblePreferences.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace larkspin {
namespace {

// Keeps calls in arrival order and takes no lock, which is enough because the dispatcher calls
// services on the test's own thread.
class RecordingService final : public ScrobbleService {
public:
    QStringList announced;
    std::vector<ScrobblePlay> queued;
    void announceNowPlaying(const QString& artist, const QString& track, const QString& album) override
    {
        announced << artist + QStringLiteral("|") + track + QStringLiteral("|") + album;
    }
    void enqueue(const ScrobblePlay& play) override { queued.push_back(play); }
};

// The album has spaces around it on purpose, so a result of "Album" proves that it was trimmed.
ScrobbleTrackDescriptor track(LocalPlaybackSource source, const QString& title, const QString& artist = QStringLiteral("Band"))
{
    return {source, QStringLiteral("key"), title, artist, QStringLiteral(" Album ")};
}

TEST(ScrobbleDispatchPolicy, ThePlaysThatAreSubmittedAndHow)
{
    struct Case {
        const char* name;
        double played;
        std::optional<double> duration;
        bool sent;
        std::optional<qint64> sentDuration;
    };
    // A play counts from half the track's length or 240 s, whichever is less: 150 s for a 300 s
    // track, but 240 s rather than 300 s for a 600 s one. An unknown length needs the full 240 s.
    // The 25 s track fails on its length alone, as 20 s is already more than half of it.
    const std::vector<Case> cases{
        {"a 25 s track is too short", 20, 25, false, {}},
        {"no length needs 240 s (200 s)", 200, std::nullopt, false, {}},
        {"no length needs 240 s (240 s)", 240, std::nullopt, true, std::nullopt},
        {"a 600 s track from 240 s", 240, 600, true, 600},
        {"a 600 s track not at 239 s", 239.9, 600, false, {}},
        {"a 300 s track from 150 s", 150, 300, true, 300},
        {"half a second rounds away from zero", 200, 215.5, true, 216},
        {"just under half rounds down", 200, 215.49, true, 215},
        {"an impossible length is never sent", 1e300, 1e300, false, {}},
    };
    for (const Case& c : cases) {
        const auto play = ScrobbleDispatchPolicy::submission(track(LocalPlaybackSource::localFiles, QStringLiteral("Song")),
                                                             1'700'000'000'999, c.played, c.duration);
        ASSERT_EQ(play.has_value(), c.sent) << c.name;
        if (play) {
            EXPECT_EQ(play->durationSeconds, c.sentDuration) << c.name;
            // 999 ms after a whole second: that second.
            EXPECT_EQ(play->timestamp, 1'700'000'000) << c.name;
            EXPECT_EQ(play->album, QStringLiteral("Album")) << c.name;
        }
    }
    // Texts that clean down to nothing send nothing.
    EXPECT_FALSE(ScrobbleDispatchPolicy::submission(track(LocalPlaybackSource::youtube, QStringLiteral("(Official Video)")),
                                                    0, 300, 300));
    // Here the title is fine and only the artist cleans down to nothing; one empty text is enough
    // to send nothing.
    EXPECT_FALSE(ScrobbleDispatchPolicy::announcement(track(LocalPlaybackSource::music, QStringLiteral("Song"), QStringLiteral(" - "))));
    // YouTube's "Artist - Title" form is split.
    const auto fromYouTube = ScrobbleDispatchPolicy::announcement(
        track(LocalPlaybackSource::youtube, QStringLiteral("Other - Song (Official Video)"), QStringLiteral("Band VEVO")));
    // The artist named in the title wins over the uploader "Band VEVO", and the bracketed note is
    // gone from the track.
    ASSERT_TRUE(fromYouTube);
    EXPECT_EQ(fromYouTube->artist, QStringLiteral("Other"));
    EXPECT_EQ(fromYouTube->track, QStringLiteral("Song"));
}

TEST(ScrobbleDispatcher, HandsEventsFromTheStoreThreadToEveryServiceWhileTheSourceIsOn)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("d.ini")));
    ScrobblePreferences preferences(defaults);
    RecordingService lastfm;
    RecordingService listenbrainz;
    // Declared after the preferences and services it points to, so it is destroyed before them.
    ScrobbleDispatcher dispatcher(preferences, {&lastfm, &listenbrainz});

    std::thread store([&] {
        dispatcher.sessionStarted(track(LocalPlaybackSource::subsonic, QStringLiteral("Song (feat. X)")));
        dispatcher.sessionQualified(track(LocalPlaybackSource::subsonic, QStringLiteral("Song")), 1'700'000'000'500, 120,
                                    215.5);
        dispatcher.sessionQualified(track(LocalPlaybackSource::spotify, QStringLiteral("Other")), 1'700'000'000'500, 300,
                                    std::nullopt);
    });
    // Joining first makes sure all three events are posted before the switch changes and the jobs
    // run.
    store.join();
    // Nothing reaches a service from the store's thread.
    EXPECT_TRUE(lastfm.announced.isEmpty());
    // The switch is read when the job runs, not when the play closed.
    preferences.setEnabled(LocalPlaybackSource::spotify, false);
    // The jobs run here, on the test's thread, and only now is the Spotify play dropped.
    QCoreApplication::processEvents();

    for (RecordingService* service : {&lastfm, &listenbrainz}) {
        EXPECT_EQ(service->announced, QStringList{"Band|Song|Album"});
        // The Spotify play lasted 300 s, past the 240 s needed without a length, so only its
        // switch can have kept it out.
        ASSERT_EQ(service->queued.size(), 1u);
        EXPECT_EQ(service->queued[0].track, QStringLiteral("Song"));
        EXPECT_EQ(service->queued[0].timestamp, 1'700'000'000);
        // 215.5 s rounds to 216, and 120 s played is more than half of that length.
        EXPECT_EQ(service->queued[0].durationSeconds, 216);
    }
}

TEST(ScrobbleDispatcher, PendingJobsRunAtOnceWhenAskedAndOnlyOnce)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("d.ini")));
    ScrobblePreferences preferences(defaults);
    RecordingService service;
    ScrobbleDispatcher dispatcher(preferences, {&service});
    dispatcher.sessionQualified(track(LocalPlaybackSource::localFiles, QStringLiteral("Song")), 0, 300, std::nullopt);
    // Delivers on the calling thread without the event loop, for a caller that can't wait for the
    // loop to turn.
    dispatcher.runPendingJobs();
    EXPECT_EQ(service.queued.size(), 1u);
    // Whatever is still posted to the event loop must find no job left, or the play would be
    // queued twice.
    QCoreApplication::processEvents();
    EXPECT_EQ(service.queued.size(), 1u);
}

} // namespace
} // namespace larkspin
