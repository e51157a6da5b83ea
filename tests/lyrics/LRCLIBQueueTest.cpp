/*
 * Checks on a manual clock how lookups queue for the request gate, which durations allow an exact
 * query, and how the lyrics engine treats playback positions that are NaN or infinite. The queue
 * test replaces the network with a transport that logs a request, sleeps one second and answers,
 * so advancing the clock decides which lookup finishes and which goes out next. The engine test
 * uses a provider with four fixed lines instead, so the active line index shows where the song
 * clock stands.
 */
#include "lyrics/LRCLIBProvider.h"
#include "lyrics/LRCLIBRequestGate.h"
#include "lyrics/LyricsEngine.h"
#include "lyrics/LyricsProviderError.h"

#include "core/async/ManualClock.h"
#include "tests/support/TempAppFolders.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QJsonObject>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace larkspin;
using namespace std::chrono_literals;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The title is echoed back in the record, which lets the queue test tell which lookup a result
// belongs to. The text is Latin so that the exact hit is enough and no search follows.
QByteArray latinRecord(const QString& title)
{
    QString synced;
    for (int i = 0; i < 40; ++i) {
        synced += QStringLiteral("[%1:%2.00]la la %3\n")
                      .arg(i * 5 / 60, 2, 10, QLatin1Char('0'))
                      .arg(i * 5 % 60, 2, 10, QLatin1Char('0'))
                      .arg(i);
    }
    const QJsonObject record{{QStringLiteral("id"), 1},
                             {QStringLiteral("trackName"), title},
                             {QStringLiteral("artistName"), QStringLiteral("Artist")},
                             {QStringLiteral("duration"), 200},
                             {QStringLiteral("instrumental"), false},
                             {QStringLiteral("syncedLyrics"), synced}};
    return QJsonDocument(record).toJson(QJsonDocument::Compact);
}

LyricsTrackContext song(const QString& title, std::optional<double> duration = 200.0)
{
    LyricsTrackContext c;
    c.source = LyricsSource::appleMusic;
    c.title = title;
    c.rawTitle = title;
    c.artist = QStringLiteral("Artist");
    c.duration = duration;
    return c;
}

// Every request takes one second of the manual clock and answers the exact
// lookup with a Latin record, so one lookup is one request.
struct SlowTransport {
    ManualClock& clock;
    QStringList sent; // track names, in the order the requests went out

    // The returned function keeps a pointer to this object, so the object must outlive the
    // provider that holds the function.
    LRCLIBProvider::Transport transport()
    {
        return [this](QNetworkRequest request, std::stop_token token) -> QCoro::Task<Result<HttpReply>> {
            const QString track = QUrlQuery(request.url()).queryItemValue(QStringLiteral("track_name"));
            // Logged before the sleep, so the list shows what was sent, including a request that
            // is cancelled later.
            sent.append(track);
            // The sleep yields false when the token is stopped, and the request then ends as a
            // cancellation without waiting out its second.
            const bool slept = co_await clock.sleep(1s, token);
            if (!slept) {
                co_return tl::unexpected(LyricsCancellation::error());
            }
            co_return HttpReply{200, {}, latinRecord(track)};
        };
    }
};

} // namespace

TEST(LRCLIBQueue, CancelledWaiterNeverSendsAndDoesNotHoldUpTheNext)
{
    struct Case {
        const char* name;
        int cancelled;            // which of the three lookups goes stale
        QStringList sentAfterOne; // requests out once the first second passed
        QStringList sentInTheEnd;
    };
    // Cancelling B lets C follow A directly, and cancelling C leaves only A and B. Cancelling A,
    // which is already out, frees the gate for B, so A stays in the list though it gets no answer.
    const Case cases[] = {
        {"middle waiter", 1, {"A", "C"}, {"A", "C"}},
        {"last waiter", 2, {"A", "B"}, {"A", "B"}},
        {"holder in flight", 0, {"A", "B"}, {"A", "B", "C"}},
    };
    for (const Case& c : cases) {
        ManualClock clock;
        QNetworkAccessManager network;
        LRCLIBRequestGate gate(clock, [] { return 0.0; });
        SlowTransport transport{clock, {}};
        LRCLIBProvider provider(network, gate, clock, {QUrl(QStringLiteral("https://lyrics.test")), QString(),
                                              transport.transport()});
        std::stop_source stops[3];
        const QString titles[3] = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
        std::vector<QCoro::Task<LyricsFetchResult>> tasks;
        for (int i = 0; i < 3; ++i) {
            // A task starts running as soon as it is created, so A has sent its request and B and
            // C are waiting at the gate before the loop ends.
            tasks.push_back(provider.fetchLyrics(song(titles[i]), stops[i].get_token()));
        }
        EXPECT_EQ(transport.sent, QStringList{"A"}) << c.name;
        EXPECT_EQ(gate.waiterCount(), 2u) << c.name;

        stops[c.cancelled].request_stop();
        // When the holder itself is cancelled, B must go out without the clock moving. An advance
        // here would also finish B and send C, and the list would no longer show that.
        if (c.cancelled != 0) {
            clock.advance(1s);
        }
        // The live lookups go out back to back: the stale one neither sends
        // nor makes anyone wait for it.
        EXPECT_EQ(transport.sent, c.sentAfterOne) << c.name;
        // Two separate steps, because a request starts its second only after the one before it has
        // finished.
        clock.advance(1s);
        clock.advance(1s);
        EXPECT_EQ(transport.sent, c.sentInTheEnd) << c.name;
        EXPECT_FALSE(gate.isBusy()) << c.name;
        EXPECT_EQ(gate.waiterCount(), 0u) << c.name;
        for (int i = 0; i < 3; ++i) {
            // Checked before waiting, since waiting on an unfinished task would hang with nobody
            // left to advance the clock.
            ASSERT_TRUE(tasks[i].isReady()) << c.name << " " << i;
            const LyricsFetchResult result = QCoro::waitFor(std::move(tasks[i]));
            if (i == c.cancelled) {
                ASSERT_FALSE(result) << c.name;
                EXPECT_TRUE(LyricsCancellation::isCancellation(result.error())) << c.name;
            } else {
                ASSERT_TRUE(result && *result) << c.name << " " << i;
                EXPECT_EQ((*result)->title, titles[i]);
            }
        }
    }
}

TEST(LRCLIBQueue, ExactQueryDurationEdges)
{
    struct Case {
        std::optional<double> duration;
        std::optional<qint64> seconds; // none: search only
    };
    // The duration is rounded first and must then lie within 1 to 3600: 3600.4 becomes 3600 and
    // passes, 3600.5 becomes 3601 and does not, 0.4 becomes 0 and does not, 0.5 becomes 1 and
    // passes. Values that are not finite or far too large give no exact query.
    const Case cases[] = {
        {3600.4, 3600}, {3600.5, std::nullopt}, {0.4, std::nullopt}, {0.5, 1},  {1.0, 1},
        {std::nullopt, std::nullopt}, {kNaN, std::nullopt}, {kInf, std::nullopt}, {-kInf, std::nullopt},
        {-1, std::nullopt},           {1e300, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto query = LRCLIBProvider::exactQuery(song(QStringLiteral("Song"), c.duration));
        const std::optional<qint64> seconds =
            query ? std::optional<qint64>(query->durationSeconds) : std::optional<qint64>();
        EXPECT_EQ(seconds, c.seconds) << c.duration.value_or(-999);
    }
}

namespace {

// Answers without suspending, with lines at 10, 20, 30 and 40 s, so a song time of 30.5 s falls on
// index 2 and anything before 10 s on index -1.
class ScriptedProvider final : public LyricsProviding {
public:
    QCoro::Task<LyricsFetchResult> fetchLyrics(LyricsTrackContext, std::stop_token) override
    {
        const auto line = [](double t) { return LyricLine{QString::number(t), t, QStringLiteral("x"), {}, {}}; };
        co_return LyricsResult{QStringLiteral("t"), {}, {}, LyricsProvider::lrclib,
                               {line(10), line(20), line(30), line(40)}, true, std::nullopt};
    }
};

class LyricsEngineNonFinite : public larkspin::test::TempAppFolders {};

} // namespace

TEST_F(LyricsEngineNonFinite, PositionsThatAreNotNumbersNeverReachTheClock)
{
    struct Case {
        double sample;
        bool userSeek;
        qint64 index; // active line afterwards, from line 2 at 30.5 s
    };
    const Case cases[] = {
        {kNaN, true, -1}, {kInf, true, -1}, {-kInf, true, -1}, // a seek to "no value" is the start
        {kNaN, false, 2}, {kInf, false, 2}, {-kInf, false, 2}, // an ordinary one is a held backward jump
    };
    for (const Case& c : cases) {
        ManualClock clock;
        ScriptedProvider provider;
        LyricsEngine engine(provider, clock);
        auto context = song(QStringLiteral("Song"));
        context.videoID = QStringLiteral("v1");
        // The bad sample is also the first position the engine sees, and it must start from 0
        // instead of taking the value over.
        engine.addConsumer(LyricsConsumer::notch, context, c.sample, false);
        EXPECT_EQ(engine.currentTime(), 0) << c.sample;
        engine.followPlayback(context, true, c.sample, false);
        // The lyrics are expected only after this step, so the state must not be checked before
        // it.
        clock.advance(250ms);
        ASSERT_EQ(engine.state().status, LyricsStatus::success);
        // Puts the clock at a known good position, so that a held position (index 2) can be told
        // from a reset to the start (index -1).
        engine.updatePlaybackTime(30.5, false, true);
        ASSERT_EQ(engine.state().activeLineIndex, 2);

        engine.updatePlaybackTime(c.sample, false, c.userSeek);
        EXPECT_EQ(engine.state().activeLineIndex, c.index) << c.sample << " seek " << c.userSeek;
        const LyricsClockAnchor anchor = engine.clockAnchor();
        EXPECT_TRUE(std::isfinite(anchor.songTime)) << c.sample;
        EXPECT_TRUE(std::isfinite(engine.activeLineWipeProgress(clock.now())));
        const auto delay = engine.nextSyncDelay();
        EXPECT_TRUE(!delay || std::isfinite(*delay));
        clock.advance(20s); // the ticker keeps going from a finite clock
        // After a seek the clock runs from 0 to 20 s and reaches index 1. Otherwise it runs on
        // from 30.5 s to beyond the last line at 40 s, which is index 3.
        EXPECT_GE(engine.state().activeLineIndex, c.userSeek ? 1 : 3) << c.sample;
    }
}
