/*
 * Checks the rules behind a catalogue search without any network: how titles and artists are
 * normalised, which queries are planned, how the address is encoded, how a reply is read and which
 * candidate is accepted. The functions are called directly with literal input, and the expected
 * scores and query order are exact. Changing a weight or the order of queries therefore means
 * changing these tables too.
 */
#include "artwork/ItunesSearchPolicy.h"

#include <gtest/gtest.h>

using namespace larkspin;
using namespace larkspin::ItunesSearchPolicy;

TEST(ItunesSearchPolicy, ScoresAgreementOfTitleAndArtist)
{
    struct Case {
        QString title, artist, candidateTitle, candidateArtist;
        double score;
    };
    // An unknown artist costs less than a wrong one: with equal titles, no expected artist gives
    // 139, a candidate without an artist 117 and a different artist 111. Extra words in the title
    // lower a full match from 199 to 144.5.
    const Case cases[] = {
        {"blue river", "the sparrows", "blue river", "the sparrows", 199},
        {"paper moon", "", "paper moon", "anyone", 139},
        {"paper moon", "june tides", "paper moon", "harbour band", 111},
        {"paper moon", "june tides", "paper moon", "", 117},
        {"blue river", "the sparrows", "blue river remastered 2011", "the sparrows", 144.5},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(matchScore(c.title, c.artist, c.candidateTitle, c.candidateArtist), c.score)
            << c.candidateTitle.toStdString() << " / " << c.candidateArtist.toStdString();
    }
}

TEST(ItunesSearchPolicy, NormalisesArtistsAndSpotsChannels)
{
    // Three things happen here: the leading "@" and the "VEVO" ending go, and the joined words are
    // split at the capital letter.
    EXPECT_EQ(normalizeArtist(QString("@JuneTidesVEVO")), QString("June Tides"));
    EXPECT_EQ(normalizeArtist(QString("June Tides - Topic")), QString("June Tides"));
    // A blank artist becomes "no artist" instead of an empty string.
    EXPECT_EQ(normalizeArtist(QString("  ")), std::nullopt);
    EXPECT_EQ(normalizedCompareArtist("June Tides & Co."), "june tides co");
    EXPECT_TRUE(channelLikeArtist(QString("Harbour Records")));
    EXPECT_TRUE(channelLikeArtist(QString(" T-Series ")));
    EXPECT_TRUE(channelLikeArtist(QString("tips official")));
    EXPECT_FALSE(channelLikeArtist(QString("The Sparrows")));
    EXPECT_EQ(normalizeTitle("Paper Moon (feat. Someone)"), "paper moon");
    // Nothing of a title in Japanese script survives, so an empty result doesn't mean that the
    // title was empty.
    EXPECT_EQ(normalizeTitle(QString::fromUtf8("月の光")), "");
}

TEST(ItunesSearchPolicy, PlansQueriesFromTitlePartsAndArtist)
{
    // The title is cut at "|" and the rest split at " - ", giving artist and song. Queries run
    // from the most specific, artist plus song, to the untouched title.
    const auto plan = planSearch("June Tides - Paper Moon | Night Album", std::nullopt).value();
    EXPECT_EQ(plan.queries, (QStringList{"June Tides Paper Moon", "Paper Moon", "June Tides - Paper Moon",
                                         "June Tides - Paper Moon | Night Album"}));
    EXPECT_EQ(plan.expectedTitle, "Paper Moon");
    EXPECT_EQ(plan.expectedArtist, QString("June Tides"));

    // A label channel is ignored; the artist part of the title is used instead.
    const auto labelled = planSearch("Paper Moon", QString("Harbour Records")).value();
    // With no artist left, two steps of the plan produce the same text, and the list keeps both.
    EXPECT_EQ(labelled.queries, (QStringList{"Paper Moon", "Paper Moon"}));
    EXPECT_EQ(labelled.expectedArtist, std::nullopt);

    const auto withArtist = planSearch("Paper Moon", QString("June Tides")).value();
    EXPECT_EQ(withArtist.queries.first(), "June Tides Paper Moon");
    // An artist alone is not enough for a plan.
    EXPECT_FALSE(planSearch("   ", QString("x")).has_value());
}

TEST(ItunesSearchPolicy, EncodesTermSoDelimitersSurvive)
{
    // Left bare, "&" would end the term, "=" could be read as a separator and "+" as a space.
    EXPECT_EQ(encodeTerm("Simon & Garfunkel + 1=2"), "Simon%20%26%20Garfunkel%20%2B%201%3D2");
    const QUrl url = ItunesSearchPolicy::searchUrl(QUrl("https://search.example/search"), "A&B=C+D", "us");
    EXPECT_EQ(url.toString(QUrl::FullyEncoded),
              "https://search.example/search?term=A%26B%3DC%2BD&media=music&entity=song&limit=12&country=us");
}

TEST(ItunesSearchPolicy, ReadsRepliesStrictlyAndBuildsMatches)
{
    struct Case {
        const char* body;
        bool readable;
    };
    // One field of the wrong type makes the whole reply unreadable, as does a fractional track
    // number. A null field counts as absent and unknown fields are ignored, but a null entry in
    // the list is refused.
    const Case cases[] = {
        {R"({"results":[]})", true},
        {R"({"resultCount":0})", false},
        {R"({"results":{}})", false},
        {R"({"results":[{"trackName":7}]})", false},
        {R"({"results":[{"trackId":1.5}]})", false},
        {R"({"results":[null]})", false},
        {R"({"results":[{"trackName":null,"other":{"deep":[1,2]}}]})", true},
        {"<html>", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseResponse(c.body).has_value(), c.readable) << c.body;
    }

    // This entry has no track name and no link of its own, so the match must take its title from
    // the collection, enlarge the picture from 60 to 600 and build the link from country and track
    // number.
    const auto items = parseResponse(
        R"({"results":[{"collectionName":"Night Album","artworkUrl60":"https://img.example/a/60x60bb.jpg","trackId":42}]})")
                           .value();
    const auto match = buildMatch(items.first(), "in", "https://music.example/").value();
    EXPECT_EQ(match.title, "Night Album");
    EXPECT_EQ(match.album, "Night Album");
    EXPECT_EQ(match.artworkURL, "https://img.example/a/600x600bb.jpg");
    EXPECT_EQ(match.appleURL, "https://music.example/in/song/id42");

    const auto best = bestMatch(items, "Night Album", std::nullopt);
    ASSERT_TRUE(best.has_value());
    // Being the only candidate isn't enough: when the title disagrees, no match is returned.
    EXPECT_FALSE(bestMatch(items, "Something Else Entirely", QString("June Tides")).has_value());
}
