/*
 * Pins down small value types and rules that other code compares against exactly: the repeat
 * mode's raw strings, equality of the status display, and the checks on Spotify track URIs and
 * artwork addresses. Each test calls the functions directly and shares no state with the others.
 */
#include "nowplaying/RepeatModeState.h"
#include "nowplaying/StatusDisplay.h"
#include "sources/spotify/SpotifyAppPolicy.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

TEST(NowPlayingRepeatMode, RawValuesMatchExactly)
{
    EXPECT_EQ(repeatModeStateFromString(u"off"), RepeatModeState::off);
    EXPECT_EQ(repeatModeStateFromString(u"all"), RepeatModeState::all);
    EXPECT_EQ(repeatModeStateFromString(u"one"), RepeatModeState::one);
    // Matching is case-sensitive and does not trim, unlike the track URI check below.
    EXPECT_EQ(repeatModeStateFromString(u"One"), std::nullopt);
    EXPECT_EQ(repeatModeStateFromString(u" all"), std::nullopt);
    // The mode hashes as its raw string does.
    EXPECT_EQ(qHash(RepeatModeState::all), qHash(QStringLiteral("all")));
}

TEST(NowPlayingStatusDisplay, AbsentFieldsEqualOnlyAbsentOnes)
{
    const StatusDisplay a{QStringLiteral("P"), std::nullopt, std::nullopt, false};
    StatusDisplay b = a;
    EXPECT_EQ(a, b);
    // An optional holding a null string still holds a value, so it must differ from an empty
    // optional.
    b.secondary = QString();
    EXPECT_NE(a, b);
    b = a;
    b.action = StatusDisplay::OpenAction::openSpotify;
    EXPECT_NE(a, b);
}

TEST(NowPlayingSpotifyPolicy, TrackURIs)
{
    struct Case {
        const char* uri;
        bool valid;
    };
    // Outer whitespace is trimmed, the prefix is case-sensitive, and the identifier takes ASCII
    // letters and digits only: the hyphen, the extra colon part and the Ü all fail.
    const Case cases[] = {
        {"spotify:track:4uLU6hMCjMI75M1A2tKUQC", true},
        {"  spotify:episode:abcdefgh \n", true},
        {"spotify:track:abcdefg", false},                 // 7 characters
        {"spotify:album:4uLU6hMCjMI75M1A2tKUQC", false},
        {"Spotify:track:4uLU6hMCjMI75M1A2tKUQC", false},
        {"spotify:track:4uLU6hMCjMI75M1A2tKUQC:x", false},
        {"spotify:track:4uLU6hMC-I75M1A2tKUQC", false},
        {"spotify:track:4uLU6hMCjMI75M1A2tKÜQC", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SpotifyAppPolicy::isValidTrackURI(QString::fromUtf8(c.uri)), c.valid) << c.uri;
    }
    // The upper bound is inclusive: 64 characters pass and 65 fail, as 8 pass and 7 fail in the
    // table.
    EXPECT_TRUE(SpotifyAppPolicy::isValidTrackURI(QStringLiteral("spotify:track:") + QString(64, QLatin1Char('a'))));
    EXPECT_FALSE(SpotifyAppPolicy::isValidTrackURI(QStringLiteral("spotify:track:") + QString(65, QLatin1Char('a'))));
}

TEST(NowPlayingSpotifyPolicy, ArtworkOnlyFromSecureImageHosts)
{
    struct Case {
        const char* address;
        bool safe;
    };
    // A host must match at a dot boundary, so neither a longer name ending in the same letters nor
    // the known host used as a prefix passes. Plain http and embedded credentials fail even on a
    // good host.
    const Case cases[] = {
        {"https://i.scdn.co/image/ab67616d0000b273", true},
        {"https://mosaic.scdn.co/640/abc", true},
        {"https://image-cdn-ak.spotifycdn.com/image/abc", true},
        {"http://i.scdn.co/image/ab67616d0000b273", false},
        {"https://i.scdn.co.evil.net/image/x", false},
        {"https://evilscdn.co/image/x", false},
        {"https://user:pw@i.scdn.co/image/x", false},
        {"file:///etc/passwd", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SpotifyAppPolicy::safeArtworkURL(QString::fromUtf8(c.address)).has_value(), c.safe) << c.address;
    }
}

} // namespace
} // namespace larkspin
