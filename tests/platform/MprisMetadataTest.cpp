/*
 * Checks how MprisMetadata turns a SystemNowPlaying::Info into the values an MPRIS reader sees,
 * and how it reads loop texts and volumes coming the other way. The functions are called directly
 * on plain values, so no bus, clock or event loop takes part. Most tests walk a table of cases and
 * print the case's name or input on failure, so a new edge case is one more row. Seconds go in as
 * doubles and microseconds come out as 64-bit integers, and unusable numbers must end in a defined
 * value.
 */
#include "platform/linux/MprisMetadata.h"

#include <QDBusObjectPath>

#include <gtest/gtest.h>

#include <limits>

namespace larkspin {
namespace {

// Builds an Info from its texts alone. The other fields keep the defaults of the type, so a test
// that depends on timing or artwork has to set them itself.
SystemNowPlaying::Info entry(QString title, QString artist = {}, QString album = {})
{
    SystemNowPlaying::Info info;
    info.title = std::move(title);
    info.artist = std::move(artist);
    info.album = std::move(album);
    return info;
}

TEST(MprisMetadata, MapsAnEntryToTheKeysReadersExpect)
{
    auto info = entry(QStringLiteral("Blue Hour"), QStringLiteral("Ada Vale"), QStringLiteral("Night Songs"));
    // The fraction shows that the length is not cut to whole seconds: 183.25 s times 1,000,000 is
    // 183,250,000 microseconds.
    info.duration = 183.25;
    info.artworkReference = QStringLiteral("https://img.example.test/a b.jpg");

    const QVariantMap map = MprisMetadata::metadata(info);
    EXPECT_EQ(map.value("xesam:title").toString(), QStringLiteral("Blue Hour"));
    // The artist is a list on this bus, not a text.
    EXPECT_EQ(map.value("xesam:artist").userType(), QMetaType::QStringList);
    EXPECT_EQ(map.value("xesam:artist").toStringList(), QStringList{QStringLiteral("Ada Vale")});
    EXPECT_EQ(map.value("xesam:album").toString(), QStringLiteral("Night Songs"));
    // The stored type is checked apart from the value, because toLongLong() would also convert an
    // int or a double, which would go over the bus with another signature.
    EXPECT_EQ(map.value("mpris:length").userType(), QMetaType::LongLong);
    EXPECT_EQ(map.value("mpris:length").toLongLong(), 183'250'000);
    EXPECT_EQ(map.value("mpris:artUrl").toString(), QStringLiteral("https://img.example.test/a%20b.jpg"));
    // The id has to be stored as an object path, not as text. Going on with another type would
    // compare a default-constructed path and hide the real cause.
    ASSERT_TRUE(map.value("mpris:trackid").canConvert<QDBusObjectPath>());
    EXPECT_EQ(map.value("mpris:trackid").value<QDBusObjectPath>().path(), MprisMetadata::trackId(info));
}

TEST(MprisMetadata, LeavesOutWhatIsNotKnown)
{
    const struct {
        const char* name;
        SystemNowPlaying::Info info;
        QStringList keys;
    } cases[] = {
        {"no title: only the no-track id", entry({}, QStringLiteral("Ada")), {"mpris:trackid"}},
        {"white space is no title", entry(QStringLiteral("  ")), {"mpris:trackid"}},
        {"title only", entry(QStringLiteral("Song")), {"mpris:trackid", "xesam:title"}},
        {"title and album", entry(QStringLiteral("Song"), {}, QStringLiteral("LP")),
         {"mpris:trackid", "xesam:album", "xesam:title"}},
    };
    for (const auto& c : cases) {
        // QVariantMap::keys() comes back in ascending order, so the expected lists must be sorted
        // too. Comparing the whole list also proves that no key is present with an empty value.
        EXPECT_EQ(MprisMetadata::metadata(c.info).keys(), c.keys) << c.name;
    }
    EXPECT_EQ(MprisMetadata::trackId(entry({})), QString::fromLatin1(MprisMetadata::noTrackPath));
}

TEST(MprisMetadata, TrackIdFollowsTheSongAndIsAValidObjectPath)
{
    const auto a = entry(QStringLiteral("Song"), QStringLiteral("Ada"), QStringLiteral("LP"));
    // Position, rate and duration can change while the same song is current. If they took part in
    // the id, a reader would see a new track at each such update.
    auto laterInA = a;
    laterInA.elapsed = 99;
    laterInA.rate = 1;
    laterInA.duration = 200;
    // Differs from the first entry in the album alone, so the album has to count towards the id.
    const auto b = entry(QStringLiteral("Song"), QStringLiteral("Ada"), QStringLiteral("EP"));
    // Fields must not run together: ("ab", "c") is not ("a", "bc").
    const auto c1 = entry(QStringLiteral("ab"), QStringLiteral("c"));
    const auto c2 = entry(QStringLiteral("a"), QStringLiteral("bc"));

    EXPECT_EQ(MprisMetadata::trackId(a), MprisMetadata::trackId(laterInA));
    EXPECT_NE(MprisMetadata::trackId(a), MprisMetadata::trackId(b));
    EXPECT_NE(MprisMetadata::trackId(c1), MprisMetadata::trackId(c2));
    // The last entry has letters beyond ASCII, spaces and a slash in its title; none of them may
    // reach the path unencoded.
    for (const auto& info : {a, b, c1, entry(QStringLiteral("ünïcødé / ★"))}) {
        const QString path = MprisMetadata::trackId(info);
        // QDBusObjectPath clears a path that is not valid, so getting the same text back is the
        // validity check.
        EXPECT_TRUE(QDBusObjectPath(path).path() == path && !path.contains("//")) << path.toStdString();
        EXPECT_TRUE(path.startsWith('/')) << path.toStdString();
        for (QChar ch : path) {
            // isLetterOrNumber() is also true for letters such as ü, hence the extra limit to
            // ASCII.
            EXPECT_TRUE(ch == '/' || ch == '_' || (ch.isLetterOrNumber() && ch.unicode() < 128)) << path.toStdString();
        }
    }
}

TEST(MprisMetadata, PlaybackStatusFromTitleAndRate)
{
    // A blank title decides first and gives Stopped at either rate. With a title, rate 0 is Paused
    // and a positive rate, even 0.5, is Playing.
    const struct {
        QString title;
        double rate;
        const char* status;
    } cases[] = {
        {QStringLiteral("Song"), 1, "Playing"},
        {QStringLiteral("Song"), 0.5, "Playing"},
        {QStringLiteral("Song"), 0, "Paused"},
        {QStringLiteral(""), 1, "Stopped"},
        {QStringLiteral(" "), 0, "Stopped"},
    };
    for (const auto& c : cases) {
        auto info = entry(c.title);
        info.rate = c.rate;
        EXPECT_EQ(MprisMetadata::playbackStatus(info), QString::fromLatin1(c.status)) << c.title.toStdString();
    }
}

TEST(MprisMetadata, ArtUrlAcceptsOnlyFilesAndWebAddresses)
{
    // An absolute path becomes a file URL with its special characters encoded; a bare # would
    // start a fragment and cut the file name. White space around the reference is trimmed.
    // Relative paths, other schemes and a web address without a host give an empty text.
    const struct {
        const char* reference;
        const char* url;
    } cases[] = {
        {"/home/ada/Music/cover.jpg", "file:///home/ada/Music/cover.jpg"},
        {"/tmp/a b#1.png", "file:///tmp/a%20b%231.png"},
        {"file:///tmp/x.png", "file:///tmp/x.png"},
        {"http://art.example.test/x.png", "http://art.example.test/x.png"},
        {"  https://art.example.test/x.png \n", "https://art.example.test/x.png"},
        {"", ""},
        {"__LARKSPIN_CLEAR_ART__", ""},
        {"covers/x.png", ""},
        {"javascript:alert(1)", ""},
        {"ftp://art.example.test/x.png", ""},
        {"https:///nohost.png", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MprisMetadata::artUrl(QString::fromUtf8(c.reference)), QString::fromUtf8(c.url)) << c.reference;
    }
}

TEST(MprisMetadata, PositionMovesOnWhilePlayingAndStaysWithinTheTrack)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The position is elapsed plus the time since it was set times the rate, kept between 0 and
    // the duration: 42.5 s and 2,500 ms at rate 1 give 45,000,000, while 178 s plus 10 s stops at
    // 180,000,000. A duration of 0 sets no upper limit, and a negative time since setting counts
    // as none.
    const struct {
        const char* name;
        double elapsed, duration, rate;
        qint64 msSinceSet;
        qint64 expected;
    } cases[] = {
        {"paused stands still", 42.5, 180, 0, 10'000, 42'500'000},
        {"playing moves on", 42.5, 180, 1, 2'500, 45'000'000},
        {"never past the end", 178, 180, 1, 10'000, 180'000'000},
        {"no duration: no end", 178, 0, 1, 10'000, 188'000'000},
        {"negative elapsed reads as 0", -3, 180, 0, 0, 0},
        {"not a number reads as 0", nan, 180, 1, 0, 0},
        {"a clock that went back does not rewind", 10, 180, 1, -5'000, 10'000'000},
    };
    for (const auto& c : cases) {
        SystemNowPlaying::Info info = entry(QStringLiteral("Song"));
        info.elapsed = c.elapsed;
        info.duration = c.duration;
        info.rate = c.rate;
        EXPECT_EQ(MprisMetadata::positionMicroseconds(info, c.msSinceSet), c.expected) << c.name;
    }
    // Converting a non-finite double to an integer is undefined in C++, so infinity has to be
    // caught before the conversion.
    EXPECT_EQ(MprisMetadata::microseconds(std::numeric_limits<double>::infinity()), 0);
}

TEST(MprisMetadata, LoopStatusReadsBackExactlyAndVolumeStaysWithinTheRange)
{
    using Loop = SystemNowPlaying::Loop;
    for (const Loop loop : {Loop::none, Loop::track, Loop::playlist}) {
        EXPECT_EQ(MprisMetadata::loopFromStatus(MprisMetadata::loopStatus(loop)), loop);
    }
    EXPECT_EQ(MprisMetadata::loopStatus(Loop::track), QStringLiteral("Track"));
    // The match is exact, including case. Anything else gives no value rather than a default mode,
    // so a caller can tell a bad text from a request for None.
    for (const char* text : {"track", "TRACK", "", "All", "One"}) {
        EXPECT_EQ(MprisMetadata::loopFromStatus(QString::fromLatin1(text)), std::nullopt) << text;
    }

    // Out-of-range volumes are pulled to the nearer end of 0 to 1, and infinity counts as too
    // loud. NaN has no nearer end, so it gives no value.
    const struct {
        double requested;
        std::optional<double> usable;
    } volumes[] = {
        {0.5, 0.5},
        {-0.2, 0.0},
        {1.7, 1.0},
        {std::numeric_limits<double>::infinity(), 1.0},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
    };
    for (const auto& c : volumes) {
        EXPECT_EQ(MprisMetadata::usableVolume(c.requested), c.usable) << c.requested;
    }
}

} // namespace
} // namespace larkspin
