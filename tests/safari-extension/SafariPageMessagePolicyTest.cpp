/*
 * Pins down how untyped maps from pages and from the app become typed states, acknowledgements,
 * parameters and commands. A missing key field, such as the page's url or the command's name,
 * refuses the whole message, while an unfit secondary value falls back to a default or is left
 * unset. The later tests cover the texts used to compare commands and states, and the split
 * between passing and lasting receive errors. Time is passed in as an argument, so a result equal
 * to kNow shows that the fallback time was taken.
 */
#include "safari-extension/SafariPageMessagePolicy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace larkspin;
using namespace larkspin::SafariPageMessagePolicy;

namespace {

// Receive time in milliseconds since the epoch. It differs from the times inside the messages, so
// a test can tell which of the two was used.
constexpr qint64 kNow = 1'700'000'000'000;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Builds the smallest map that tabState accepts and lays `extra` over it. insert() replaces an
// existing key, so a "url" in `extra` would win over the one set here.
QVariantMap base(QVariantMap extra = {})
{
    QVariantMap m{{"url", "https://www.youtube.com/watch?v=abcdefghijk"}};
    for (auto it = extra.cbegin(); it != extra.cend(); ++it) {
        m.insert(it.key(), it.value());
    }
    return m;
}

TEST(SafariPageState, RefusedWithoutAUsableURL)
{
    // The url must be non-empty text. The number 5 is refused although QVariant could convert it
    // to "5", so the type is checked before the value is read.
    EXPECT_FALSE(tabState(std::nullopt, kNow));
    EXPECT_FALSE(tabState(QVariantMap{}, kNow));
    EXPECT_FALSE(tabState(QVariantMap{{"url", ""}}, kNow));
    EXPECT_FALSE(tabState(QVariantMap{{"url", 5}}, kNow));
    EXPECT_TRUE(tabState(base(), kNow));
}

TEST(SafariPageState, MissingAndUnfitValuesTakeTheirDefaults)
{
    struct Case {
        const char* what;
        QVariantMap data;
        // Looks at the fields its case is about, so a new field in the state does not break the
        // other cases.
        std::function<bool(const YouTubeTabState&)> holds;
    };
    // An unfit value costs its own field, not the state. Types are strict: 1 is no flag, true is
    // no number and "12" is no duration. Out of range means default, not clamped: volume 3.0 gives
    // 0, not 1. Times and counters lose their fraction (seq 7.9 becomes 7), but an ad countdown of
    // 2.5 is dropped, as is 601. The countdown also needs isAdPlaying, otherwise both ad fields
    // stay unset. Long texts are cut, to 40, 160 or 512 characters depending on the field.
    const std::vector<Case> cases = {
        {"defaults", base(), [](const YouTubeTabState& s) {
             // The values a page gets when it sends nothing but its url. The rate falls back to
             // 1.0 and the volume to 0, and the update time is the receive time.
             return s.title == "YouTube" && s.playbackRate == 1.0 && s.volume == 0 && s.updatedAtMs == kNow
                 && !s.uuid && s.seq == 0 && !s.csVersion && !s.playing;
         }},
        {"empty title", base({{"title", ""}}), [](const YouTubeTabState& s) { return s.title == "YouTube"; }},
        {"blank uuid", base({{"uuid", "   "}}), [](const YouTubeTabState& s) { return !s.uuid; }},
        {"trimmed uuid", base({{"uuid", " a "}}), [](const YouTubeTabState& s) { return s.uuid == "a"; }},
        {"flag given as number", base({{"playing", 1}}), [](const YouTubeTabState& s) { return !s.playing; }},
        {"number given as flag", base({{"volume", true}}), [](const YouTubeTabState& s) { return s.volume == 0; }},
        {"number given as text", base({{"duration", "12"}}), [](const YouTubeTabState& s) { return s.duration == 0; }},
        {"NaN position", base({{"currentTime", kNaN}}), [](const YouTubeTabState& s) { return s.currentTime == 0; }},
        {"infinite duration", base({{"duration", kInf}}), [](const YouTubeTabState& s) { return s.duration == 0; }},
        {"volume out of range", base({{"volume", 3.0}}), [](const YouTubeTabState& s) { return s.volume == 0; }},
        {"rate NaN", base({{"playbackRate", kNaN}}), [](const YouTubeTabState& s) { return s.playbackRate == 1.0; }},
        {"fractional t", base({{"t", 1.9e12 + 0.5}}),
         [](const YouTubeTabState& s) { return s.updatedAtMs == 1'900'000'000'000; }},
        {"huge t", base({{"t", 1e300}}), [](const YouTubeTabState& s) { return s.updatedAtMs == kNow; }},
        {"negative t", base({{"t", -5}}), [](const YouTubeTabState& s) { return s.updatedAtMs == kNow; }},
        {"seq beyond 64 bits", base({{"seq", qulonglong(18446744073709551615ull)}}),
         [](const YouTubeTabState& s) { return s.seq == 0; }},
        {"seq fractional", base({{"seq", 7.9}}), [](const YouTubeTabState& s) { return s.seq == 7; }},
        {"v infinite", base({{"v", kInf}}), [](const YouTubeTabState& s) { return !s.csVersion; }},
        {"ad countdown without an ad", base({{"adSkip", "countdown"}, {"adSkipIn", 5}}),
         [](const YouTubeTabState& s) { return s.adSkip == YouTubeAdSkip::none && !s.adSkipIn; }},
        {"ad countdown", base({{"isAdPlaying", true}, {"adSkip", "countdown"}, {"adSkipIn", 5}}),
         [](const YouTubeTabState& s) { return s.adSkip == YouTubeAdSkip::countdown && s.adSkipIn == 5; }},
        {"ad countdown 601", base({{"isAdPlaying", true}, {"adSkip", "countdown"}, {"adSkipIn", 601}}),
         [](const YouTubeTabState& s) { return !s.adSkipIn; }},
        {"ad countdown 2.5", base({{"isAdPlaying", true}, {"adSkip", "countdown"}, {"adSkipIn", 2.5}}),
         [](const YouTubeTabState& s) { return !s.adSkipIn; }},
        {"unknown ad skip", base({{"isAdPlaying", true}, {"adSkip", "later"}}),
         [](const YouTubeTabState& s) { return s.adSkip == YouTubeAdSkip::none; }},
        {"policy cut to 40", base({{"playbackPolicy", QString(50, 'p')}}),
         [](const YouTubeTabState& s) { return s.playbackPolicy == QString(40, 'p'); }},
        {"diagnostic cut to 160", base({{"pauseDiagnostic", QString(200, 'd')}}),
         [](const YouTubeTabState& s) { return s.pauseDiagnostic == QString(160, 'd'); }},
        {"huge title cut as the app cuts it", base({{"title", QString(2'000'000, 'x')}}),
         [](const YouTubeTabState& s) { return s.title.size() == 512; }},
        {"reason trimmed, blank origin dropped", base({{"reason", " play "}, {"origin", "  "}}),
         [](const YouTubeTabState& s) { return s.eventReason == "play" && !s.eventOrigin; }},
    };
    for (const auto& c : cases) {
        const auto state = tabState(c.data, kNow);
        // Must be an ASSERT, because the next lines dereference the state. A failure here ends the
        // whole loop, and c.what names the case.
        ASSERT_TRUE(state) << c.what;
        EXPECT_TRUE(c.holds(*state)) << c.what;
        EXPECT_TRUE(state->toJson()) << c.what << ": the app must be able to read what is sent";
    }
}

TEST(SafariPageAck, ReadsTheAcknowledgement)
{
    // The id is trimmed before the check, so blanks count as missing, and a number is not turned
    // into text. Without an id there is no acknowledgement.
    EXPECT_FALSE(commandAck(QVariantMap{{"commandId", "  "}}, kNow));
    EXPECT_FALSE(commandAck(QVariantMap{{"commandId", 3}}, kNow));
    // An embedded state goes through the same url rule as a page state. Its refusal leaves the
    // acknowledgement itself valid, and a missing "ok" reads as false.
    const auto bare = commandAck(QVariantMap{{"commandId", " c1 "}, {"state", QVariantMap{{"title", "x"}}}}, kNow);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->commandId, "c1");
    EXPECT_FALSE(bare->ok);
    EXPECT_FALSE(bare->state) << "a state without url is no state";
    EXPECT_EQ(bare->updatedAtMs, kNow);
    // A blank error text counts as no error, so `error` is unset here rather than holding a space.
    const auto full = commandAck(QVariantMap{{"commandId", "c2"}, {"ok", true}, {"error", " "}, {"seq", 4},
                                             {"state", base()}},
                                 kNow);
    ASSERT_TRUE(full);
    EXPECT_TRUE(full->ok);
    EXPECT_FALSE(full->error);
    EXPECT_EQ(full->seq, 4);
    EXPECT_TRUE(full->state);
}

TEST(SafariCommandParams, BothDirections)
{
    EXPECT_FALSE(params(std::nullopt));
    EXPECT_FALSE(params(QVariantMap{}));
    // A map with nothing but unknown keys still yields parameters, with every field unset. That
    // differs from an empty map, which yields none.
    const auto unknown = params(QVariantMap{{"other", 1}});
    ASSERT_TRUE(unknown);
    EXPECT_EQ(*unknown, YouTubeBridgeCommandParams{});
    // Unfit fields drop out one by one: "5" is text and NaN is no usable rate, while volume and
    // allowFocus survive beside them.
    const auto read = params(QVariantMap{{"seconds", "5"}, {"volume", 0.5}, {"rate", kNaN}, {"allowFocus", true}});
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->seconds);
    EXPECT_EQ(read->volume, 0.5);
    EXPECT_FALSE(read->rate);
    EXPECT_EQ(read->allowFocus, true);
    // Writing the parameters out and reading them back must give the same value, with unset fields
    // still unset. A field added to one direction alone would break this once it is set here.
    EXPECT_EQ(params(paramsUserInfo(*read)), read);
}

TEST(SafariCommandSignature, AllowFocusTakesNoPart)
{
    // Absent parameters and empty texts still take their places between the separators, as "*",
    // "-1" or nothing.
    EXPECT_EQ(commandSignature(YouTubeBridgeCommandName::pause, std::nullopt, "", ""), "pause|*|-1|-1|-1|-1|||");
    YouTubeBridgeCommandParams a;
    a.seconds = 5;
    YouTubeBridgeCommandParams b = a;
    // b now differs from a in allowFocus alone, so equal signatures prove that the flag is left
    // out. The last check shows that the final argument does count.
    b.allowFocus = true;
    EXPECT_EQ(commandSignature(YouTubeBridgeCommandName::seekBy, a, "t", "1"),
              commandSignature(YouTubeBridgeCommandName::seekBy, b, "t", "1"));
    EXPECT_NE(commandSignature(YouTubeBridgeCommandName::seekBy, a, "t", "1"),
              commandSignature(YouTubeBridgeCommandName::seekBy, a, "t", "2"));
}

TEST(SafariStateSignature, VolumeRoundsToWholePercent)
{
    // 0.504 is 50.4 percent and 0.496 is 49.6 percent; both round to 50 and so share a signature.
    // 0.51 gives 51 and must differ.
    auto s = *tabState(base({{"volume", 0.504}}), kNow);
    const QString first = stateSignature(s);
    s.volume = 0.496;
    EXPECT_EQ(stateSignature(s), first);
    s.volume = 0.51;
    EXPECT_NE(stateSignature(s), first);
    // The state on the right is built fresh with position and seq at 0, so equality shows that 99
    // and 42 left no trace.
    s.currentTime = 99;
    s.seq = 42;
    EXPECT_EQ(stateSignature(s), stateSignature(*tabState(base({{"volume", 0.51}}), kNow)))
        << "position and counters take no part";
    s.volume = kNaN;
    EXPECT_EQ(stateSignature(s), stateSignature(s)) << "an unfit number still gives a stable text";
    // 1.49 lands in bucket 2, so a bucket is neither the whole second below nor the nearest one.
    // Negative and NaN positions share bucket 0.
    EXPECT_EQ(timeBucket(1.49), 2);
    EXPECT_EQ(timeBucket(-3), 0);
    EXPECT_EQ(timeBucket(kNaN), 0);
}

TEST(SafariAppMessages, ConnectPayloads)
{
    struct Case {
        QVariantMap data;
        bool valid;
    };
    // A port may arrive as an integer or as a double, but its value must be whole: 51650.0 passes
    // and 51650.5 does not. 0 and 70000 lie outside the TCP ports one can connect to, and digits
    // given as text are refused.
    const std::vector<Case> cases = {
        {{{"token", "t"}, {"port", 51650}}, true},
        {{{"token", "t"}, {"port", 51650.0}}, true},
        {{{"token", "t"}, {"port", 0}}, false},
        {{{"token", "t"}, {"port", 70000}}, false},
        {{{"token", "t"}, {"port", "51650"}}, false},
        {{{"token", "t"}, {"port", 51650.5}}, false},
        {{{"token", "t"}, {"port", kNaN}}, false},
        {{{"token", ""}, {"port", 51650}}, false},
        {{{"port", 51650}}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(appConnect(c.data).has_value(), c.valid) << QVariant(c.data).toString().toStdString();
    }
    EXPECT_FALSE(appConnect(std::nullopt));
}

TEST(SafariAppMessages, CommandPayloads)
{
    // A command needs a known name given as text. "jump" is text but names no command, and 3 is
    // not text.
    EXPECT_FALSE(appCommand(std::nullopt));
    EXPECT_FALSE(appCommand(QVariantMap{}));
    EXPECT_FALSE(appCommand(QVariantMap{{"command", "jump"}}));
    EXPECT_FALSE(appCommand(QVariantMap{{"command", 3}}));
    // With a valid name, the other fields are judged one by one: the target is trimmed, the
    // numeric commandId is dropped, and the issue time loses its .9.
    const auto c = appCommand(QVariantMap{{"command", "openURL"},
                                          {"params", QVariantMap{{"url", "http://example.com"}}},
                                          {"targetUuid", " tab "},
                                          {"commandId", 5},
                                          {"issuedAt", 1'700'000'000'123.9}});
    ASSERT_TRUE(c);
    EXPECT_EQ(c->params->url, "http://example.com");
    EXPECT_EQ(c->targetUUID, "tab");
    EXPECT_FALSE(c->commandID);
    EXPECT_EQ(c->issuedAtMs, 1'700'000'000'123);
    // An unusable time clears issuedAtMs but keeps the command, so dereferencing the result
    // directly is fine for the valid name "play". 1e300 is finite yet far beyond 64 bits, where a
    // plain cast to an integer would be undefined in C++.
    for (const double unfit : {kNaN, kInf, -kInf, 1e300}) {
        EXPECT_FALSE(appCommand(QVariantMap{{"command", "play"}, {"issuedAt", unfit}})->issuedAtMs);
    }
}

TEST(SafariReceiveErrors, OnlyNoMessageAndNoDataAreTransient)
{
    // The error code decides where there is one. Without a code the text is searched, either for
    // the system's wording or for the raw code number. That number is filled in from ENODATA
    // because its value depends on the platform.
    EXPECT_TRUE(isTransientReceiveError(ENOMSG, ""));
    EXPECT_TRUE(isTransientReceiveError(ENODATA, ""));
    EXPECT_TRUE(isTransientReceiveError(std::nullopt, "read: No message available on STREAM"));
    EXPECT_TRUE(isTransientReceiveError(std::nullopt, QStringLiteral("POSIXErrorCode(rawValue: %1)").arg(ENODATA)));
    EXPECT_FALSE(isTransientReceiveError(ECONNRESET, "Connection reset by peer"));
    EXPECT_FALSE(isTransientReceiveError(std::nullopt, "The remote host closed the connection"));
}

} // namespace
