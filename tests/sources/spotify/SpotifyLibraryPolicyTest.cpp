/*
 * Pins the library's pure rules, without network or clock: how refusals and failed sign-ins are
 * worded and logged, how an API playlist becomes a row, when paging stops, how long a rate limit
 * may last, how IDs are cut from URIs, and how the liked list is edited locally. Each function is
 * called with plain values and its result compared, so the strings here are the exact text the
 * functions must return.
 */
#include "sources/spotify/SpotifyLibraryPolicy.h"

#include "sources/spotify/SpotifyAuthPolicy.h"

#include <gtest/gtest.h>

#include <limits>

namespace larkspin {
namespace {

using namespace SpotifyLibraryPolicy;

TEST(SpotifyLibraryPolicyTest, RefusalsAndSignInFailuresInTheUsersWords)
{
    const QString premium =
        QStringLiteral("Spotify needs Premium on the account that made the app. Playback still works.");
    const QString userList = QStringLiteral("This account is not on the app's user list. Add it under User Management "
                                            "in the dashboard, or sign in with the account that made the app.");
    // Known reasons are found whatever their case and inside longer text: "PREMIUM required" and
    // "Check USER MANAGEMENT" both match. A reason that matches none is passed on as Spotify wrote
    // it, after a fixed opening.
    EXPECT_EQ(forbiddenExplanation(QStringLiteral("PREMIUM required")), premium);
    EXPECT_EQ(forbiddenExplanation(QStringLiteral("User Not Registered in the Developer Dashboard")), userList);
    EXPECT_EQ(forbiddenExplanation(QStringLiteral("Check USER MANAGEMENT")), userList);
    EXPECT_EQ(forbiddenExplanation(QStringLiteral("Quota Exceeded")),
              QStringLiteral("Spotify refused the request: Quota Exceeded"));

    struct Row {
        Error error;
        bool ignored;
        QString message;
        // Says only whether a log line exists; its text is compared after the loop.
        bool logged;
    };
    const auto error = [](const char* code, const char* message = "") {
        return Error{QString::fromLatin1(code), QString::fromLatin1(message)};
    };
    // The code alone does not settle the outcome. authDenied is ignored, worded as declined or
    // worded as incomplete depending on its message, so both parts of the error have to reach
    // callbackFailure intact.
    const std::vector<Row> rows{
        {error(SpotifyAuthPolicy::authDenied, "unexpected_callback"), true, {}, false},
        {error(SpotifyAuthPolicy::authDenied, "access_denied"), false,
         QStringLiteral("Access was declined in the browser. Connect again when you are ready."), false},
        {error(SpotifyAuthPolicy::authDenied, "missing_code"), false,
         QStringLiteral("Spotify did not complete the sign-in. Please try again."), false},
        {error(SpotifyAuthPolicy::stateMismatch), false,
         QStringLiteral("Sign-in could not be verified. Please try connecting again."), false},
        {error(SpotifyAuthPolicy::tokenFailed, "missing_refresh_token"), false,
         QStringLiteral("Connection failed. Check the Client ID and try again."), true},
        {error(SpotifyAuthPolicy::missingClientID), false,
         QStringLiteral("Connection failed. Check the Client ID and try again."), true},
    };
    for (const Row& row : rows) {
        const CallbackFailure failure = callbackFailure(row.error);
        EXPECT_EQ(failure.ignored, row.ignored) << row.error.message.toStdString();
        EXPECT_EQ(failure.message, row.message) << row.error.message.toStdString();
        EXPECT_EQ(failure.logLine.has_value(), row.logged) << row.error.message.toStdString();
    }
    // A refusal during sign-in takes the same wording as forbiddenExplanation, while the log line
    // keeps Spotify's own reason.
    const CallbackFailure refused = callbackFailure(SpotifyAPIError::forbidden(QStringLiteral("premium")));
    EXPECT_EQ(refused.message, premium);
    EXPECT_EQ(refused.logLine, QStringLiteral("spotify auth refused by Spotify: premium"));
    EXPECT_EQ(callbackFailure(SpotifyAPIError::transient(QStringLiteral("http_500"))).logLine,
              QStringLiteral("spotify auth failed: transient(http_500)"));
}

TEST(SpotifyLibraryPolicyTest, RowsPagesAndWaits)
{
    // The picture has a plain http address, and the expected row holds an empty string in its
    // place. The two absent values at the end become false and 0.
    SpotifyPlaylistObject object{QStringLiteral("p"), QStringLiteral("Mix"), QList<SpotifyImage>{{QStringLiteral("http://i.scdn.co/x")}},
                                 SpotifyPlaylistOwner{QStringLiteral("me")}, std::nullopt, std::nullopt};
    EXPECT_EQ(playlistRow(object, QStringLiteral("me")),
              (SpotifyLibraryPlaylist{QStringLiteral("p"), QStringLiteral("Mix"), QString(), true, false, 0}));
    EXPECT_FALSE(playlistRow(object, QString()).ownedByUser) << "an unknown user owns nothing";
    // An owner without an ID and an unknown user are both blank, and must not pass for the same
    // person.
    object.owner = SpotifyPlaylistOwner{std::nullopt};
    EXPECT_FALSE(playlistRow(object, QString()).ownedByUser);

    // The arguments are whether a next page is named, the rows in the page just read, the rows
    // held so far and the most to hold. Each refusal below breaks one condition: 200 of 200 held,
    // an empty page, which could otherwise be asked for again and again, and no next page.
    EXPECT_TRUE(wantsNextPage(true, 50, 150, 200));
    EXPECT_FALSE(wantsNextPage(true, 50, 200, 200));
    EXPECT_FALSE(wantsNextPage(true, 0, 50, 200));
    EXPECT_FALSE(wantsNextPage(false, 50, 50, 200));

    // An ordinary wait passes through unchanged. Infinity and NaN cannot be turned into a
    // duration, so they become 5 seconds, and a huge but finite value is cut to 86400 seconds, one
    // day.
    EXPECT_EQ(boundedRetryAfter(2.5), 2.5);
    EXPECT_EQ(boundedRetryAfter(std::numeric_limits<double>::infinity()), 5);
    EXPECT_EQ(boundedRetryAfter(std::nan("")), 5);
    EXPECT_EQ(boundedRetryAfter(1e300), 86400);

    // trackID keeps the line break, so it returns what the URI literally holds, while
    // requestTrackID trims it for use in a request. Episodes count as tracks here; playlists give
    // no ID.
    EXPECT_EQ(trackID(QStringLiteral("spotify:track:abcdefgh\n")), QStringLiteral("abcdefgh\n"));
    EXPECT_EQ(requestTrackID(QStringLiteral("spotify:track:abcdefgh\n")), QStringLiteral("abcdefgh"));
    EXPECT_EQ(trackID(QStringLiteral("spotify:episode:abcdefgh")), QStringLiteral("abcdefgh"));
    EXPECT_EQ(trackID(QStringLiteral("spotify:playlist:abcdefgh")), std::nullopt);
}

TEST(SpotifyLibraryPolicyTest, TheLikedListsLocalEdit)
{
    const QString uri = QStringLiteral("spotify:track:abcdefgh");
    const Track other{QStringLiteral("o"), QStringLiteral("Other"), {}, {}, {}, QStringLiteral("spotify:track:other123"), {}};
    LikedList list{{other}, 1};
    // The new row goes to the front and the total rises from 1 to 2. It carries the URI as its ID
    // and again in its last two fields, and the picture address passed in leaves no trace in it.
    applyLikedListEdit(list, uri, true, QStringLiteral("Song"), QStringLiteral("A"), QStringLiteral("https://evil.example/x"));
    ASSERT_EQ(list.tracks.size(), 2);
    EXPECT_EQ(list.tracks.first(), (Track{uri, QStringLiteral("Song"), QStringLiteral("A"), {}, {}, uri, uri}));
    EXPECT_EQ(list.total, 2);
    applyLikedListEdit(list, uri, true, QStringLiteral("Song"), {}, {});
    EXPECT_EQ(list.total, 2) << "listed once";
    applyLikedListEdit(list, QStringLiteral("spotify:track:zzzzzzzz"), true, QString(), {}, {});
    EXPECT_EQ(list.total, 2) << "no title, no row";

    // The list now holds the track twice among three rows, with a total of only 1. One removal
    // takes out both copies and the total ends at 0.
    list.tracks.append(list.tracks.first());
    list.total = 1;
    applyLikedListEdit(list, uri, false, {}, {}, {});
    EXPECT_EQ(list.tracks, QList<Track>{other});
    EXPECT_EQ(list.total, 0) << "never below zero";
}

} // namespace
} // namespace larkspin
