/*
 * Checks the helper functions that turn an adapter's printed output into a now-playing snapshot,
 * compare titles, recognise Safari's bundle identifiers and number the commands. Output goes
 * through two stages that are tested apart: readOutput turns raw bytes into text or nothing, and
 * parseSnapshot turns such text into a snapshot or nothing. Most tests are tables whose rows carry
 * a name or their own input, printed when a row fails. The last two tests need a clock as well,
 * and use a ManualClock that they never advance.
 */
#include "nowplaying/MediaRemoteFallback.h"

#include "core/async/ManualClock.h"

#include <QCoroTask>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

namespace MRF = MediaRemoteFallback;

TEST(MediaRemoteFallbackOutput, DecodesTrimsAndRefusesNullAndBadBytes)
{
    // An empty optional and an empty string are different answers here: white space alone must
    // give std::nullopt, not a QString of length zero. The word null is refused only as the whole
    // trimmed text, so "nullish" passes. Bytes that are not valid UTF-8 refuse the whole output
    // instead of being replaced, while a combining accent stays a separate code point, because the
    // comparison is by code unit and a composed letter would fail.
    const struct {
        const char* name;
        QByteArray printed;
        std::optional<QString> text;
    } cases[] = {
        {"object with line end", "{\"a\":1}\n", QStringLiteral("{\"a\":1}")},
        {"spaces and CRLF around", " \t ok \r\n", QStringLiteral("ok")},
        {"null with line end", "null\n", std::nullopt},
        {"only white space", " \n\t", std::nullopt},
        {"empty", "", std::nullopt},
        {"null is exact", "nullish", QStringLiteral("nullish")},
        {"invalid UTF-8", "{\"title\":\"\xff\xfe\"}", std::nullopt},
        {"UTF-8 kept", "{\"title\":\"Cafe\xcc\x81 \xe2\x98\x85\"}",
         QString::fromUtf8("{\"title\":\"Cafe\xcc\x81 \xe2\x98\x85\"}")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MRF::readOutput(c.printed), c.text) << c.name;
    }
}

TEST(MediaRemoteFallbackSnapshot, ReadsTheEntryKeys)
{
    using S = MRF::SystemNowPlaying;
    const S full{QStringLiteral("com.example.player"), QStringLiteral("Song"), QStringLiteral("Ada"),
                 QStringLiteral("LP"), 200.0, 12.5, true};
    // Holds the keys without their outer braces, so the same text can be spliced in at the top
    // level, inside payload, or after another key. All three must produce the same full snapshot.
    const char* fullKeys = R"("bundleIdentifier":"com.example.player","title":"Song","artist":"Ada",)"
                           R"("album":"LP","duration":200,"elapsedTime":12.5,"playing":true)";
    // The snapshot expected when nothing but the bundle identifier is usable: empty texts, no
    // duration, elapsed 0. Rows with one bad value compare against it, which shows that a bad
    // optional field falls back to its default and does not refuse the entry.
    const auto bare = [](bool playing) {
        return S{QStringLiteral("b"), {}, {}, {}, std::nullopt, 0, playing};
    };

    // When payload is an object it replaces the top level completely. An outer bundle identifier
    // is then neither preferred, as in the "outer" row, nor used to fill a gap, as in the row
    // where payload has just a title. Any other kind of payload, such as 3 or null, is passed over
    // and the top level is read. For playing, a real bool decides; otherwise a rate above zero,
    // such as 0.5, counts as playing.
    const struct {
        const char* name;
        QString json;
        std::optional<S> snapshot;
    } cases[] = {
        {"keys at the top level", QStringLiteral("{%1}").arg(QLatin1String(fullKeys)), full},
        {"keys under payload", QStringLiteral("{\"payload\":{%1},\"bundleIdentifier\":\"outer\"}").arg(QLatin1String(fullKeys)),
         full},
        {"payload that is no object: the top level", QStringLiteral("{\"payload\":3,%1}").arg(QLatin1String(fullKeys)), full},
        {"no bundle identifier", QStringLiteral(R"({"title":"Song"})"), std::nullopt},
        {"bundle identifier not a string", QStringLiteral(R"({"bundleIdentifier":7})"), std::nullopt},
        {"bundle identifier null", QStringLiteral(R"({"bundleIdentifier":null})"), std::nullopt},
        {"payload null: the top level", QStringLiteral("{\"payload\":null,%1}").arg(QLatin1String(fullKeys)), full},
        {"bundle identifier only outside payload", QStringLiteral(R"({"bundleIdentifier":"b","payload":{"title":"x"}})"),
         std::nullopt},
        {"top level an array", QStringLiteral(R"([{"bundleIdentifier":"b"}])"), std::nullopt},
        {"not JSON", QStringLiteral("bundleIdentifier=b"), std::nullopt},
        {"only the bundle identifier", QStringLiteral(R"({"bundleIdentifier":"b"})"), bare(false)},
        {"texts of another kind read as empty",
         QStringLiteral(R"({"bundleIdentifier":"b","title":5,"artist":null,"album":["x"]})"), bare(false)},
        {"duration 0 is absent", QStringLiteral(R"({"bundleIdentifier":"b","duration":0})"), bare(false)},
        {"negative duration is absent", QStringLiteral(R"({"bundleIdentifier":"b","duration":-4})"), bare(false)},
        {"duration as text is absent", QStringLiteral(R"({"bundleIdentifier":"b","duration":"200"})"), bare(false)},
        {"negative elapsed is 0", QStringLiteral(R"({"bundleIdentifier":"b","elapsedTime":-7})"), bare(false)},
        {"playing false wins over a rate", QStringLiteral(R"({"bundleIdentifier":"b","playing":false,"playbackRate":1})"),
         bare(false)},
        {"rate 0 is not playing", QStringLiteral(R"({"bundleIdentifier":"b","playbackRate":0})"), bare(false)},
        {"rate 0.5 is playing", QStringLiteral(R"({"bundleIdentifier":"b","playbackRate":0.5})"), bare(true)},
        {"playing null: the rate decides",
         QStringLiteral(R"({"bundleIdentifier":"b","playing":null,"playbackRate":1})"), bare(true)},
        {"playing not a bool: the rate decides",
         QStringLiteral(R"({"bundleIdentifier":"b","playing":"yes","playbackRate":1})"), bare(true)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MRF::parseSnapshot(c.json), c.snapshot) << c.name;
    }
}

TEST(MediaRemoteFallbackSnapshot, ElapsedNowWinsOverElapsed)
{
    // The choice between the two keys depends on the kind of value, not on its sign. The text "20"
    // and null are not numbers, so elapsedTime gives 10. But -1 is a number, so it is chosen first
    // and then raised to 0; it does not fall back to 10.
    const struct {
        QString json;
        double elapsed;
    } cases[] = {
        {QStringLiteral(R"({"bundleIdentifier":"b","elapsedTimeNow":20,"elapsedTime":10})"), 20},
        {QStringLiteral(R"({"bundleIdentifier":"b","elapsedTimeNow":"20","elapsedTime":10})"), 10},
        {QStringLiteral(R"({"bundleIdentifier":"b","elapsedTimeNow":null,"elapsedTime":10})"), 10},
        {QStringLiteral(R"({"bundleIdentifier":"b","elapsedTimeNow":-1,"elapsedTime":10})"), 0},
        {QStringLiteral(R"({"bundleIdentifier":"b","elapsedTime":1e2})"), 100},
    };
    for (const auto& c : cases) {
        const auto snapshot = MRF::parseSnapshot(c.json);
        // Stops the test before the next line dereferences an empty optional.
        ASSERT_TRUE(snapshot) << c.json.toStdString();
        EXPECT_EQ(snapshot->elapsed, c.elapsed) << c.json.toStdString();
    }
}

TEST(MediaRemoteFallbackTitles, MatchAfterCleaningWhenOneContainsTheOther)
{
    // Containment counts in both directions and ignores case: "blue" lies inside the longer
    // expected title, and the first entry contains its expected one. Blank titles need a rule of
    // their own, because an empty string is contained in any string and would otherwise match
    // every track.
    const struct {
        const char* entry;
        const char* expected;
        bool match;
    } cases[] = {
        {"Blue Hour (Official Video)", "blue hour", true},
        {"blue", "Ada Vale - Blue Hour", true},
        {"  Blue Hour\n", "BLUE HOUR", true},
        {"Blue Hour", "Green Hour", false},
        {"", "", false},
        {"Blue Hour", "", false},
        {"   ", "Blue Hour", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MRF::titlesMatch(QString::fromUtf8(c.entry), QString::fromUtf8(c.expected)), c.match)
            << c.entry << " / " << c.expected;
    }
}

TEST(MediaRemoteFallbackCommands, BundleIdsAndNumbersAreExact)
{
    EXPECT_TRUE(MRF::isSafariBundleID(QStringLiteral("com.apple.Safari")));
    EXPECT_TRUE(MRF::isSafariBundleID(QStringLiteral("com.apple.SafariTechnologyPreview")));
    EXPECT_TRUE(MRF::isSafariBundleID(QStringLiteral("com.apple.WebKit.GPU")));
    // Differs from the accepted identifier only in the case of one letter, so a case-insensitive
    // comparison would break this.
    EXPECT_FALSE(MRF::isSafariBundleID(QStringLiteral("com.apple.safari")));
    EXPECT_FALSE(MRF::isSafariBundleID(QStringLiteral("com.apple.Music")));
    EXPECT_FALSE(MRF::isSafariBundleID(QStringLiteral("firefox")));

    // The values are fixed and skip 3. Leaving the numbering to the compiler would make nextTrack
    // 3 and previousTrack 4, so a new or moved enumerator must not shift them.
    EXPECT_EQ(static_cast<int>(MRF::Command::play), 0);
    EXPECT_EQ(static_cast<int>(MRF::Command::pause), 1);
    EXPECT_EQ(static_cast<int>(MRF::Command::togglePlayPause), 2);
    EXPECT_EQ(static_cast<int>(MRF::Command::nextTrack), 4);
    EXPECT_EQ(static_cast<int>(MRF::Command::previousTrack), 5);
}

TEST(MediaRemoteFallbackAvailability, MissingAdapterStartsNothingAndAnswersNothing)
{
    ManualClock clock;
    // The clock is real even though the adapter is absent, so that the timer count at the end can
    // show whether any call began to wait.
    const MRF::Adapter missing{std::nullopt, &clock};
    EXPECT_FALSE(MRF::isAvailable(missing));
    // Nothing is started, so these finish without the clock moving.
    EXPECT_EQ(QCoro::waitFor(MRF::nowPlayingSnapshot(1.6, missing)), std::nullopt);
    EXPECT_FALSE(QCoro::waitFor(MRF::sendToSafari(MRF::Command::play, QStringLiteral("x"), 1.6, missing)));
    EXPECT_EQ(QCoro::waitFor(MRF::run({QStringLiteral("get")}, 1.6, missing)), std::nullopt);
    // An early return must also leave no timeout behind on the clock.
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST(MediaRemoteFallbackAvailability, InstalledAdapterRunsOnTheCallersClock)
{
    ManualClock clock;
    const MRF::Adapter installed = MRF::installedAdapter(clock);
    // Compares addresses: the adapter keeps a pointer to the caller's clock, so that clock has to
    // outlive it.
    EXPECT_EQ(installed.clock, &clock);
    // Whether an adapter is installed depends on the machine running the test, so the two forms
    // are compared with each other and not with a fixed answer.
    EXPECT_EQ(MRF::isAvailable(installed), MRF::isAvailable());
}

} // namespace
} // namespace larkspin
