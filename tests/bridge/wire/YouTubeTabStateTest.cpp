/*
 * Checks how a tab's state is read from a peer's JSON, kept consistent and written back. Most
 * decoding starts from one minimal valid object with a few keys laid over it, so a result can be
 * put down to those keys. The tables separate values that refuse the whole state from those that
 * leave a single field at its default. Later tests change a decoded state and check toJson and
 * sanitized, and one calls the constructor directly.
 */
#include "bridge/wire/YouTubeTabState.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace larkspin;

namespace {

QJsonObject minimalState()
{
    return QJsonDocument::fromJson(R"({"url":"https://www.youtube.com/watch?v=abcdefghijk","title":"T",
        "duration":200,"currentTime":3.5,"playing":true,"volume":0.5,"muted":false,"playbackRate":1,
        "captionsEnabled":false,"theaterEnabled":false,"fullscreenEnabled":false,"updatedAtMs":1000})")
        .object();
}

// Works on its own copy, and a key in extra replaces the one already there.
QJsonObject with(QJsonObject o, const QJsonObject& extra)
{
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        o.insert(it.key(), it.value());
    }
    return o;
}

// Malformed text gives an empty object, which would leave the minimal state unchanged.
QJsonObject parse(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

TEST(YouTubeTabState, LenientKeysDefaultAndRequiredKeysFailTheWhole)
{
    const auto s = YouTubeTabState::fromJson(minimalState());
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->isAdPlaying);
    EXPECT_EQ(s->adSkip, YouTubeAdSkip::none);
    EXPECT_FALSE(s->adSkipIn);
    EXPECT_EQ(s->readyState, 0);
    EXPECT_EQ(s->seq, 0);

    // Takes away one required key at a time; the other eleven stay, so the missing one must cause
    // the failure.
    for (const char* key : {"url", "title", "duration", "currentTime", "playing", "volume", "muted",
                            "playbackRate", "captionsEnabled", "theaterEnabled", "fullscreenEnabled",
                            "updatedAtMs"}) {
        QJsonObject o = minimalState();
        o.remove(QLatin1String(key));
        EXPECT_FALSE(YouTubeTabState::fromJson(o)) << key;
    }
}

TEST(YouTubeTabState, DecodesAdSkipAndStrictKindsByTable)
{
    struct Case {
        const char* extra;
        bool decodes;
        YouTubeAdSkip skip;
        std::optional<int> skipIn;
    };
    // adSkipIn must be a whole number: 600 is kept, while 0, 601, 5.5 and "5" are dropped and the
    // state still decodes. It is also dropped next to available, and adSkip becomes none when no
    // ad plays or the name is unknown. A wrong kind in isAdPlaying, seq, uuid or tabId refuses the
    // state, but null in readyState or seq counts as absent.
    const Case cases[] = {
        {R"({"isAdPlaying":true,"adSkip":"countdown","adSkipIn":5})", true, YouTubeAdSkip::countdown, 5},
        {R"({"isAdPlaying":true,"adSkip":"countdown","adSkipIn":5.5})", true, YouTubeAdSkip::countdown, {}},
        {R"({"isAdPlaying":true,"adSkip":"countdown","adSkipIn":0})", true, YouTubeAdSkip::countdown, {}},
        {R"({"isAdPlaying":true,"adSkip":"countdown","adSkipIn":601})", true, YouTubeAdSkip::countdown, {}},
        {R"({"isAdPlaying":true,"adSkip":"countdown","adSkipIn":"5"})", true, YouTubeAdSkip::countdown, {}},
        {R"({"isAdPlaying":true,"adSkip":"countdown","adSkipIn":600})", true, YouTubeAdSkip::countdown, 600},
        {R"({"isAdPlaying":false,"adSkip":"available"})", true, YouTubeAdSkip::none, {}},
        {R"({"isAdPlaying":true,"adSkip":"AVAILABLE"})", true, YouTubeAdSkip::none, {}},
        {R"({"isAdPlaying":true,"adSkip":3})", true, YouTubeAdSkip::none, {}},
        {R"({"isAdPlaying":true,"adSkip":"available","adSkipIn":12})", true, YouTubeAdSkip::available, {}},
        {R"({"isAdPlaying":1})", false, YouTubeAdSkip::none, {}},
        {R"({"readyState":"4"})", false, YouTubeAdSkip::none, {}},
        {R"({"readyState":null,"seq":null})", true, YouTubeAdSkip::none, {}},
        {R"({"seq":1.5})", false, YouTubeAdSkip::none, {}},
        {R"({"uuid":7})", false, YouTubeAdSkip::none, {}},
        {R"({"tabId":"3"})", false, YouTubeAdSkip::none, {}},
        {R"({"playing":"true"})", false, YouTubeAdSkip::none, {}},
        {R"({"duration":"200"})", false, YouTubeAdSkip::none, {}},
        {R"({"url":null})", false, YouTubeAdSkip::none, {}},
    };
    for (const auto& c : cases) {
        const auto s = YouTubeTabState::fromJson(with(minimalState(), parse(c.extra)));
        ASSERT_EQ(bool(s), c.decodes) << c.extra;
        if (s) {
            EXPECT_EQ(s->adSkip, c.skip) << c.extra;
            EXPECT_EQ(s->adSkipIn, c.skipIn) << c.extra;
        }
    }
}

TEST(YouTubeTabState, APeersNumbersOutOfRangeRefuseTheStateOrCountAsAbsent)
{
    struct Case {
        const char* extra;
        bool decodes;
    };
    // A required number out of range refuses the state: duration 31536000 passes and 31536001 does
    // not, volume 1 passes and 2 does not.
    const Case cases[] = {
        {R"({"currentTime":1e300})", false},
        {R"({"currentTime":-1.7e308})", false},
        {R"({"duration":-1})", false},
        {R"({"duration":31536001})", false},
        {R"({"volume":2})", false},
        {R"({"volume":-0.1})", false},
        {R"({"playbackRate":1e300})", false},
        {R"({"updatedAtMs":-9223372036854775808})", false},
        {R"({"updatedAtMs":9223372036854775807})", false},
        {R"({"duration":31536000,"currentTime":0,"volume":1,"playbackRate":16})", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bool(YouTubeTabState::fromJson(with(minimalState(), parse(c.extra)))), c.decodes) << c.extra;
    }
    // Optional numbers are treated more mildly: the state decodes and each bad field is left at 0
    // or unset. The seq here is 2^53 + 1, which a double cannot hold exactly.
    const auto s = YouTubeTabState::fromJson(with(
        minimalState(),
        parse(R"({"seq":9007199254740993,"lastUserPauseAtMs":-9223372036854775808,"tabId":-4,"readyState":99})")));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->seq, 0);
    EXPECT_EQ(s->lastUserPauseAtMs, std::nullopt);
    EXPECT_EQ(s->tabId, std::nullopt);
    EXPECT_EQ(s->readyState, 0);
}

TEST(YouTubeTabState, KeysDifferingFromFieldNamesAndRoundTrip)
{
    // On the wire the key is videoId and csVersion travels as v; videoID, the field's own name, is
    // ignored.
    const auto s = YouTubeTabState::fromJson(
        with(minimalState(), parse(R"({"videoId":"abcdefghijk","videoID":"ignored","v":17,"seq":4})")));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->videoID, QStringLiteral("abcdefghijk"));
    EXPECT_EQ(s->csVersion, 17);

    const auto encoded = s->toJson();
    ASSERT_TRUE(encoded);
    EXPECT_EQ(encoded->value("adSkip").toString(), QStringLiteral("none"));
    // Unset fields are left out, yet adSkip is written even as none. Decoding the result must give
    // back an equal state.
    EXPECT_FALSE(encoded->contains("uuid"));
    EXPECT_FALSE(encoded->contains("channel"));
    EXPECT_FALSE(encoded->contains("videoID"));
    EXPECT_EQ(encoded->value("v").toInteger(), 17);
    EXPECT_EQ(YouTubeTabState::fromJson(*encoded), *s);
}

TEST(YouTubeTabState, NonFiniteNumbersCannotBeWritten)
{
    auto s = *YouTubeTabState::fromJson(minimalState());
    s.currentTime = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(s.toJson());
}

TEST(YouTubeTabState, ConstructorKeepsAdInvariants)
{
    // The arguments contradict each other: no ad is playing, yet a skip is available, with 5
    // seconds given. The constructor settles it in favour of isAdPlaying.
    const YouTubeTabState s({}, QStringLiteral("u"), {}, QStringLiteral("t"), {}, 1, 0, false,
                            /*isAdPlaying*/ false, YouTubeAdSkip::available, 5.0, 0, 1, false, 1, {},
                            false, false, false, {}, {}, {}, {}, {}, 0, 0, {}, {});
    EXPECT_EQ(s.adSkip, YouTubeAdSkip::none);
    EXPECT_FALSE(s.adSkipIn);
    // Infinity has no int value, so even a countdown gets no seconds from it.
    EXPECT_FALSE(YouTubeTabState::adSkipSeconds(std::numeric_limits<double>::infinity(), YouTubeAdSkip::countdown));
}

TEST(YouTubeTabState, SanitizedCutsByUserPerceivedCharacters)
{
    auto s = *YouTubeTabState::fromJson(minimalState());
    s.url = QString(3000, QLatin1Char('a'));
    // Three emoji joined by two zero-width joiners: 2 + 1 + 2 + 1 + 2 = 8 UTF-16 units seen as one
    // character.
    const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    QString title;
    for (int i = 0; i < 600; ++i) {
        title += family;
    }
    s.title = title;
    s.eventReason = QString(5000, QLatin1Char('r'));
    const auto cut = s.sanitized();
    EXPECT_EQ(cut.url.size(), 2048);
    // 512 of the 600 families stay, which is 512 x 8 = 4096 units; a limit of 512 units would keep
    // just 64 of them.
    EXPECT_EQ(cut.title.size(), 512 * family.size());
    EXPECT_EQ(cut.eventReason->size(), 5000);

    // Exactly at the limit nothing is cut.
    s.url = QString(2048, QLatin1Char('b'));
    EXPECT_EQ(s.sanitized().url, s.url);
}
