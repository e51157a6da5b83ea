// What a user reads where a keyed service cannot work: a build made without
// Google's or Last.fm's key, or a Spotify connection without the user's own
// Client ID. The words name the service and never a build setting.
#include "library/YouTubeAccountPolicy.h"
#include "scrobbling/LastFMPolicy.h"
#include "sources/spotify/SpotifyLibraryPolicy.h"
#include "ui/setup/ScrobblingPagePolicy.h"
#include "ui/setup/SourcePagesPolicy.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

TEST(ServiceKeyTexts, NotConfiguredTextsSayItPlainlyWithoutABuildSetting)
{
    SourcePagesPolicy::YouTubeInputs google;
    google.setupCompleted = true;
    google.signInAvailable = false;
    ScrobblingPagePolicy::ServiceReading lastfm;
    lastfm.configured = false;
    struct Case {
        const char* where;
        QString text;
        // What the text must say: the service, and whose key is missing.
        QStringList says;
    };
    const Case cases[] = {
        {"YouTube page, account row", SourcePagesPolicy::youtubePage(google).accountSubtitle,
         {"This build has no Google sign-in key", "YouTube playlists"}},
        {"Google sign-in failure",
         YouTubeAccountPolicy::signInErrorMessage(YouTubeError::make(YouTubeError::Kind::configurationMissing))
             .value_or(QString()),
         {"This build has no Google sign-in key"}},
        {"Last.fm page", ScrobblingPagePolicy::lastFmCard(lastfm).connectSubtitle,
         {"This build has no Last.fm API key", "not available"}},
        {"Last.fm service", LastFMPolicy::describe(LastFMPolicy::Failure::notConfigured()),
         {"This build has no Last.fm API key"}},
        {"Spotify connect", QString::fromLatin1(SpotifyLibraryPolicy::missingClientIDText),
         {"your Spotify Client ID"}},
    };
    // A setting's or macro's name (FOO_BAR), or where a build keeps them.
    const QRegularExpression buildWords(QStringLiteral(R"(\b[A-Z][A-Z0-9]*_[A-Z0-9_]+\b|LARKSPIN|plist|CMake|-D\w)"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        EXPECT_FALSE(buildWords.match(c.text).hasMatch()) << c.text.toStdString();
        for (const QString& part : c.says) {
            EXPECT_TRUE(c.text.contains(part)) << c.text.toStdString();
        }
    }
    // No row offers a sign-in that cannot start.
    const SourcePagesPolicy::YouTubeView page = SourcePagesPolicy::youtubePage(google);
    EXPECT_TRUE(page.accountButton.isEmpty());
    EXPECT_EQ(page.accountPill.text, QStringLiteral("Unavailable"));
    EXPECT_EQ(ScrobblingPagePolicy::lastFmCard(lastfm).state, ScrobblingPagePolicy::CardState::notConfigured);
}

} // namespace
} // namespace larkspin
