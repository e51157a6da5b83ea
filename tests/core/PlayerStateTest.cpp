/*
 * Checks how a player state is written to JSON, read back and compared. A shared sample that fills
 * all nineteen keys is the base for several tests, which copy it, change something and look for
 * the effect, while readBytes sends text through the parser and the reader as one step. Wrong
 * types and unreadable text fail the whole document, but missing keys, nulls and out-of-range
 * times fall back to defaults.
 */
#include "core/json/JsonRead.h"
#include "core/PlayerState.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace larkspin {
namespace {

PlayerState fullState()
{
    PlayerState s;
    s.track = QStringLiteral("Song");
    s.artist = QStringLiteral("Artist");
    s.album = QStringLiteral("Album");
    s.state = QStringLiteral("playing");
    s.artPath = QStringLiteral("/tmp/art.jpg");
    s.artURL = QStringLiteral("https://example.invalid/a.jpg");
    s.appleURL = QStringLiteral("https://example.invalid/song");
    s.url = QStringLiteral("subsonic:s42");
    s.position = 12.5;
    s.duration = 240.25;
    s.updated = std::numeric_limits<qint64>::max();
    s.refreshURL = QStringLiteral("subsonic:s42");
    s.pending = true;
    s.metaLoading = true;
    s.userVisible = true;
    s.userHidden = true;
    s.ytWindowIndex = -3;
    // This is 2^53 + 1: going through a double would bring back 9007199254740992.
    s.ytTabIndex = 9007199254740993; // not representable as a double
    // Present but empty, which is not the same as absent: the key must still be written.
    s.ytTabURL = QString();
    return s;
}

// Through bytes, as a state file would go.
Result<PlayerState> readBytes(const QByteArray& bytes)
{
    auto object = JsonRead::parseObject(bytes);
    // The parser's error is passed on, so callers see one kind of result whether the text or its
    // content was bad.
    if (!object) {
        return tl::unexpected<Error>(object.error());
    }
    return PlayerState::fromJson(*object);
}

TEST(PlayerState, EmptyObjectReadsAsPlaceholderButNotLoading)
{
    const auto read = PlayerState::fromJson(QJsonObject{});
    ASSERT_TRUE(read.has_value());
    PlayerState expected = PlayerState::placeholder();
    EXPECT_TRUE(expected.metaLoading);
    EXPECT_EQ(expected.state, QStringLiteral("idle"));
    EXPECT_NE(*read, expected);
    // The placeholder sets metaLoading, while a missing key reads as false; nothing else may
    // differ between the two.
    expected.metaLoading = false;
    EXPECT_EQ(*read, expected);
}

TEST(PlayerState, NullTakesDefaultsButEmptyTextIsKept)
{
    // Null counts as a missing key, for plain and optional fields alike, and the unknown key is
    // ignored.
    const auto nulls = readBytes(R"({"state":null,"track":null,"updated":null,"pending":null,
                                     "yt_tab_index":null,"yt_tab_url":null,"other":[1]})");
    ASSERT_TRUE(nulls.has_value()) << nulls.error().message.toStdString();
    EXPECT_EQ(nulls->state, QStringLiteral("idle"));
    EXPECT_EQ(nulls->ytTabIndex, std::nullopt);
    EXPECT_EQ(nulls->ytTabURL, std::nullopt);

    const auto empty = readBytes(R"({"state":"","yt_tab_url":""})");
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->state, QString());
    EXPECT_EQ(empty->ytTabURL, std::optional<QString>(QString()));
}

TEST(PlayerState, WritesAndReadsBackThroughText)
{
    PlayerState withYouTube = fullState();
    PlayerState withoutYouTube = fullState();
    withoutYouTube.ytWindowIndex.reset();
    withoutYouTube.ytTabIndex.reset();
    withoutYouTube.ytTabURL.reset();
    withoutYouTube.updated = -1;

    for (const PlayerState& state : {withYouTube, withoutYouTube}) {
        const auto object = state.toJson();
        ASSERT_TRUE(object.has_value());
        const QByteArray bytes = QJsonDocument(*object).toJson(QJsonDocument::Compact);
        const auto back = readBytes(bytes);
        ASSERT_TRUE(back.has_value()) << bytes.toStdString();
        EXPECT_EQ(*back, state) << bytes.toStdString();
        EXPECT_EQ(back->updated, state.updated);
        EXPECT_EQ(back->ytTabIndex, state.ytTabIndex);
    }

    const QJsonObject sixteen = withoutYouTube.toJson().value();
    // Absent optional fields leave out their keys and are not written as null: 19 keys less the
    // three YouTube ones.
    EXPECT_EQ(sixteen.size(), 16);
    EXPECT_FALSE(sixteen.contains(QStringLiteral("yt_tab_url")));
    EXPECT_EQ(withYouTube.toJson().value().size(), 19);
    EXPECT_EQ(sixteen.value(QStringLiteral("refresh_url")).toString(), QStringLiteral("subsonic:s42"));
    EXPECT_EQ(sixteen.value(QStringLiteral("meta_loading")).toBool(), true);
}

TEST(PlayerState, EqualityFollowsCanonicalTextAndNumericDoubles)
{
    PlayerState composed = fullState();
    composed.track = QString::fromUtf8("Caf\u00e9");
    composed.ytTabURL = QString::fromUtf8("\u00e9");
    PlayerState decomposed = composed;
    // Here the accent is a separate character after the e. Both spellings are canonically
    // equivalent in Unicode and must compare equal, in plain and optional text.
    decomposed.track = QString::fromUtf8("Cafe\u0301");
    decomposed.ytTabURL = QString::fromUtf8("e\u0301");
    EXPECT_EQ(composed, decomposed);

    PlayerState negativeZero = PlayerState::placeholder();
    negativeZero.position = -0.0;
    EXPECT_EQ(negativeZero, PlayerState::placeholder());

    PlayerState nan = PlayerState::placeholder();
    nan.position = std::nan("");
    // NaN equals nothing, itself included, so such a state differs even from itself; a shortcut on
    // object identity would break that.
    EXPECT_FALSE(nan == nan);
    EXPECT_TRUE(nan != nan);

    struct Change {
        const char* name;
        void (*apply)(PlayerState&);
    };
    // Each row must change a value that fullState sets, such as userHidden from true to false, or
    // the two states would still be equal.
    const Change changes[] = {
        {"updated", [](PlayerState& s) { s.updated -= 1; }},
        {"userHidden", [](PlayerState& s) { s.userHidden = false; }},
        {"ytTabURL absent vs empty", [](PlayerState& s) { s.ytTabURL.reset(); }},
        {"ytWindowIndex absent", [](PlayerState& s) { s.ytWindowIndex.reset(); }},
        {"ytTabIndex", [](PlayerState& s) { s.ytTabIndex = 0; }},
        {"duration", [](PlayerState& s) { s.duration = 240.0; }},
        {"apple url case", [](PlayerState& s) { s.appleURL = s.appleURL.toUpper(); }},
    };
    for (const auto& change : changes) {
        PlayerState other = fullState();
        change.apply(other);
        EXPECT_NE(other, fullState()) << change.name;
    }
}

TEST(PlayerState, NonFiniteTimesFailToWriteAndAreSanitised)
{
    const double bad[] = {std::nan(""), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
    for (double value : bad) {
        PlayerState position = fullState();
        position.position = value;
        PlayerState duration = fullState();
        duration.duration = value;
        for (const PlayerState& state : {position, duration}) {
            const auto written = state.toJson();
            ASSERT_FALSE(written.has_value());
            EXPECT_EQ(written.error().code, QStringLiteral("encoding_error"));

            const PlayerState clean = state.withFiniteTimes();
            ASSERT_TRUE(clean.toJson().has_value());
            // Accepts either outcome because the loop does not know which time was bad: 0 for a
            // replaced one, the original 12.5 or 240.25 for one left alone.
            EXPECT_TRUE(clean.position == 0 || clean.position == 12.5);
            EXPECT_TRUE(clean.duration == 0 || clean.duration == 240.25);
        }
    }
    EXPECT_EQ(fullState().withFiniteTimes(), fullState());

    // An object built in memory can hold what JSON text cannot.
    QJsonObject object;
    object.insert(QStringLiteral("position"), std::numeric_limits<double>::infinity());
    const auto read = PlayerState::fromJson(object);
    ASSERT_TRUE(read.has_value());
    // Reading replaces an infinite time with 0, whereas writing one fails.
    EXPECT_EQ(read->position, 0);
}

TEST(PlayerState, MalformedDocumentsFailWholeWithAClearError)
{
    // Five hundred nested arrays check that a deep value under a text key ends in an ordinary
    // error, as a shallow one does.
    QByteArray deepArray;
    for (int i = 0; i < 500; ++i) {
        deepArray += '[';
    }
    deepArray += "\"x\"";
    for (int i = 0; i < 500; ++i) {
        deepArray += ']';
    }
    // One wrong key is enough to reject the document, with no partial state. Integers must be
    // whole and within qint64: 9.3e18 lies just above the limit of about 9.22e18, and converting
    // such a double unchecked is undefined in C++. Numbers do not pass as flags, nor text as
    // numbers. The byte pair c3 28 is broken UTF-8, since 28 cannot continue a sequence.
    const QByteArray cases[] = {
        // text keys
        R"({"track":1})",
        R"({"artist":true})",
        R"({"album":{"name":"x"}})",
        R"({"state":["playing"]})",
        R"({"url":0})",
        R"({"yt_tab_url":5})",
        QByteArray(R"({"track":)") + deepArray + "}",
        // number keys
        R"({"position":"1"})",
        R"({"duration":true})",
        R"({"position":[1]})",
        // integer keys
        R"({"updated":1.5})",
        R"({"updated":1e300})",
        R"({"updated":9.3e18})",
        R"({"updated":-9.3e18})",
        R"({"updated":9223372036854775808})",
        R"({"updated":"1700000000000"})",
        R"({"yt_window_index":0.5})",
        R"({"yt_tab_index":1e19})",
        R"({"yt_tab_index":false})",
        // flag keys
        R"({"pending":1})",
        R"({"meta_loading":"true"})",
        R"({"user_visible":0})",
        R"({"user_hidden":{}})",
        // not a JSON object at all
        "{\"track\":\"\xc3\x28\"}",
        "{\"track\":\"ok\"",
        "[{}]",
    };
    for (const QByteArray& bytes : cases) {
        const auto read = readBytes(bytes);
        ASSERT_FALSE(read.has_value()) << bytes.left(60).toStdString();
        EXPECT_EQ(read.error().code, QStringLiteral("decoding_error")) << bytes.left(60).toStdString();
        EXPECT_FALSE(read.error().message.isEmpty());
    }
}

TEST(PlayerState, IntegerKeysAcceptWholeNumbersAtTheLimits)
{
    struct Case {
        QByteArray json;
        qint64 updated;
    };
    // The value counts and not its spelling, so 1e3 reads as 1000. The largest qint64 would round
    // up to 2^63 as a double and leave the range, so it has to be kept as an integer.
    const Case cases[] = {
        {R"({"updated":9223372036854775807})", std::numeric_limits<qint64>::max()},
        {R"({"updated":-9223372036854775808})", std::numeric_limits<qint64>::min()},
        {R"({"updated":1.0})", 1},
        {R"({"updated":1e3})", 1000},
        {R"({"updated":-0})", 0},
    };
    for (const auto& c : cases) {
        const auto read = readBytes(c.json);
        ASSERT_TRUE(read.has_value()) << c.json.toStdString();
        EXPECT_EQ(read->updated, c.updated) << c.json.toStdString();
    }
}

TEST(PlayerState, HostileStoredNumbersTakeTheValuesOfMissingOnes)
{
    struct Case {
        QByteArray json;
        double position;
        double duration;
    };
    // The type is right and only the size is wrong, so the document is still read and the bad
    // times become 0. As 31536000 is accepted and 1e12 is not, the upper limit lies between them.
    const Case cases[] = {
        {R"({"position":1e300,"duration":-1.7e308})", 0, 0},
        {R"({"position":-5,"duration":1e12})", 0, 0},
        {R"({"position":12.5,"duration":31536000})", 12.5, 31536000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json.toStdString());
        const auto read = readBytes(c.json);
        ASSERT_TRUE(read.has_value()) << read.error().message.toStdString();
        EXPECT_EQ(read->position, c.position);
        EXPECT_EQ(read->duration, c.duration);
    }
}

} // namespace
} // namespace larkspin
