/*
 * Checks the functions that decide what a library row shows and whether a found answer belongs to
 * its track: the shortened title, the cover address, sizes, the match itself, the video id and the
 * key of an artwork run. They get their inputs as arguments, so the tests feed them tables or
 * tracks built by song() and depend on no order between tests. The artist normaliser and the word
 * overlap ratio are also checked directly, next to the matching cases.
 */
#include "ui/librarypage/TrackRowPolicy.h"

#include "artwork/ItunesSearchPolicy.h"
#include "nowplaying/YouTubeArtworkPolicy.h"

#include <gtest/gtest.h>

using namespace larkspin;
namespace R = larkspin::TrackRowPolicy;

namespace {

Track song(const QString& title, const QString& artist = {})
{
    Track t;
    t.id = QStringLiteral("t1");
    t.title = title;
    t.artist = artist;
    return t;
}

TEST(TrackRowPolicy, StripsAKnownArtistOrAShortLeadingSegment)
{
    // A title that would be left empty, as "Artist - " would, stays whole. The emoji head is 5 +
    // 17 = 22 characters but 27 QString units; counted in units it would be as long as "A Very
    // Long Song Title Here", which is kept.
    const struct {
        const char* artist;
        const char* title;
        const char* shown;
    } cases[] = {
        {"Some Artist - Topic", "some artist - Track Name", "Track Name"},
        {"Artist A, Artist B", "Artist A \u2013 Song", "Song"},
        {"Artist", "Artist - ", "Artist - "},
        {"", "Intro - Live Version", "Live Version"},
        {"", "A Very Long Song Title Here - Live", "A Very Long Song Title Here - Live"},
        {"", "Song - X", "Song - X"},
        {"Unrelated", "Alpha | Beta - Gamma", "Gamma"},
        {"Band feat. Guest", "band \u2014 Tune", "Tune"},
        {"Band", "No separator here", "No separator here"},
        // a head of exactly 22 user-perceived characters still counts as short
        {"", "\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600abcdefghijklmnopq - Tail",
         "Tail"},
    };
    for (const auto& c : cases) {
        // The dashes and emoji are UTF-8 bytes in the table, so both inputs and the expected text
        // have to be decoded alike.
        EXPECT_EQ(R::stripKnownArtistPrefix(QString::fromUtf8(c.title), QString::fromUtf8(c.artist)),
                  QString::fromUtf8(c.shown))
            << c.title << " / " << c.artist;
    }
}

TEST(TrackRowPolicy, DisplayPrefersMusicArtThenTheAcceptedAnswerThenTheTrack)
{
    Track t = song(QStringLiteral("Own Title"), QStringLiteral("Band"));
    t.thumbnailURL = QStringLiteral("https://thumb");
    // With no artwork address on the track yet, the thumbnail stands in.
    EXPECT_EQ(R::derivedDisplay(t, std::nullopt, {}).artURL, QStringLiteral("https://thumb"));
    t.artworkURL = QStringLiteral("https://art");
    EXPECT_EQ(R::derivedDisplay(t, std::nullopt, {}),
              (R::Display{QStringLiteral("https://art"), QStringLiteral("Own Title")}));

    // The accepted title is tidied too: the leading "Band - " and the closing "(Official Video)"
    // both go, which leaves "Resolved".
    ArtworkResult resolved;
    resolved.title = QStringLiteral("Band - Resolved (Official Video)");
    resolved.artworkURL = QStringLiteral("https://apple");
    EXPECT_EQ(R::derivedDisplay(t, resolved, {}),
              (R::Display{QStringLiteral("https://apple"), QStringLiteral("Resolved")}));
    // The address passed as third argument wins over both the answer's and the track's own.
    EXPECT_EQ(R::derivedDisplay(t, resolved, QStringLiteral("file:///m.jpg")).artURL,
              QStringLiteral("file:///m.jpg"));

    // An accepted answer without a title shows no title, not the track's.
    resolved.title.clear();
    EXPECT_EQ(R::derivedDisplay(t, resolved, {}).displayTitle, QString());
    // "Untitled" is for a track without a title and no answer, unlike the accepted answer above,
    // whose empty title stays empty.
    EXPECT_EQ(R::derivedDisplay(song({}), std::nullopt, {}).displayTitle, QStringLiteral("Untitled"));
}

TEST(TrackRowPolicy, ThumbScaleNeedsAScheme)
{
    EXPECT_EQ(R::thumbScale(QStringLiteral("https://x/y.jpg")), 1.02);
    EXPECT_EQ(R::thumbScale(QStringLiteral("file:///tmp/y.jpg")), 1.02);
    // A bare path names a file as well, but without a scheme it keeps the plain scale, just like
    // an empty address.
    EXPECT_EQ(R::thumbScale(QStringLiteral("/tmp/y.jpg")), 1.0);
    EXPECT_EQ(R::thumbScale(QString()), 1.0);
    EXPECT_EQ(R::trailingReservation(true, true), 52);
    // The second flag alone is enough for the wide reservation.
    EXPECT_EQ(R::trailingReservation(false, true), 52);
    EXPECT_EQ(R::trailingReservation(false, false), 26);
}

TEST(TrackRowPolicy, AppleMatchNeedsAKnownSourceAndAgreeingTitleAndArtist)
{
    // Each answer carries a cover address, so a refusal in the table comes from its title, artist
    // or source.
    const auto answer = [](const char* title, const char* artist, ArtworkSourceKind kind) {
        ArtworkResult r;
        r.title = QString::fromUtf8(title);
        r.artist = QString::fromUtf8(artist);
        r.source = kind;
        r.artworkURL = QStringLiteral("https://is1.example/a.jpg");
        return r;
    };
    const auto apple = ArtworkSourceKind::appleMusic;
    // A row artist without letters or digits, "!!!", rules nobody out, whereas an answer without
    // an artist is refused when the row has one. Counted in distinct words, John Smith and John
    // Doe share 1 of 3, about 0.33, and differ; The Band Name and Band Name Orchestra share 2 of
    // 4, 0.5, and agree.
    const struct {
        const char* rowTitle;
        const char* rowArtist;
        ArtworkResult result;
        bool match;
    } cases[] = {
        {"Song Title (feat. Someone)", "Band", answer("Song Title", "Band", apple), true},
        {"Song", "Artist VEVO", answer("Song", "artist", apple), true},
        {"Song", "!!!", answer("Song", "Anyone", apple), true},
        {"Song", "Band", answer("Song", "", apple), false},
        {"Song", "Band", answer("Song", "Band", ArtworkSourceKind::unknown), false},
        {"Song", "Band", answer("Song", "Band", ArtworkSourceKind::coverArtArchive), true},
        // 2 shared words of 4 distinct: 0.5 agrees; 1 of 3 does not
        {"alpha beta gamma", "Band", answer("alpha beta delta", "Band", apple), true},
        {"alpha beta", "Band", answer("alpha gamma", "Band", apple), false},
        // artists from 0.45: 1 of 2 words
        {"Song", "John Smith", answer("Song", "John Doe", apple), false},
        {"Song", "The Band Name", answer("Song", "Band Name Orchestra", apple), true},
        {"", "Band", answer("Song", "Band", apple), false},
    };
    for (const auto& c : cases) {
        Track t = song(QString::fromUtf8(c.rowTitle), QString::fromUtf8(c.rowArtist));
        EXPECT_EQ(R::isLikelyAppleMatch(t, c.result), c.match) << c.rowTitle << " / " << c.rowArtist;
    }
    EXPECT_EQ(YouTubeArtworkPolicy::normalizedArtist(QStringLiteral("Some Band - Topic")), QStringLiteral("some band"));
    // No words on one side means no overlap, not a full one.
    EXPECT_DOUBLE_EQ(ItunesSearchPolicy::tokenOverlapRatio(QStringLiteral("a b"), QString()), 0);
}

TEST(TrackRowPolicy, RunKeyAndVideoIDFollowTheRowsInputs)
{
    Track t = song(QStringLiteral("T"));
    t.videoID = QStringLiteral("  dQw4w9WgXcQ ");
    t.sourceURL = QStringLiteral("https://www.youtube.com/watch?v=abcdefghijk");
    // The id in the source address goes before the track's own, which is used, trimmed, once that
    // address is empty.
    EXPECT_EQ(R::rowVideoID(t), QStringLiteral("abcdefghijk"));
    t.sourceURL.clear();
    EXPECT_EQ(R::rowVideoID(t), QStringLiteral("dQw4w9WgXcQ"));
    // An id that is not YouTube's is kept as it is, apart from the spaces.
    t.videoID = QStringLiteral(" local:1 ");
    EXPECT_EQ(R::rowVideoID(t), QStringLiteral("local:1"));
    // The track's id and title and the last argument are all part of the key, so a change in one
    // of them gives another key.
    EXPECT_EQ(R::artworkRunKey(QStringLiteral("youtube"), false, t, QStringLiteral("u")),
              QStringLiteral("youtube|apple|t1|T|u"));
}

} // namespace
