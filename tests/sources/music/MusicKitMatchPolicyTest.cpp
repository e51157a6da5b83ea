/*
 * Checks the text rules that decide which catalogue result matches a wanted song or album, and the
 * search terms built from a title and artist. The functions work on plain strings and candidate
 * lists, so no controller or fake catalogue is involved. Folding makes letter case and accent
 * forms comparable, scoring ranks a candidate, the choice of the best builds on the score, and a
 * separate yes-or-no rule decides whether two songs are the same. Most tests are tables whose rows
 * name the inputs and the exact result.
 */
#include "sources/music/MusicKitMatchPolicy.h"

#include "platform/MusicCatalog.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using namespace MusicKitMatchPolicy;

// Only the title and artist matter to the score; the id is built from both so that candidates stay
// distinct.
MusicSong matchCandidate(const char* title, const char* artist)
{
    MusicSong song;
    song.id = QString::fromUtf8(title) + QLatin1Char('/') + QString::fromUtf8(artist);
    song.title = QString::fromUtf8(title);
    song.artistName = QString::fromUtf8(artist);
    return song;
}

TEST(MusicKitMatchPolicy, FoldingLowersAndComposesAsToLowerAndNfcWould)
{
    const QString cases[] = {
        QString(), QStringLiteral("Ocean EYES [Live] 1999"), QStringLiteral("@[`{ AZaz~"),
        QStringLiteral("CAFE\u0301 de Flore"), QStringLiteral("Caf\u00c9"), QStringLiteral("\u0130stanbul"),
        QStringLiteral("\u00c5NGSTR\u00d6M \U0001F600"), QStringLiteral("\u0391\u0398\u0397\u039d\u0391"),
    };
    for (const QString& text : cases) {
        // Qt's own lowering followed by NFC composition is the reference, so the table holds no
        // hand-written results.
        const QString expected = text.toLower().normalized(QString::NormalizationForm_C);
        EXPECT_EQ(folded(text), expected) << text.toStdString();
        // The appending form has to leave what is already in the string in place and add the same
        // folded text behind it.
        QString after = QStringLiteral("key|");
        appendFolded(after, text);
        EXPECT_EQ(after, QStringLiteral("key|") + expected) << text.toStdString();
    }
}

// The score is a sum: 3 for equal cleaned titles, 2 for a title that holds the wanted one, 2 for
// artists that hold each other. "Ocean" against "Ocean Eyes" by another artist gets only the
// middle part, 2; a full match without a wanted artist gets 3 + 2 = 5.
TEST(MusicKitMatchPolicy, ScoresTitleAndArtistAgreement)
{
    struct Case {
        const char* wantedTitle;
        std::optional<QString> wantedArtist;
        const char* title;
        const char* artist;
        int score;
    };
    const std::optional<QString> noArtist;
    const Case cases[] = {
        // Same cleaned title (3), which holds itself (2), artists holding each other (2).
        {"Ocean Eyes", QStringLiteral("Billie Rivers"), "Ocean Eyes", "Billie Rivers & Friends", 7},
        // Letter case and the descriptors that cleaning drops do not count.
        {"ocean eyes", QStringLiteral("BILLIE RIVERS"), "Ocean Eyes (Official Video)", "billie rivers", 7},
        {"Ocean Eyes", noArtist, "Ocean Eyes", "Anyone", 5},
        {"Ocean Eyes", QString(), "Ocean Eyes", "Anyone", 5},
        {"Ocean", QStringLiteral("Nobody"), "Ocean Eyes", "Billie Rivers", 2},
        {"Ocean Eyes", QStringLiteral("Billie"), "Tiny Dancer", "Billie Rivers", 2},
        {"Ocean Eyes", QStringLiteral("Nobody"), "Tiny Dancer", "Billie Rivers", 0},
        // A combining accent meets the precomposed one.
        {"Cafe\u0301 de Flore", QStringLiteral("Ana"), "Caf\u00e9 de Flore", "Ana", 7},
        // An empty side holds nothing: a nameless candidate earns no artist credit.
        {"Ocean Eyes", QStringLiteral("Billie Rivers"), "Tiny Dancer", "", 0},
        {"(Official Video)", noArtist, "Tiny Dancer", "Billie Rivers", 0},
    };
    for (const Case& c : cases) {
        // fromUtf8 matters for the accented row, whose literals are UTF-8 bytes.
        EXPECT_EQ(score(wanted(QString::fromUtf8(c.wantedTitle), c.wantedArtist), QString::fromUtf8(c.title),
                        QString::fromUtf8(c.artist)),
                  c.score)
            << c.wantedTitle << " against " << c.title << " / " << c.artist;
    }
}

// Order decides only between equal scores, so the catalogue's own ranking is kept among ties.
TEST(MusicKitMatchPolicy, BestIsTheFirstOfTheHighestScore)
{
    const Wanted want = wanted(QStringLiteral("Ocean Eyes"), QStringLiteral("Billie Rivers"));
    // 2 (the title holds the wanted one) before 7: the later one wins.
    EXPECT_EQ(bestIndex(QList<MusicSong>{matchCandidate("Ocean Eyes Reprise", "Someone"),
                                         matchCandidate("Ocean Eyes", "Billie Rivers")},
                        want),
              1);
    // Equal scores keep the earlier candidate.
    EXPECT_EQ(bestIndex(QList<MusicSong>{matchCandidate("Ocean Eyes", "Billie Rivers"),
                                         matchCandidate("Ocean Eyes", "Billie Rivers Band")},
                        want),
              0);
    // No minimum: a lone unrelated candidate is still the answer.
    EXPECT_EQ(bestIndex(QList<MusicSong>{matchCandidate("Tiny Dancer", "Elton Brooks")}, want), 0);
    // An empty list gives no index at all, so a caller has to check the result before using it.
    EXPECT_EQ(bestIndex(QList<MusicSong>{}, want), std::nullopt);
}

// The partial album comes first and its title holds the wanted one, but its artist earns nothing;
// the exact one takes the artist's points as well and wins from second place.
TEST(MusicKitMatchPolicy, AlbumsAreMatchedByTheSameRule)
{
    MusicAlbum partial{.id = QStringLiteral("a1"), .title = QStringLiteral("Evening Songs Deluxe"),
                       .artistName = QStringLiteral("Other")};
    MusicAlbum exact{.id = QStringLiteral("a2"), .title = QStringLiteral("Evening Songs"),
                     .artistName = QStringLiteral("Aurora Lane")};
    EXPECT_EQ(bestIndex(QList<MusicAlbum>{partial, exact},
                        wanted(QStringLiteral("Evening Songs"), QStringLiteral("Aurora Lane"))),
              1);
}

// Unlike the score, this can refuse. The titles must be equal or one must hold the other, and if
// both artists are known they must agree too: the same "The Boxer" by "Mumford & Sons" is refused.
// An empty artist on the candidate does not count against it, but an empty title on either side
// does.
TEST(MusicKitMatchPolicy, AFoundSongIsTheOneAskedForOnlyByTheWholeRule)
{
    struct Case {
        const char* wantedTitle;
        std::optional<QString> wantedArtist;
        const char* title;
        const char* artist;
        bool same;
    };
    // Holding starts to count at three letters: "ABC" is accepted inside "ABC Song", while "Go" is
    // refused inside "Gone" and accepted against "go". It works in both directions, as "Another
    // Song" against "Song" shows.
    const Case cases[] = {
        {"The Boxer", u"Simon & Garfunkel"_qs, "The Boxer", "Simon & Garfunkel", true},
        {"the boxer ", std::nullopt, "The Boxer (Live)", "Anyone", true},
        {"Boxer", u"Simon"_qs, "The Boxer", "Simon & Garfunkel", true},
        // One or two letters are held by almost any title: only the same one counts.
        {"A", std::nullopt, "All Along the Watchtower", "Jimi Hendrix", false},
        {"Go", u"Moby"_qs, "Gone", "Moby", false},
        {"Go", u"Moby"_qs, "go", "Moby", true},
        {"ABC", std::nullopt, "ABC Song", "Jackson 5", true},
        {"The Boxer", u"Simon & Garfunkel"_qs, "The Boxer", "Mumford & Sons", false},
        {"The Boxer", u"Simon & Garfunkel"_qs, "The Boxer", "", true},
        {"Song", std::nullopt, "", "Band", false},
        {"", std::nullopt, "Song", "Band", false},
        {"Another Song", std::nullopt, "Song", "Band", true},
        {"Hello", std::nullopt, "Goodbye", "Band", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sameSong(QString::fromUtf8(c.wantedTitle), c.wantedArtist, QString::fromUtf8(c.title),
                           QString::fromUtf8(c.artist)),
                  c.same)
            << c.wantedTitle << " / " << c.title;
    }
}

// The exact text matters, since it is what the catalogue is asked for. Song and album terms differ
// only where a missing or empty artist lets a song title be split at its dash.
TEST(MusicKitMatchPolicy, SearchTermsPutTheArtistFirst)
{
    struct Case {
        const char* title;
        std::optional<QString> artist;
        const char* song;
        const char* album;
    };
    const Case cases[] = {
        {"Ocean Eyes", QStringLiteral("Billie Rivers"), "Billie Rivers Ocean Eyes", "Billie Rivers Ocean Eyes"},
        // Without an artist, "artist - track" is split; an album title is never split.
        {"Billie Rivers - Ocean Eyes", std::nullopt, "Billie Rivers Ocean Eyes", "Billie Rivers - Ocean Eyes"},
        {"Billie Rivers \u2013 Ocean Eyes", QString(), "Billie Rivers Ocean Eyes", "Billie Rivers \u2013 Ocean Eyes"},
        {"Ocean Eyes", std::nullopt, "Ocean Eyes", "Ocean Eyes"},
        {"Ocean Eyes", QString(), "Ocean Eyes", "Ocean Eyes"},
        // A present artist is used as it stands, and so is the title.
        {"Billie Rivers - Ocean Eyes", QStringLiteral(" Band "), " Band  Billie Rivers - Ocean Eyes",
         " Band  Billie Rivers - Ocean Eyes"},
    };
    for (const Case& c : cases) {
        // With the artist " Band " the expected term has two spaces before the title: the artist's
        // own trailing one and the separator.
        const QString title = QString::fromUtf8(c.title);
        EXPECT_EQ(searchQuery(title, c.artist), QString::fromUtf8(c.song)) << c.title;
        EXPECT_EQ(albumSearchQuery(title, c.artist), QString::fromUtf8(c.album)) << c.title;
    }
}

} // namespace
} // namespace larkspin
