/*
 * Checks the functions that turn the Spotify app's text reply into values and turn values into
 * text for it. Replies are built by joining fields with "|||" and handed to parseNowPlaying, which
 * gives an empty optional for a reply it refuses. The other tests call the address, volume and
 * position functions directly. Most tests run a table of rows, and the row's name or input is
 * printed when a check fails. The tests keep no common state except the process locale, which the
 * last one changes and puts back.
 */
#include "sources/spotify/SpotifyAppControl.h"
#include "sources/spotify/SpotifyAppPolicy.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace larkspin {
namespace {

using SpotifyAppPolicy::parseNowPlaying;

// Serves both as input and as the expected result, so a reply that carries it must give it back
// unchanged. Its id is 22 letters and digits, within the length the track check accepts.
const QString kUri = QStringLiteral("spotify:track:4uLU6hMCjMI75M1A2tKUQC");

// An empty field still takes its place between two separators, so {"a", "", "b"} becomes
// "a||||||b" and later fields keep their positions. A single field comes out with no separator at
// all.
QString reply(const QStringList& fields)
{
    return fields.join(QStringLiteral("|||"));
}

// Lets the table rows below use plain string literals. The bytes are read as UTF-8 and the joining
// is left to the overload above.
QString reply(const std::vector<std::string>& fields)
{
    QStringList list;
    for (const std::string& f : fields) {
        list << QString::fromStdString(f);
    }
    return reply(list);
}

TEST(SpotifyNowPlayingReply, ReadsTheFieldsByPosition)
{
    // The order is state, title, artist, album, artwork, position, duration, address. The position
    // is written with a decimal comma and must still read as 12.5; the duration 215000 is taken as
    // milliseconds and becomes 215 seconds.
    const std::optional<SpotifyAppNowPlaying> r = parseNowPlaying(
        reply({QStringLiteral("paused"), QStringLiteral(" Blue Hour "), QStringLiteral("Ada Vale"),
               QStringLiteral("Night Songs"), QString(), QStringLiteral("12,5"), QStringLiteral("215000"), kUri}));
    // Stops the test here when the reply was refused, since the lines below read through the
    // optional.
    ASSERT_TRUE(r);
    EXPECT_EQ(r->state, QStringLiteral("paused"));
    EXPECT_EQ(r->title, QStringLiteral("Blue Hour"));
    EXPECT_EQ(r->artist, QStringLiteral("Ada Vale"));
    EXPECT_EQ(r->album, QStringLiteral("Night Songs"));
    EXPECT_EQ(r->artworkURL, QString());
    EXPECT_DOUBLE_EQ(r->position, 12.5);
    EXPECT_DOUBLE_EQ(r->duration, 215.0);
    EXPECT_EQ(r->trackURI, kUri);
}

TEST(SpotifyNowPlayingReply, NumbersAddressesAndRefusals)
{
    struct Case {
        const char* name;
        std::vector<std::string> fields;
        bool accepted;
        // Rows for refused replies leave these defaults alone, because the values are compared
        // only when a result came back.
        double position = 0;
        double duration = 0;
        QString uri = {};
        QString art = {};
    };
    const std::string uri = kUri.toStdString();
    const std::string art = "https://i.scdn.co/image/ab67616d0000b273";
    const QString artText = QString::fromStdString(art);
    // A duration above 10000 counts as milliseconds: 10000 stays as it is, while 10001 becomes
    // 10.001. Numbers that are negative, unreadable or not finite become 0, and a bad address or
    // artwork becomes empty, all without refusing the reply. An unknown state or fewer than seven
    // fields refuses it whole.
    const Case cases[] = {
        {"9000 is seconds", {"playing", "t", "a", "b", "", "0", "9000", uri}, true, 0, 9000, kUri},
        {"10001 is milliseconds", {"playing", "t", "a", "b", "", "0", "10001", uri}, true, 0, 10.001, kUri},
        {"10000 is seconds", {"playing", "t", "a", "b", "", "0", "10000", uri}, true, 0, 10000, kUri},
        {"seven fields: no address", {"playing", "t", "a", "b", "", "1", "2"}, true, 1, 2, QString()},
        {"negative and unreadable numbers", {"playing", "t", "a", "b", "", "-4", "x"}, true, 0, 0, QString()},
        {"not finite", {"playing", "t", "a", "b", "", "inf", "nan"}, true, 0, 0, QString()},
        {"bad address and artwork kept out", {"paused", "t", "a", "b", "http://i.scdn.co/x", "1", "2", "spotify:playlist:abcdefgh"}, true, 1, 2, QString()},
        {"good artwork", {"paused", "t", "a", "b", art, "1", "2", uri}, true, 1, 2, kUri, artText},
        {"extra fields ignored", {"stopped", "t", "a", "b", "", "1", "2", uri, "more", "fields"}, true, 1, 2, kUri},
        {"capital state", {"Playing", "t", "a", "b", "", "0", "0", uri}, false},
        {"empty state", {"", "t", "a", "b", "", "0", "0", uri}, false},
        {"six fields", {"playing", "t", "a", "b", "", "0"}, false},
        {"not running", {"not-running"}, false},
    };
    for (const Case& c : cases) {
        const std::optional<SpotifyAppNowPlaying> r = parseNowPlaying(reply(c.fields));
        // Also guards the reads below: a row that should be refused but is accepted ends the test.
        ASSERT_EQ(r.has_value(), c.accepted) << c.name;
        if (r) {
            EXPECT_DOUBLE_EQ(r->position, c.position) << c.name;
            EXPECT_DOUBLE_EQ(r->duration, c.duration) << c.name;
            EXPECT_EQ(r->trackURI, c.uri) << c.name;
            EXPECT_EQ(r->artworkURL, c.art) << c.name;
        }
    }
}

TEST(SpotifyNowPlayingReply, CutsLongTextsByUserPerceivedCharacters)
{
    // "e" with a combining accent is one character of two code units.
    const QString accented = QStringLiteral("e\u0301");
    // 600 characters are 1200 code units. The expected cut at 512 characters keeps 1024 units, so
    // counting code units instead would fail the title check.
    const QString longTitle = accented.repeated(600);
    const QString longArtist = QStringLiteral("a").repeated(300);
    const std::optional<SpotifyAppNowPlaying> r = parseNowPlaying(
        reply({QStringLiteral("playing"), longTitle, longArtist, longArtist, QString(), QStringLiteral("0"),
               QStringLiteral("0"), kUri}));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->title, accented.repeated(512));
    EXPECT_EQ(r->artist.size(), 256);
    EXPECT_EQ(r->album.size(), 256);

    // A title holding the separator shifts the later fields.
    const std::optional<SpotifyAppNowPlaying> shifted = parseNowPlaying(
        reply({QStringLiteral("playing"), QStringLiteral("A|||B"), QStringLiteral("c"), QStringLiteral("d"),
               QString(), QStringLiteral("5"), QStringLiteral("6"), kUri}));
    ASSERT_TRUE(shifted);
    // The pieces are "playing", "A", "B", "c", "d", "", "5", "6" and the address. Counted from
    // zero, piece 5 is empty and reads as 0, and piece 6 gives the duration 5.
    EXPECT_EQ(shifted->title, QStringLiteral("A"));
    EXPECT_EQ(shifted->artist, QStringLiteral("B"));
    EXPECT_DOUBLE_EQ(shifted->position, 0); // the piece in the position's place is ""
    EXPECT_DOUBLE_EQ(shifted->duration, 5);
}

TEST(SpotifyAppValidators, TrackAndPlaylistAddresses)
{
    struct Case {
        QString uri;
        bool track;
        bool playlist;
    };
    const QString id = QStringLiteral("4uLU6hMCjMI75M1A2tKUQC");
    // Surrounding white space is ignored and an episode passes as a track. Seven characters are
    // too few for a track id and 65 too many, while a playlist id of 64 still passes. Only plain
    // ASCII letters and digits count, so "é", "-" and a quote each refuse the address, as does a
    // capital in the prefix.
    const Case cases[] = {
        {QStringLiteral("spotify:track:") + id, true, false},
        {QStringLiteral("  spotify:track:") + id + QStringLiteral("\n"), true, false},
        {QStringLiteral("spotify:episode:") + id, true, false},
        {QStringLiteral("spotify:playlist:") + id, false, true},
        {QStringLiteral(" spotify:playlist:37i9dQZF1DXcBWIGoYBM5M\n"), false, true},
        {QStringLiteral("spotify:local:artist:album:title:180"), false, false},
        {QStringLiteral("spotify:track:abcdefg"), false, false},
        {QStringLiteral("spotify:track:") + QStringLiteral("a").repeated(65), false, false},
        {QStringLiteral("spotify:playlist:") + QStringLiteral("a").repeated(64), false, true},
        {QStringLiteral("spotify:track:abcd-efgh"), false, false},
        {QStringLiteral("spotify:track:abcdéfghi"), false, false},
        {QStringLiteral("Spotify:track:") + id, false, false},
        {QStringLiteral("spotify:playlist:abc\"defgh"), false, false},
        {QString(), false, false},
    };
    for (const Case& c : cases) {
        // Both checks run on each row, so a playlist address must also fail as a track and the
        // other way round.
        EXPECT_EQ(SpotifyAppPolicy::isValidTrackURI(c.uri), c.track) << c.uri.toStdString();
        EXPECT_EQ(SpotifyAppPolicy::isValidPlaylistURI(c.uri), c.playlist) << c.uri.toStdString();
    }
}

TEST(SpotifyAppVolume, ReadAndSetLevels)
{
    // A percentage becomes a fraction held between 0 and 1. Text that is no finite number gives
    // nullopt, which keeps "unknown" apart from a real volume of 0.
    EXPECT_EQ(SpotifyAppPolicy::volumeFraction(QStringLiteral("45")), std::optional<double>(0.45));
    EXPECT_EQ(SpotifyAppPolicy::volumeFraction(QStringLiteral(" 120\n")), std::optional<double>(1.0));
    EXPECT_EQ(SpotifyAppPolicy::volumeFraction(QStringLiteral("-3")), std::optional<double>(0.0));
    EXPECT_EQ(SpotifyAppPolicy::volumeFraction(QString()), std::nullopt);
    EXPECT_EQ(SpotifyAppPolicy::volumeFraction(QStringLiteral("loud")), std::nullopt);
    EXPECT_EQ(SpotifyAppPolicy::volumeFraction(QStringLiteral("inf")), std::nullopt);

    struct Case {
        double fraction;
        int level;
    };
    // Halves round up: 0.125 is 12.5 percent and gives 13, 0.005 gives 1, but 0.004 gives 0.
    // Values outside 0 to 1 are clamped and NaN gives 0.
    const Case cases[] = {{0.456, 46}, {0.125, 13}, {1.7, 100}, {-0.2, 0}, {0, 0},
                          {std::numeric_limits<double>::quiet_NaN(), 0}, {0.005, 1}, {0.004, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(SpotifyAppPolicy::volumeLevel(c.fraction), c.level) << c.fraction;
    }
}

TEST(SpotifyAppSeek, PositionTextHasTwoDecimalsAndAFullStopWhateverTheLocale)
{
    const char* before = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the text the returned pointer refers to.
    const std::string saved = before ? before : "C";
    // A locale with a decimal comma, when the system has one.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(SpotifyAppPolicy::positionText(83.456), QStringLiteral("83.46"));
    EXPECT_EQ(SpotifyAppPolicy::positionText(-5), QStringLiteral("0.00"));
    EXPECT_EQ(SpotifyAppPolicy::positionText(std::nan("")), QStringLiteral("0.00"));
    EXPECT_EQ(SpotifyAppPolicy::positionText(12), QStringLiteral("12.00"));
    // The locale belongs to the whole process, so tests that run later would see it. The checks
    // above are EXPECT rather than ASSERT, so a failed one still reaches this line.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

} // namespace
} // namespace larkspin
