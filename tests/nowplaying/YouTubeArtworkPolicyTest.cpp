/*
 * Pins down when artwork found in a catalogue may stand in for a YouTube video's cover, with
 * made-up answers and no network. isLikelyMatch() weighs titles and artists, and accepts() also
 * looks at where the artwork comes from. The remaining tests cover the clean-up of artist names,
 * the identity strings built for a video, and the titles for which no lookup is run.
 */
#include "nowplaying/YouTubeArtworkPolicy.h"

#include <gtest/gtest.h>

using namespace larkspin;
namespace AP = YouTubeArtworkPolicy;

namespace {

// The default address is one that accepts() takes, so a test has to pass another address to see a
// refusal for that reason.
ArtworkResult catalogueAnswer(const char* title, const char* artist,
                    const char* artworkURL = "https://is1-ssl.mzstatic.com/image/thumb/a.jpg")
{
    ArtworkResult r;
    r.title = QString::fromUtf8(title);
    r.artist = QString::fromUtf8(artist);
    r.artworkURL = QString::fromUtf8(artworkURL);
    return r;
}

} // namespace

TEST(YouTubeArtworkPolicy, ALikelyMatchNeedsRelatedTitlesAndAnAgreeingArtist)
{
    struct Case {
        const char* requestTitle;
        const char* requestArtist;
        ArtworkResult result;
        bool expected;
    };
    // Artists are compared by words as well: "one two three four" and "one two three x y z" share
    // 3 of 7 distinct words, about 0.43, and are refused. When an artist is asked for, an answer
    // without one fails even if the titles are equal, and an answer without a title fails whatever
    // its artist.
    const Case cases[] = {
        {"Night Song", "Some Band", catalogueAnswer("Night Song (Remastered)", "Some Band"), true},
        {"Night Song feat. Guest", "Some Band", catalogueAnswer("Night Song", "Some Band & Guest"), true},
        // Unrelated titles sharing half their distinct words pass; fewer do not.
        {"red blue", "", catalogueAnswer("red green", ""), false},          // 1 of 3: 0.33
        {"red blue green", "", catalogueAnswer("red blue yellow", ""), true}, // 2 of 4: 0.5
        {"Night Song", "", catalogueAnswer("Night Song", "Anyone"), true},   // no artist asked: any
        {"Night Song", "Some Band", catalogueAnswer("Night Song", ""), false},
        {"Night Song", "Some Band - Topic", catalogueAnswer("Night Song", "some band"), true},
        {"Night Song", "one two three four", catalogueAnswer("Night Song", "one two three x y z"), false},
        {"Night Song", "", catalogueAnswer("", "Some Band"), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AP::isLikelyMatch(QString::fromUtf8(c.requestTitle), QString::fromUtf8(c.requestArtist), c.result),
                  c.expected)
            << c.requestTitle << " / " << c.requestArtist << " vs " << c.result.title.toStdString();
    }
    // A match from a source nobody can name is refused.
    EXPECT_TRUE(AP::accepts(QStringLiteral("Night Song"), {}, catalogueAnswer("Night Song", "")));
    // Title and artist are the same as in the accepted call above, so the address alone decides.
    // The next call stands for a lookup that found nothing.
    EXPECT_FALSE(AP::accepts(QStringLiteral("Night Song"), {}, catalogueAnswer("Night Song", "", "https://example.com/a.jpg")));
    EXPECT_FALSE(AP::accepts(QStringLiteral("Night Song"), {}, std::nullopt));
}

TEST(YouTubeArtworkPolicy, TheArtistNormaliserDropsTopicAndTheWordVevo)
{
    EXPECT_EQ(AP::normalizedArtist(QStringLiteral("Some Band - Topic")), QStringLiteral("some band"));
    // Joined to the name, VEVO is part of a longer word and stays; as a word of its own, in the
    // next line, it goes.
    EXPECT_EQ(AP::normalizedArtist(QStringLiteral("SomeBandVEVO")), QStringLiteral("somebandvevo"));
    EXPECT_EQ(AP::normalizedArtist(QStringLiteral("Some Band VEVO")), QStringLiteral("some band"));
    // The accented letter is dropped, not turned into a plain e, and " & " shrinks to a single
    // blank.
    EXPECT_EQ(AP::normalizedArtist(QStringLiteral("  Beyonc\u00e9 & Co.  ")), QStringLiteral("beyonc co"));
}

TEST(YouTubeArtworkPolicy, IdentitiesAndWhichTitlesAreLookedUp)
{
    // The key is trimmed and put in lower case, and sixteen characters follow the # sign: 7 for
    // "yt:abc#" and 16 more make 23.
    const QString byKey = AP::identity(QStringLiteral(" YT:AbC "), QStringLiteral("Song"), QStringLiteral("Band"), {});
    EXPECT_TRUE(byKey.startsWith(QStringLiteral("yt:abc#")));
    EXPECT_EQ(byKey.size(), QStringLiteral("yt:abc#").size() + 16);
    // With no key the video's id takes its place, also in lower case. With neither, the identity
    // falls back to the ytmeta: form, where the artist counts too, so one title by two artists
    // gives two identities.
    EXPECT_TRUE(AP::identity({}, QStringLiteral("Song"), {}, QStringLiteral("Vid")).startsWith(QStringLiteral("yt:vid#")));
    EXPECT_TRUE(AP::identity({}, QStringLiteral("Song"), {}, {}).startsWith(QStringLiteral("ytmeta:")));
    EXPECT_NE(AP::identity({}, QStringLiteral("Song"), QStringLiteral("A"), {}),
              AP::identity({}, QStringLiteral("Song"), QStringLiteral("B"), {}));

    // None of these names a song: an empty title, a single letter, and placeholder texts that are
    // recognised in either case and with or without the dots.
    for (const char* title : {"", "x", "Loading...", "loading", "YouTube", "youtube music"}) {
        EXPECT_FALSE(AP::shouldRunLookup(QString::fromUtf8(title))) << title;
    }
    EXPECT_TRUE(AP::shouldRunLookup(QStringLiteral("Night Song")));
}
