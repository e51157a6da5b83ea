/*
 * Checks the conversions between the player's bus properties and the app's own values, with plain
 * maps and no bus. rawReading() picks the values out of the property map and
 * SpotifyAppPolicy::reading() turns them into a reading or refuses them; trackURI(),
 * trackObjectPath() and microseconds() cover addresses and seeking. The rule throughout is that a
 * value of the wrong type counts as absent instead of being converted.
 */
#include "sources/spotify/SpotifyAppControl.h"
#include "sources/spotify/linux/SpotifyMprisPolicy.h"

#include <QDBusObjectPath>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

const QString kId = QStringLiteral("4uLU6hMCjMI75M1A2tKUQC");

// Goes through the forms a track address may take and the ones that must give an empty address.
// The name in each case is only printed when it fails.
TEST(SpotifyMprisPolicy, TrackAddressWhicheverFormTheClientSends)
{
    struct Case {
        const char* name;
        QVariantMap metadata;
        QString uri;
    };
    const QString track = QStringLiteral("spotify:track:") + kId;
    // The track id may be an object path or text, and a path under track or episode becomes
    // spotify:track: or spotify:episode:. When the id names no track, as with NoTrack, xesam:url
    // is used, but only from the expected host. An advert has an id and still gives nothing, and
    // the number 42 is not read as text.
    const Case cases[] = {
        {"object path", {{QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(QStringLiteral("/com/spotify/track/") + kId))}}, track},
        {"episode path", {{QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(QStringLiteral("/com/spotify/episode/") + kId))}}, QStringLiteral("spotify:episode:") + kId},
        {"address as text", {{QStringLiteral("mpris:trackid"), track}}, track},
        {"path as text", {{QStringLiteral("mpris:trackid"), QStringLiteral("/com/spotify/track/") + kId}}, track},
        {"web address", {{QStringLiteral("mpris:trackid"), QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack")},
                         {QStringLiteral("xesam:url"), QStringLiteral("https://open.spotify.com/track/") + kId}}, track},
        {"advert", {{QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(QStringLiteral("/com/spotify/ad/") + kId))}}, QString()},
        {"other host", {{QStringLiteral("xesam:url"), QStringLiteral("https://example.com/track/") + kId}}, QString()},
        {"wrong type", {{QStringLiteral("mpris:trackid"), 42}}, QString()},
        {"nothing", {}, QString()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SpotifyMprisPolicy::trackURI(c.metadata), c.uri) << c.name;
    }
}

TEST(SpotifyMprisPolicy, PropertiesBecomeAReadingAndWrongTypesAreAbsent)
{
    // The length is given unsigned and the position signed, so both integer types have to be
    // understood as microseconds.
    QVariantMap metadata{
        {QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(QStringLiteral("/com/spotify/track/") + kId))},
        {QStringLiteral("xesam:title"), QStringLiteral("  Blue Hour ")},
        {QStringLiteral("xesam:artist"), QStringList{QStringLiteral("Ada Vale"), QStringLiteral("Bo Ren")}},
        {QStringLiteral("xesam:album"), QStringLiteral("Night Songs")},
        {QStringLiteral("mpris:artUrl"), QStringLiteral("https://i.scdn.co/image/abc")},
        {QStringLiteral("mpris:length"), qulonglong(215000000)},
    };
    QVariantMap properties{{QStringLiteral("PlaybackStatus"), QStringLiteral("Playing")},
                           {QStringLiteral("Metadata"), metadata},
                           {QStringLiteral("Position"), qlonglong(12500000)}};
    // The two steps are tested as a chain: trimming the title, joining the artists and dividing by
    // a million must be right at the end of it, whichever step does them.
    std::optional<SpotifyAppNowPlaying> r = SpotifyAppPolicy::reading(SpotifyMprisPolicy::rawReading(properties));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->state, QStringLiteral("playing"));
    EXPECT_EQ(r->title, QStringLiteral("Blue Hour"));
    EXPECT_EQ(r->artist, QStringLiteral("Ada Vale, Bo Ren"));
    EXPECT_EQ(r->album, QStringLiteral("Night Songs"));
    EXPECT_EQ(r->artworkURL, QStringLiteral("https://i.scdn.co/image/abc"));
    EXPECT_DOUBLE_EQ(r->position, 12.5);
    EXPECT_DOUBLE_EQ(r->duration, 215.0);
    EXPECT_EQ(r->trackURI, QStringLiteral("spotify:track:") + kId);

    // No position (some clients give none), a length of the wrong type, a
    // single artist as text, an artwork address on another host.
    metadata[QStringLiteral("mpris:length")] = QStringLiteral("215000000");
    metadata[QStringLiteral("xesam:artist")] = QStringLiteral("Ada Vale");
    metadata[QStringLiteral("mpris:artUrl")] = QStringLiteral("https://example.com/a.jpg");
    // The properties hold a copy of the map, so edits to metadata have no effect until it is
    // stored again.
    properties[QStringLiteral("Metadata")] = metadata;
    properties.remove(QStringLiteral("Position"));
    properties[QStringLiteral("PlaybackStatus")] = QStringLiteral("Paused");
    r = SpotifyAppPolicy::reading(SpotifyMprisPolicy::rawReading(properties));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->state, QStringLiteral("paused"));
    EXPECT_EQ(r->artist, QStringLiteral("Ada Vale"));
    // The foreign artwork address is dropped by itself; the rest of the reading stays. The length
    // sent as text likewise becomes 0 and not 215.
    EXPECT_EQ(r->artworkURL, QString());
    EXPECT_DOUBLE_EQ(r->position, 0);
    EXPECT_DOUBLE_EQ(r->duration, 0);

    // A status the bus does not define, or metadata that is not a map.
    properties[QStringLiteral("PlaybackStatus")] = QStringLiteral("playing");
    // Statuses are matched with their case: "playing" is the reading's own word, not the bus's
    // "Playing", and an unknown status refuses the whole reading.
    EXPECT_FALSE(SpotifyAppPolicy::reading(SpotifyMprisPolicy::rawReading(properties)));
    properties[QStringLiteral("PlaybackStatus")] = QStringLiteral("Stopped");
    properties[QStringLiteral("Metadata")] = QStringLiteral("nonsense");
    r = SpotifyAppPolicy::reading(SpotifyMprisPolicy::rawReading(properties));
    // A valid status is enough for a reading; metadata that cannot be used only leaves its fields
    // empty.
    ASSERT_TRUE(r);
    EXPECT_EQ(r->title, QString());
}

// Stricter than trackURI(): an address as text is good enough to show but gives no object path
// here, since none is made up from it.
TEST(SpotifyMprisPolicy, SeekNeedsTheTrackObjectPath)
{
    const QString path = QStringLiteral("/com/spotify/track/") + kId;
    EXPECT_EQ(SpotifyMprisPolicy::trackObjectPath({{QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(path))}}),
              std::optional<QString>(path));
    EXPECT_EQ(SpotifyMprisPolicy::trackObjectPath({{QStringLiteral("mpris:trackid"), QStringLiteral("spotify:track:") + kId}}),
              std::nullopt);
    EXPECT_EQ(SpotifyMprisPolicy::trackObjectPath({}), std::nullopt);
    EXPECT_EQ(SpotifyMprisPolicy::microseconds(83.456), 83456000);
    // A time before the start is held at 0, so a seek never asks for a negative position.
    EXPECT_EQ(SpotifyMprisPolicy::microseconds(-1), 0);
}

} // namespace
} // namespace larkspin
