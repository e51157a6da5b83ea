// A YouTube playlist run through the real road: the coordinator and its
// YouTube driver over the bridge, the native-messaging host and a headless
// Chromium whose tab plays a scripted page. The tab knows nothing of the
// list; the run hands each next track back and the coordinator opens it.
#include "bridge/wire/YouTubeBridgeConstants.h"
#include "library/PlaylistStore.h"
#include "library/YouTubeAddress.h"
#include "tests/library/QueueFakes.h"
#include "tests/nowplaying/YouTubeChromiumWorld.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

// The page's time runs at four times the wall clock while it plays. The
// first track ends and the site's autoplay moves on; the second reports its
// end and the autoplay follows a second later; on the third the user opens
// a video of their own.
QByteArray runPage()
{
    return test::ChromiumRoad::pageScript(YouTubeBridgeConstants::token(), QStringLiteral(R"JS(
const tab = { url: "https://www.youtube.com/watch?v=abcdefghijk", playing: false, time: 1, duration: 200, seq: 0 };
function state(reason) {
  tab.seq += 1;
  const videoId = videoOf(tab.url);
  return { url: tab.url, videoId, title: "Run " + (videoId || ""), duration: tab.duration, currentTime: tab.time,
           playing: tab.playing, volume: 1, muted: false, playbackRate: 1, captionsEnabled: false,
           theaterEnabled: false, fullscreenEnabled: false, readyState: 4, uuid: "tab-1", seq: tab.seq,
           updatedAtMs: Date.now(), v: 16, eventReason: reason };
}
function open(url, duration) {
  tab.url = url; tab.time = 0; tab.playing = true; tab.duration = duration;
}
setInterval(() => {
  if (tab.playing) tab.time += 1;
  const video = videoOf(tab.url);
  let reason = "tick";
  if (video === "runtrack001" && tab.time >= 28) {
    open("https://www.youtube.com/watch?v=autoplay001", 200);
  } else if (video === "runtrack002" && tab.playing && tab.time >= 10) {
    tab.playing = false; reason = "ended";
    setTimeout(() => open("https://www.youtube.com/watch?v=autoplay002", 200), 1000);
  } else if (video === "runtrack003" && tab.time >= 4) {
    open("https://www.youtube.com/watch?v=elsewhere01", 200);
    tab.time = 1;
  }
  report(reason);
}, 250);
function act(command, params) {
  switch (command) {
    case "play": tab.playing = true; return true;
    case "pause": tab.playing = false; return true;
    case "playPause": case "toggle": tab.playing = !tab.playing; return true;
    case "openURL": {
      const url = params && params.url;
      const video = url && videoOf(url);
      if (!video) return false;
      open(url, video === "runtrack001" ? 30 : video === "runtrack002" ? 10 : 200);
      return true;
    }
    case "seekToTime": tab.time = (params && params.seconds) || 0; return true;
    case "queryState": case "showTab": return true;
    default: return false;
  }
}
)JS"));
}

TEST(PlaylistRunChromiumIntegrationTest, AThreeTrackRunMovesOnAtEachEndAndStopsAtTheUsersOwnVideo)
{
    test::ChromiumRoad::Options options;
    options.backgroundScript = runPage();
    test::YouTubeChromiumWorld world(options);
    const test::YouTubeChromiumWorld::Started started = world.start();
    if (started.outcome == test::YouTubeChromiumWorld::Outcome::skipped) {
        GTEST_SKIP() << started.why.toStdString();
    }
    ASSERT_EQ(started.outcome, test::YouTubeChromiumWorld::Outcome::ready) << started.why.toStdString();

    QStringList runLines;
    PlaylistStore store(world.clock,
                        test::storeDeps(nullptr, [&](const QString& message, const QString&) { runLines << message; }));
    QStringList opened;
    // As the composition root does: every displayed state goes to the run,
    // and the track it hands back opens in the tab.
    QObject::connect(world.service.get(), &NowPlayingService::displayStateChanged, &store, [&] {
        const std::optional<Track> next = store.syncWithPlayback(world.service->displayState(),
                                                                 PlaybackSource::youtube, QStringLiteral("off"));
        if (next) {
            opened << next->videoID;
            world.service->play(YouTubeAddress::watchURL(next->videoID));
        }
    });

    Playlist list;
    list.id = QStringLiteral("PLrun");
    list.title = QStringLiteral("Run");
    for (const char* video : {"runtrack001", "runtrack002", "runtrack003"}) {
        Track t;
        t.id = t.videoID = QString::fromLatin1(video);
        list.items << t;
    }
    store.activatePlaylist(list, list.items[0], 0);
    world.service->play(YouTubeAddress::watchURL(QStringLiteral("runtrack001")));

    const auto trace = [&] { return (world.describe() + QLatin1Char('\n') + runLines.join('\n')).toStdString(); };
    ASSERT_TRUE(test::waitUntil([&] { return opened.contains(QStringLiteral("runtrack002")); }, 30000)) << trace();
    ASSERT_TRUE(test::waitUntil([&] { return store.activeTrackId() == QStringLiteral("runtrack002"); }, 15000))
        << trace();
    ASSERT_TRUE(test::waitUntil([&] { return opened.contains(QStringLiteral("runtrack003")); }, 20000)) << trace();
    ASSERT_TRUE(test::waitUntil([&] { return !store.activePlaylistId().has_value(); }, 20000)) << trace();
    EXPECT_EQ(opened, (QStringList{"runtrack002", "runtrack003"}));
    EXPECT_TRUE(runLines.contains(
        QStringLiteral("queue exit source=youtube playlist=PLrun reason=user-navigation video=elsewhere01")))
        << trace();
}

} // namespace
} // namespace larkspin
