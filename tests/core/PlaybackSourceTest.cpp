/*
 * Checks that two enumerations keep their exact text forms, which also serve as their JSON values
 * and as the base of their hashes. Each round trip walks the list of values that the type offers,
 * so the order of that list is tested along with the spelling.
 */
#include "core/PlaybackSource.h"
#include "core/PlayerAction.h"

#include <QHash>
#include <QJsonObject>
#include <QSet>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

TEST(PlaybackSource, StringFormsRoundTripInDeclarationOrder)
{
    const QStringList expected = {QStringLiteral("youtube"), QStringLiteral("music"),
                                  QStringLiteral("subsonic"), QStringLiteral("spotify"),
                                  QStringLiteral("local_files")};
    QStringList forms;
    for (PlaybackSource source : allPlaybackSources()) {
        forms << toString(source);
        EXPECT_EQ(playbackSourceFromString(toString(source)), source);
        // A source hashes like its own text under the same seed, so changing either side alone
        // breaks the match.
        EXPECT_EQ(qHash(source, 7), qHash(toString(source), 7)) << toString(source).toStdString();
    }
    EXPECT_EQ(forms, expected);
}

TEST(PlaybackSource, FromStringIsExact)
{
    // No trimming, case folding or alternative spelling is accepted, so localFiles, the
    // enumerator's own name, is refused as well.
    const QString rejected[] = {
        QStringLiteral("Local_Files"), QStringLiteral("local-files"), QStringLiteral(" local_files"),
        QStringLiteral("local_files "), QStringLiteral("localFiles"), QStringLiteral("navidrome"),
        QStringLiteral(""),
    };
    for (const QString& text : rejected) {
        EXPECT_EQ(playbackSourceFromString(text), std::nullopt) << text.toStdString();
    }
}

TEST(PlaybackSource, JsonIsTheStringForm)
{
    EXPECT_EQ(toJson(PlaybackSource::localFiles), QJsonValue(QStringLiteral("local_files")));
    EXPECT_EQ(playbackSourceFromJson(QJsonValue(QStringLiteral("spotify"))), PlaybackSource::spotify);

    const QJsonValue bad[] = {QJsonValue(QStringLiteral("Spotify")), QJsonValue(3), QJsonValue(),
                              QJsonValue(QJsonObject{{QStringLiteral("spotify"), true}})};
    for (const QJsonValue& value : bad) {
        const auto read = playbackSourceFromJson(value);
        // Stops the test on success, since error() may only be read from a result that holds an
        // error.
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(read.error().code, QStringLiteral("decoding_error"));
        EXPECT_FALSE(read.error().message.isEmpty());
    }
}

TEST(PlayerAction, StringFormsRoundTripAndAreExact)
{
    const QStringList expected = {QStringLiteral("prev"),   QStringLiteral("toggle"),
                                  QStringLiteral("next"),   QStringLiteral("resume"),
                                  QStringLiteral("panel_toggle"), QStringLiteral("play_url")};
    QStringList forms;
    for (PlayerAction action : allPlayerActions()) {
        forms << toString(action);
        EXPECT_EQ(playerActionFromString(toString(action)), action);
        EXPECT_EQ(playerActionFromJson(toJson(action)), action);
        EXPECT_EQ(qHash(action), qHash(toString(action)));
    }
    EXPECT_EQ(forms, expected);
    // The text form differs from the enumerator's name: panel_toggle is read, panelToggle is not.
    EXPECT_EQ(playerActionFromString(u"panel_toggle"), PlayerAction::panelToggle);
    EXPECT_EQ(playerActionFromString(u"panelToggle"), std::nullopt);
    EXPECT_EQ(playerActionFromString(u"PREV"), std::nullopt);
    EXPECT_FALSE(playerActionFromJson(QJsonValue(true)).has_value());
}

TEST(PlaybackSource, WorksAsHashKey)
{
    QSet<PlaybackSource> set;
    for (PlaybackSource source : allPlaybackSources()) {
        set.insert(source);
        // The second insert must find the first, which needs equal values to hash alike; with five
        // sources the set ends at 5 and not 10.
        set.insert(source);
    }
    EXPECT_EQ(set.size(), 5);
}

} // namespace
} // namespace larkspin
