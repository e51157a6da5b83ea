/*
 * Runs the LRCLIB provider, its request gate and the lyrics engine against a local HTTP server
 * that gives prepared replies. Replies travel through the real event loop, while debounce and
 * back-off follow a ManualClock, so a test may have to both pump events and advance the clock. The
 * first tests call the provider directly with malformed, instrumental and throttled replies; the
 * last puts the engine on top and follows one song from lookup to playback. Routes are registered
 * before the lookup starts, and the request log shows which of them were used.
 */
#include "lyrics/LRCLIBProvider.h"
#include "lyrics/LRCLIBRequestGate.h"
#include "lyrics/LyricsEngine.h"
#include "lyrics/LyricsProviderError.h"

#include "core/async/ManualClock.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TempAppFolders.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace larkspin;
using namespace std::chrono_literals;
using Server = larkspin::test::LoopbackHttpServer;

namespace {

QString timeTag(double seconds)
{
    // Rounds to whole hundredths first, so the parts below come from one integer: 72 s is 7200,
    // giving 7200 / 6000 = 1 minute, 72 % 60 = 12 seconds and no rest, or 01:12.00.
    const int centis = int(std::lround(seconds * 100));
    return QStringLiteral("%1:%2.%3")
        .arg(centis / 6000, 2, 10, QLatin1Char('0'))
        .arg(centis / 100 % 60, 2, 10, QLatin1Char('0'))
        .arg(centis % 100, 2, 10, QLatin1Char('0'));
}

// Forty lines five seconds apart from 10 s; with words, each line is
// "one two" sung as <t>one <t+2>two.
QString lookupLrc(const QString& word, bool words = false)
{
    QString text;
    for (int i = 0; i < 40; ++i) {
        const double t = 10 + i * 5;
        text += QLatin1Char('[') + timeTag(t) + QLatin1Char(']');
        if (words) {
            // The word argument is not used in this branch; the line's own time opens the first
            // word and the second starts 2 s later.
            text += QLatin1Char('<') + timeTag(t) + QStringLiteral(">one <") + timeTag(t + 2) + QStringLiteral(">two");
        } else {
            text += QStringLiteral("%1 %2").arg(word).arg(i);
        }
        text += QLatin1Char('\n');
    }
    return text;
}

// The defaults match lookupSong, so a test states just what should differ.
QJsonObject record(int id, const QString& synced, double duration = 200, const QString& artist = "Artist",
                   bool instrumental = false)
{
    return {{"id", id},        {"trackName", "Song"},           {"artistName", artist},
            {"duration", duration}, {"instrumental", instrumental}, {"syncedLyrics", synced}};
}

Server::Reply body(const QByteArray& data, int status = 200, QList<QPair<QByteArray, QByteArray>> headers = {})
{
    Server::Reply r;
    r.status = status;
    r.reason = "X";
    r.headers = std::move(headers);
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    r.body = data;
    return r;
}

Server::Reply json(const QJsonValue& value)
{
    return body(value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                                : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
}

// Without a duration the provider skips the exact lookup and goes straight to the search.
LyricsTrackContext lookupSong(std::optional<double> duration = 200.0)
{
    LyricsTrackContext c;
    c.source = LyricsSource::appleMusic;
    c.title = "Song";
    c.rawTitle = "Song";
    c.artist = QStringLiteral("Artist");
    c.duration = duration;
    c.videoID = QStringLiteral("track-1");
    c.isPlaying = true;
    return c;
}

bool processUntil(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer timer;
    timer.start();
    // Pumps events for up to ms milliseconds of real time; the ManualClock does not move here.
    while (!done() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // Asked once more, so a condition met during the last pass still counts.
    return done();
}

QByteArray nested(int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); }

} // namespace

TEST(LRCLIBHostileReplies, NothingCrashesAndTheNamedAnswerComesBack)
{
    const QString invalidResponse = QStringLiteral("invalid-response (decode or non-2xx)");
    // The first two records have no usable id and are dropped. Records 2 and 3 are kept with their
    // unreadable fields as missing, so no lyrics come of them, and the last four elements are not
    // objects. The reply itself is valid JSON, hence no error.
    const QByteArray wrongKinds =
        R"([{"id":"1","trackName":"Song","artistName":"Artist","duration":200,"syncedLyrics":"[00:10.00]x"},)"
        R"({"id":1.5,"syncedLyrics":"[00:10.00]x"},)"
        R"({"id":2,"trackName":7,"artistName":[],"duration":"200","instrumental":"no","syncedLyrics":{"a":1}},)"
        R"({"id":3,"trackName":null,"artistName":true,"duration":null,"instrumental":null,"syncedLyrics":null},)"
        R"(7,"text",null,[]])";
    QByteArray manyEmpty = "[";
    for (int i = 0; i < 100'000; ++i) {
        manyEmpty += i ? ",{}" : "{}";
    }
    manyEmpty += "]";
    // A readable record whose lyrics hold a minute count too large for an integer and a long run
    // of opening brackets; no line comes out of it.
    const QByteArray hugeTags =
        QJsonDocument(QJsonArray{record(4, QStringLiteral("[99999999999999999999:00.00]x\n") + QString(20000, '['))})
            .toJson(QJsonDocument::Compact);

    struct Case {
        const char* name;
        QByteArray data;
        // An error means the reply as a whole could not be used. Records dropped one by one leave
        // a valid reply that just has no match, which is an empty answer.
        std::optional<QString> error; // none: an answer without lyrics
    };
    const Case cases[] = {
        {"deep nesting", nested(100'000), invalidResponse},
        {"nesting just inside the limit", nested(1000), std::nullopt},
        {"truncated", R"([{"id":1,"trackName":"So)", invalidResponse},
        {"truncated after a record", R"([{"id":1},)", invalidResponse},
        {"object instead of array", R"({"id":1,"syncedLyrics":"[00:10.00]x"})", invalidResponse},
        {"bare scalar", "42", invalidResponse},
        {"empty body", "", invalidResponse},
        {"invalid UTF-8", "[{\"id\":1,\"trackName\":\"\xff\xfe\xc3(\",\"syncedLyrics\":\"[00:10.00]\xed\xa0\x80\"}]",
         invalidResponse},
        {"wrong kinds in every field", wrongKinds, std::nullopt},
        {"a hundred thousand empty records", manyEmpty, std::nullopt},
        {"hostile LRC inside a record", hugeTags, std::nullopt},
    };
    for (const Case& c : cases) {
        // Search only: the reply's verdict comes straight back.
        {
            Server server;
            server.on("/api/search", body(c.data));
            ManualClock clock;
            QNetworkAccessManager network;
            LRCLIBRequestGate gate(clock, [] { return 0.0; });
            LRCLIBProvider provider(network, gate, clock, {server.baseUrl(), QString(), {}});
            // waitFor runs an event loop until the task ends, so the network request can make
            // progress meanwhile.
            const auto result = QCoro::waitFor(provider.fetchLyrics(lookupSong(std::nullopt), {}));
            if (c.error) {
                ASSERT_FALSE(result) << c.name;
                EXPECT_EQ(result.error().code, *c.error) << c.name;
                EXPECT_EQ(server.requests().size(), 1) << c.name; // the first failure ends the lookup
            } else {
                ASSERT_TRUE(result) << c.name << ": " << result.error().code.toStdString();
                // Two levels: the outer result says the lookup worked, the inner optional that it
                // found nothing.
                EXPECT_FALSE(*result) << c.name;
            }
        }
        // The same body as the exact reply only falls through to the search.
        {
            Server server;
            // Sent with the default status 200, so the body alone makes the exact lookup fail.
            server.on("/api/get", body(c.data));
            server.on("/api/search", json(QJsonArray{record(9, lookupLrc("found"))}));
            ManualClock clock;
            QNetworkAccessManager network;
            LRCLIBRequestGate gate(clock, [] { return 0.0; });
            LRCLIBProvider provider(network, gate, clock, {server.baseUrl(), QString(), {}});
            const auto result = QCoro::waitFor(provider.fetchLyrics(lookupSong(), {}));
            ASSERT_TRUE(result && *result) << c.name;
            EXPECT_TRUE((*result)->lines.front().text.startsWith("found")) << c.name;
        }
    }
}

TEST(LRCLIBExactLookup, InstrumentalEndsTheLookupWithoutSearching)
{
    Server server;
    server.on("/api/get", json(record(1, lookupLrc("la"), 200, "Artist", true)));
    // Would supply lyrics if the lookup went on, so an empty answer shows that it stopped.
    server.on("/api/search", json(QJsonArray{record(2, lookupLrc("found"))}));
    ManualClock clock;
    QNetworkAccessManager network;
    LRCLIBRequestGate gate(clock, [] { return 0.0; });
    LRCLIBProvider provider(network, gate, clock, {server.baseUrl(), QString(), {}});
    const auto result = QCoro::waitFor(provider.fetchLyrics(lookupSong(), {}));
    ASSERT_TRUE(result);
    EXPECT_FALSE(*result);
    EXPECT_TRUE(server.requestsTo("/api/search").isEmpty());
}

TEST(LRCLIBExactLookup, ThrottledExactLookupFallsThroughToASearchThatMeetsTheBackOff)
{
    struct Case {
        QByteArray retryAfter;
        bool searchGoesOut; // near deadline: slept out; far: fails at once
    };
    for (const Case& c : {Case{"2", true}, Case{"120", false}}) {
        Server server;
        server.on("/api/get", body("", 429, {{"retry-after", c.retryAfter}}));
        server.on("/api/search", json(QJsonArray{record(2, lookupLrc("found"))}));
        ManualClock clock;
        QNetworkAccessManager network;
        LRCLIBRequestGate gate(clock, [] { return 0.0; });
        LRCLIBProvider provider(network, gate, clock, {server.baseUrl(), QString(), {}});
        // The task is kept instead of waited for, because the short back-off runs on the manual
        // clock: waiting here with that clock at rest would not end.
        auto task = provider.fetchLyrics(lookupSong(), {});
        // Ends when the 429 has been taken in, seen by the gate's back-off deadline or by a
        // finished task; before that, moving the clock would be too early.
        ASSERT_TRUE(processUntil([&] { return task.isReady() || gate.backoffUntil().has_value(); }));
        // Extra real time in which a search sent too soon would show up.
        processUntil([&] { return task.isReady(); }, 200);
        EXPECT_TRUE(server.requestsTo("/api/search").isEmpty()) << c.retryAfter.toStdString();
        if (!c.searchGoesOut) {
            ASSERT_TRUE(task.isReady());
            const auto result = QCoro::waitFor(std::move(task));
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().code, QStringLiteral("network(lrclib-backing-off)"));
            continue;
        }
        EXPECT_FALSE(task.isReady());
        // One millisecond short of the 2 s asked for by retry-after; the next step completes it.
        clock.advance(1999ms);
        // The condition is never met, so this just lets events run for 100 ms.
        processUntil([] { return false; }, 100);
        EXPECT_TRUE(server.requestsTo("/api/search").isEmpty());
        clock.advance(1ms);
        const auto result = QCoro::waitFor(std::move(task));
        ASSERT_TRUE(result && *result);
        EXPECT_EQ(server.requestsTo("/api/search").size(), 1);
    }
}

namespace {

class LyricsEngineOverHttp : public larkspin::test::TempAppFolders {};

} // namespace

TEST_F(LyricsEngineOverHttp, PlayingSongIsFetchedSelectedAndFollowedThroughSeeksAndPauses)
{
    Server server;
    server.on("/api/get", body("", 404));
    // 3 is 60 s off and 4 is another artist: neither is eligible. 9 and 5 both
    // fit; 5 is 1 s off against 9's 13 s, so it scores higher though it comes last.
    server.on("/api/search",
              json(QJsonArray{record(3, lookupLrc("too long"), 260), record(4, lookupLrc("cover band"), 200, "Nobody Else"),
                              record(9, lookupLrc("close"), 213), record(5, lookupLrc("", true), 201)}));
    ManualClock clock;
    QNetworkAccessManager network;
    LRCLIBRequestGate gate(clock, [] { return 0.0; });
    LRCLIBProvider provider(network, gate, clock, {server.baseUrl(), QString(), {}});
    LyricsEngine engine(provider, clock);

    engine.addConsumer(LyricsConsumer::notch, lookupSong(), 0, false);
    engine.followPlayback(lookupSong(), true, 0, false);
    // Completes the debounce, after which the request goes out. The reply needs real events, and
    // the clock stands still while they run, so the song is at 0.25 s when the lyrics arrive.
    clock.advance(250ms);
    ASSERT_TRUE(processUntil([&] { return engine.state().status == LyricsStatus::success; }))
        << int(engine.state().status);
    EXPECT_EQ(server.requestsTo("/api/get").size(), 1);
    EXPECT_EQ(server.requestsTo("/api/search").size(), 1);
    // A reference, so the checks below see the engine's state as it changes.
    const LyricsState& state = engine.state();
    ASSERT_EQ(state.lines.size(), 40);
    EXPECT_EQ(state.lines.front().text, QStringLiteral("one two")); // record 5, with word timing
    ASSERT_TRUE(state.lines.front().words);
    EXPECT_EQ(state.activeLineIndex, -1);

    // Playing: the ticker moves the line when it is due; words fill the wipe.
    engine.updatePlaybackTime(0.25, false, false);
    clock.advance(9750ms); // 10.0 s: line 0, first word begins
    EXPECT_EQ(state.activeLineIndex, 0);
    EXPECT_NEAR(engine.activeLineWipeProgress(clock.now()), 0.0, 1e-9);
    clock.advance(1000ms); // 11.0: half of "one" (3 of 7 characters over 2 s)
    EXPECT_NEAR(engine.activeLineWipeProgress(clock.now()), 1.5 / 7.0, 1e-6);
    clock.advance(2500ms); // 13.5: half of " two" (4 more characters over 3 s)
    EXPECT_NEAR(engine.activeLineWipeProgress(clock.now()), (3 + 2.0) / 7.0, 1e-6);
    clock.advance(1500ms); // 15.0: line 1
    EXPECT_EQ(state.activeLineIndex, 1);

    // A seek forward applies at once, a seek back too.
    engine.updatePlaybackTime(101, false, true);
    EXPECT_EQ(state.activeLineIndex, 18);
    engine.updatePlaybackTime(31, false, true);
    EXPECT_EQ(state.activeLineIndex, 4);

    // Paused: time stands still, the ticker does not move the line.
    engine.setPlaying(false);
    EXPECT_FALSE(engine.isTickerRunning());
    clock.advance(30s);
    EXPECT_EQ(state.activeLineIndex, 4);
    const double heldProgress = engine.activeLineWipeProgress(clock.now());
    clock.advance(1s);
    EXPECT_DOUBLE_EQ(engine.activeLineWipeProgress(clock.now()), heldProgress);

    // Resumed: it runs on from where it stood.
    engine.setPlaying(true);
    clock.advance(4s); // 35.0
    EXPECT_EQ(state.activeLineIndex, 5);
    // An ordinary sample far behind is held, not applied.
    engine.updatePlaybackTime(12, false, false);
    EXPECT_EQ(state.activeLineIndex, 5);
    // One exact lookup and one search; the seeks, the pause and resuming caused no more.
    EXPECT_EQ(server.requests().size(), 2); // nothing fetched again
}
