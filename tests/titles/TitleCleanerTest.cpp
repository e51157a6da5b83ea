/*
 * Checks the title cleaning functions with tables of input and expected output, from single
 * descriptors up to the song, artist and credits of a whole video title. Each table is walked by
 * one loop that names the failing input, so a new case is one more row. The later tables build on
 * the rules that the earlier ones pin down, so a change in cleaning can fail several of them at
 * once. The last test runs the title cleaning on four threads and compares with answers worked out
 * beforehand on one.
 */
#include "titles/TitleCleaner.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

namespace larkspin {
namespace {

using namespace TitleCleaner;

// The literals hold their non-ASCII characters as UTF-8, which has to be decoded as such to give
// the same text in a QString.
QString utf8(const char* s)
{
    return QString::fromUtf8(s);
}

// Sets a missing value apart from an empty one in failure messages: nil against ''.
std::string shown(const std::optional<QString>& v)
{
    return v ? "'" + v->toStdString() + "'" : std::string("nil");
}

struct TextCase {
    const char* input;
    const char* expected;
};

TEST(TitleCleaner, CleanDropsDescriptorsAndDecoration)
{
    // The pairs mark where a word stops being a descriptor: "Live" goes after a dash or in
    // brackets but stays as a plain last word, and "Album" goes as part of "Full Album" but not
    // alone. "(Acoustic)" is kept, since it names a different recording. Text between asterisks
    // goes when short, and stays beyond the length limit. "Crossover" guards against cutting
    // inside a word.
    const TextCase cases[] = {
        {"Song Title (Official Music Video)", "Song Title"},
        {"Song [Lyrics] {HD}", "Song"},
        {"Song - Official Video HD", "Song"}, // peeled one suffix at a time
        {"Song (Live at the Arena)", "Song"},
        {"Song Live", "Song Live"},
        {"Song - Live", "Song"},
        {"Song (Remastered 2011)", "Song"},
        {"Song - Remastered 2011", "Song"},
        {"Song Remaster 2011", "Song"},
        {"Song *NEW* Mix", "Song Mix"},
        {"Song *a note that runs well past the forty-eight character limit* Mix",
            "Song *a note that runs well past the forty-eight character limit* Mix"},
        {"Song ()", "Song"},
        {"A  -   B", "A - B"},
        {"- Song -", "Song"},
        {"Song (Acoustic)", "Song (Acoustic)"},
        {"Song | Full Album", "Song"},
        {"Song Album", "Song Album"},
        {"Song\t(Official Audio)\n", "Song"},
        {"Crossover", "Crossover"},
        {"Song 4\u212A", "Song"}, // Kelvin sign matches "k" case-insensitively
        {"", ""},
        {"Artist - Song (Official Video) [4K] - Visualizer HQ", "Artist - Song"},
        {"\u7ea2\u8c46 (Official MV)", "\u7ea2\u8c46"},
        {"Song \U0001F3B6 (Lyric Video)", "Song \U0001F3B6"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(clean(utf8(c.input)), utf8(c.expected)) << c.input;
    }
}

TEST(TitleCleaner, CollapseRepeatedFeaturedKeepsDistinctCredits)
{
    // The credits are rewritten to "ft." when something repeats; a title without a repeat comes
    // back untouched, even with its trailing space. Names compare without regard to case: in "Song
    // (feat. A) ft. B feat. a" the last credit repeats A and goes, which leaves "Song ft. A ft.
    // B". A credit that repeats the title itself goes too, while "Fifty Fifty" has no credit
    // marker and stays whole.
    const TextCase cases[] = {
        {"Song (feat. A) (feat. A)", "Song ft. A"},
        {"Song feat. A", "Song feat. A"}, // nothing repeats: unchanged
        {"Song ft. Song", "Song"},
        {"Song (feat. A) ft. B feat. a", "Song ft. A ft. B"},
        {"Song Featuring A [Feat. A]", "Song ft. A"},
        {"Song feat. ", "Song feat. "},
        {"Fifty Fifty", "Fifty Fifty"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(collapseRepeatedFeatured(utf8(c.input)), utf8(c.expected)) << c.input;
    }
}

TEST(TitleCleaner, CleanYouTubeTitleAndArtist)
{
    // A spaced en dash and a pipe both become " - ", the one form the results use between artist
    // and song. The hyphen in "Jay-Z" has no spaces around it and stays.
    const TextCase titles[] = {
        {"Artist \u2013 Song (Official Video) - YouTube", "Artist - Song"},
        {"Artist | Song [YouTube Music]", "Artist - Song"},
        {"  Artist\u2014Song  ", "Artist\u2014Song"}, // a dash inside a word stays
        {"Jay-Z - Song (feat. Guest) (feat. Guest)", "Jay-Z - Song ft. Guest"},
        {"   ", ""},
    };
    for (const auto& c : titles) {
        EXPECT_EQ(cleanYouTubeTitle(utf8(c.input)), utf8(c.expected)) << c.input;
    }

    // The suffix goes when it is a word of its own, so "ArtistVEVO" keeps it and "Artist VEVO"
    // does not.
    const TextCase channels[] = {
        {"ArtistVEVO", "ArtistVEVO"},
        {"Artist VEVO", "Artist"},
        {"Artist - Topic", "Artist"},
        {"Artist Official", "Artist"},
        {"Artist Official Artist Channel", "Artist"},
        {"  ", ""},
    };
    for (const auto& c : channels) {
        EXPECT_EQ(cleanYouTubeArtist(utf8(c.input)), utf8(c.expected)) << c.input;
    }
    // A missing channel gives an empty name, the same as a blank one.
    EXPECT_EQ(cleanYouTubeArtist(std::nullopt), QString());
}

TEST(TitleCleaner, SplitArtistTrackTriesSeparatorsInListOrder)
{
    struct Case {
        const char* input;
        const char* artist;
        const char* track;
    };
    // The order of the separator list decides, not the position in the title: "Artist | Song -
    // Live" is split at the dash although the pipe comes first. Both sides need at least two
    // characters as a reader counts them, so an "e" with a combining accent is too short while two
    // emoji are enough. Without a usable split the artist is empty and the whole input is the
    // track.
    const Case cases[] = {
        {"A - Song", "", "A - Song"}, // a one-character side is not usable
        {"AB-CD", "AB", "CD"},
        {"Solo", "", "Solo"},
        {"Artist | Song - Live", "Artist | Song", "Live"},
        {"Artist \u2022 Song", "Artist", "Song"},
        {"\U0001F600\U0001F600 - Song", "\U0001F600\U0001F600", "Song"},
        {"e\u0301 - Song", "", "e\u0301 - Song"}, // one character, two code points
        {"-AB", "", "-AB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(splitArtistTrack(utf8(c.input)), (ArtistTrack{utf8(c.artist), utf8(c.track)})) << c.input;
    }
}

TEST(TitleCleaner, SongSideOfHeadPicksTheSideThatCarriesTheSong)
{
    struct Case {
        const char* head;
        std::optional<QString> primary;
        std::optional<QString> alternate;
    };
    // The side with a marker such as "Lyrical Video" or "Video Song" is the song, on the left or
    // on the right, and the other side is the alternate. With no marker the right side wins, as in
    // "Artist - Song". A side that cleans to nothing is no alternate: "Left - ()" falls back to
    // "Left", but "() - Plain" gives neither.
    const Case cases[] = {
        {"Film Name - Song Name Lyrical Video | Singer", utf8("Song Name"), utf8("Film Name")},
        {"Song Name Video Song - Film | Singer", utf8("Song Name"), utf8("Film")},
        {"Artist - Song", utf8("Song"), utf8("Artist")},
        {"Film: Song Name Lyrical Video | Singer", utf8("Film: Song Name"), std::nullopt},
        {"Film Name | Song Name Video Song | Singer", utf8("Song Name"), utf8("Film Name")},
        {"Left - ()", utf8("Left"), std::nullopt},
        {"() - Plain", std::nullopt, std::nullopt},
        {"() - Lyrical Video Title", utf8("Title"), std::nullopt},
    };
    for (const auto& c : cases) {
        const SongSides got = songSideOfHead(utf8(c.head));
        EXPECT_EQ(got, (SongSides{c.primary, c.alternate}))
            << c.head << " gave " << shown(got.primary) << ", " << shown(got.alternate);
    }
}

TEST(TitleCleaner, PipedUploadsYieldSongTitleAndCredits)
{
    struct Case {
        const char* title;
        std::optional<QString> song;
        QStringList credits;
    };
    // Credits run from the last segment back to the second, so "Song Name | Film | Singer | Label"
    // gives Label, Singer, Film. Segments that are pure descriptors ("Full Video Song", "4K") or a
    // single character ("X") are skipped. A one-character first segment gives no song title,
    // though its credits are still listed, and bullets do not count as pipes.
    const Case cases[] = {
        {"Song Name | Film | Singer | Label", utf8("Song Name"),
            {utf8("Label"), utf8("Singer"), utf8("Film")}},
        {"Artist - Song", std::nullopt, {}},
        {"Song Name Lyrical Video - Film", utf8("Song Name"), {}},
        {"Song \u2022 Artist \u2022 Album - YouTube Music", std::nullopt, {}},
        {"A | Song Name | Singer", std::nullopt, {utf8("Singer"), utf8("Song Name")}},
        {"Song | X | Full Video Song | 4K | \u0939\u093f\u0902\u0926\u0940 Singer", utf8("Song"),
            {utf8("\u0939\u093f\u0902\u0926\u0940 Singer")}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(youtubeSongTitle(utf8(c.title)), c.song) << c.title << " gave " << shown(youtubeSongTitle(utf8(c.title)));
        EXPECT_EQ(youtubeCreditCandidates(utf8(c.title)), c.credits) << c.title;
    }
    // The pipe left at the end goes along with the descriptors.
    EXPECT_EQ(stripDescriptors(utf8("Song Name Lyrical Video 4K |")), utf8("Song Name"));
}

TEST(TitleCleaner, YouTubeTrackAndArtistForDisplayAndSearch)
{
    struct Case {
        const char* title;
        std::optional<QString> channel;
        YouTubeTrackAndArtist expected;
    };
    // "Some Channel" is not taken as an artist when the title has no second side. In "Same - Same"
    // the artist would only repeat the track, so both artist fields stay empty while the alternate
    // is kept.
    const Case cases[] = {
        {"Artist - Song", std::nullopt, {utf8("Song"), utf8("Artist"), utf8("Artist"), utf8("Artist")}},
        {"Film Name - Song Name Lyrical Video | Singer | Label", utf8("Label Music"),
            {utf8("Song Name"), QString(), utf8("Label"), utf8("Film Name")}},
        // The song path takes the channel as artist only when the other side names it.
        {"Band - Song Name Lyrical Video | Label", utf8("Band - Topic"),
            {utf8("Song Name"), utf8("Band"), utf8("Band"), utf8("Band")}},
        {"Song (Official Video)", utf8("Some Channel"), {utf8("Song"), QString(), QString(), std::nullopt}},
        {"Same - Same", std::nullopt, {utf8("Same"), QString(), QString(), utf8("Same")}},
    };
    for (const auto& c : cases) {
        const YouTubeTrackAndArtist got = youtubeTrackAndArtist(utf8(c.title), c.channel);
        EXPECT_EQ(got, c.expected) << c.title << " gave track '" << got.track.toStdString() << "' display '"
                                   << got.displayArtist.toStdString() << "' search '"
                                   << got.searchArtist.toStdString() << "' alternate " << shown(got.alternateTrack);
    }
}

TEST(TitleCleaner, ExtractYouTubeMetadataMatchesTheChannel)
{
    struct Case {
        const char* title;
        std::optional<QString> channel;
        YouTubeMetadata expected;
    };
    // The channel decides which side is the artist, and a match returns the cleaned channel name
    // rather than the title's spelling: "Band, The" comes out as "The Band". Without a channel the
    // left side is the artist. When nothing matches, as in the last row, the title stays whole as
    // the track beside the channel.
    const Case cases[] = {
        {"Song - Artist", utf8("Artist - Topic"), {utf8("Song"), utf8("Artist")}}, // read the other way about
        {"Artist - Song (Official Video)", utf8("ArtistVEVO"), {utf8("Song"), utf8("ArtistVEVO")}}, // substring
        {"Artist - Song (Official Video)", utf8("Artist VEVO"), {utf8("Song"), utf8("Artist")}},
        {"Band, The - Song", utf8("The Band"), {utf8("Song"), utf8("The Band")}}, // all words shared
        {"Artist & Friends - Song", utf8("Artist"), {utf8("Song"), utf8("Artist")}}, // substring
        {"Artist - Song", std::nullopt, {utf8("Song"), utf8("Artist")}},
        {"Song", utf8("Artist"), {utf8("Song"), utf8("Artist")}},
        // Names only in letters outside a-z never match each other.
        {"\u30a2\u30fc\u30c6\u30a3\u30b9\u30c8 - \u66f2", utf8("\u30a2\u30fc\u30c6\u30a3\u30b9\u30c8"),
            {utf8("\u30a2\u30fc\u30c6\u30a3\u30b9\u30c8 - \u66f2"), utf8("\u30a2\u30fc\u30c6\u30a3\u30b9\u30c8")}},
    };
    for (const auto& c : cases) {
        const YouTubeMetadata got = extractYouTubeMetadata(utf8(c.title), c.channel);
        EXPECT_EQ(got, c.expected) << c.title << " gave (" << got.track.toStdString() << ", "
                                   << got.artist.toStdString() << ")";
    }
}

TEST(TitleCleaner, GivesTheSameAnswersOnSeveralThreadsAtOnce)
{
    const QStringList titles = {utf8("Artist - Song (Official Video) [4K]"), utf8("Song - Remastered 2011"),
        utf8("Song Name | Film | Singer | Label"), utf8("\u591c\u306b\u99c6\u3051\u308b (MV)"),
        utf8("Song (feat. A) (feat. A) - YouTube")};
    QStringList expected;
    for (const QString& t : titles) {
        // Worked out before the threads start, so the answers under load are held against
        // undisturbed ones.
        expected.append(cleanYouTubeTitle(t));
    }
    // One counter for each thread, so no two threads write the same element.
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The index is captured by value because the loop changes it while the threads run; the
        // other locals are shared by reference.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round) {
                for (qsizetype i = 0; i < titles.size(); ++i) {
                    if (cleanYouTubeTitle(titles[i]) != expected[i]) {
                        ++mismatches[t];
                    }
                }
            }
        });
    }
    for (auto& thread : threads) {
        // The counters are read, and the shared locals go out of scope, after the threads have
        // ended.
        thread.join();
    }
    for (int m : mismatches) {
        EXPECT_EQ(m, 0);
    }
}

} // namespace
} // namespace larkspin
