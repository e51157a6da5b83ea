/*
 * Checks the rules that turn scanned music files into a library: which names count as audio, what
 * is read from tags and file names, how songs are ordered and grouped into playlists, how a query
 * matches and narrows, and how cover sizes and retry pauses are worked out. Songs are built in
 * memory by a small helper, and no test here creates a file. Most tests walk a table of cases and
 * print the failing one. The larger tests pass songs through buildLibrary and search the
 * searchTexts it returns, so ids, playlists and search keys are checked as they are used together.
 */
#include "sources/localfiles/LocalFilesPolicy.h"

#include "core/Normalizer.h"

#include <QUrl>

#include <climits>

#include <gtest/gtest.h>

using namespace larkspin;
namespace P = larkspin::LocalFilesPolicy;

namespace {

// The defaults describe a song without useful tags: disc 1, no track number, and the title "t"
// that reappears in the expected search texts below. Artist, album and duration stay as
// ScannedFile sets them.
ScannedFile file(const QString& path, std::int64_t disc = 1, std::int64_t track = ScannedFile::noTrackNumber,
                 const QString& title = QStringLiteral("t"))
{
    ScannedFile f;
    f.path = path;
    f.title = title;
    f.disc = disc;
    f.trackNumber = track;
    return f;
}

QStringList paths(const QList<ScannedFile>& files)
{
    QStringList out;
    for (const auto& f : files) {
        out << f.path;
    }
    return out;
}

} // namespace

TEST(LocalFilesPolicy, AudioExtensionsAreExactAndCaseless)
{
    // The last extension decides, so "a.mp3.txt" is no audio, and a bare "mp3" has no extension at
    // all.
    const struct {
        const char* name;
        bool audio;
    } cases[] = {{"SONG.MP3", true}, {"a.flac", true}, {"a.m4b", true}, {"a.aifc", true}, {"a.Wav", true},
                 {"a.ogg", false},   {"a.opus", false}, {"a.wma", false}, {"a.m4p", false}, {"mp3", false},
                 {"a.mp3.txt", false}, {"a.", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(P::isAudioFileName(QString::fromUtf8(c.name)), c.audio) << c.name;
    }
}

TEST(LocalFilesPolicy, NumbersFromTagTextsAndFileNames)
{
    // Reading stops at the first character that is not a digit, so "7/12" gives 7. The
    // twenty-digit text is larger than a 64-bit integer can hold and must give no number instead
    // of a wrapped one.
    const struct {
        std::optional<QString> text;
        std::optional<std::int64_t> number;
    } tags[] = {{QStringLiteral("7/12"), 7},
                {QStringLiteral(" 03 "), 3},
                {QStringLiteral("\t5\t"), 5},
                {QStringLiteral("07"), 7},
                {QStringLiteral("A7"), std::nullopt},
                {QStringLiteral(""), std::nullopt},
                {std::nullopt, std::nullopt},
                {QStringLiteral("99999999999999999999"), std::nullopt},
                {QStringLiteral("\u0663"), std::nullopt}, // a digit, but not an ASCII one
                {QStringLiteral("\n4"), std::nullopt}};   // line breaks are not trimmed
    for (const auto& c : tags) {
        EXPECT_EQ(P::leadingNumber(c.text), c.number) << c.text.value_or(QStringLiteral("<none>")).toStdString();
    }
    // Here the digits must be the very first characters of the name: " 7 Song" gives none,
    // although a tag text may have spaces around its number. "2024 Live" gives none while "123abc"
    // gives 123, so a year is not taken for a track.
    const struct {
        const char* path;
        std::optional<std::int64_t> number;
    } names[] = {{"/m/07 Song.mp3", 7},        {"/m/123abc.flac", 123}, {"/m/2024 Live.mp3", std::nullopt},
                 {"/m/ 7 Song.mp3", std::nullopt}, {"/m/Intro.mp3", std::nullopt}, {"/m/1.2.mp3", 1}};
    for (const auto& c : names) {
        EXPECT_EQ(P::numberFromFileName(QString::fromUtf8(c.path)), c.number) << c.path;
    }
}

TEST(LocalFilesPolicy, FileNameFallbacksOnlyFillWhatTagsLack)
{
    // The name is split at " - " only when both tags are empty. The split is at the first
    // separator, so "03 - Artist - Title" gives the artist "03" and the title "Artist - Title",
    // while the track number 3 is read from the same name on its own. With only an artist tag the
    // whole name "A - B" becomes the title; with only a title tag the artist stays empty.
    const struct {
        const char* path;
        const char* titleTag;
        const char* artistTag;
        const char* title;
        const char* artist;
        std::int64_t track;
    } cases[] = {
        {"/m/Artist Name - Song Title.mp3", "", "", "Song Title", "Artist Name", ScannedFile::noTrackNumber},
        {"/m/03 - Artist - Title.mp3", "", "", "Artist - Title", "03", 3},
        {"/m/Intro.mp3", "", "", "Intro", "", ScannedFile::noTrackNumber},
        {"/m/A - B.mp3", "Tagged", "", "Tagged", "", ScannedFile::noTrackNumber},
        {"/m/A - B.mp3", "", "Someone", "A - B", "Someone", ScannedFile::noTrackNumber},
        {"/m/ \tX - Y\t.mp3", "", "", "Y", "X", ScannedFile::noTrackNumber},
    };
    for (const auto& c : cases) {
        ScannedFile f;
        f.path = QString::fromUtf8(c.path);
        f.title = QString::fromUtf8(c.titleTag);
        f.artist = QString::fromUtf8(c.artistTag);
        P::applyFileNameFallbacks(f);
        EXPECT_EQ(f.title, QString::fromUtf8(c.title)) << c.path;
        EXPECT_EQ(f.artist, QString::fromUtf8(c.artist)) << c.path;
        EXPECT_EQ(f.trackNumber, c.track) << c.path;
    }
}

TEST(LocalFilesPolicy, AlbumOrderGroupsFoldersNaturallyThenDiscTrackName)
{
    // Folders come first, compared naturally, so "CD 2" precedes "CD 10". Within /m/x, disc 1
    // precedes disc 2, and on a disc numbered songs precede unnumbered ones: b (track 12), then
    // "track 2" and "Track 10" by name regardless of case, then c from disc 2. The subfolder
    // follows its parent's own songs.
    const QList<ScannedFile> files{
        file(QStringLiteral("/m/x/Track 10.mp3")),         file(QStringLiteral("/m/x/c.mp3"), 2, 1),
        file(QStringLiteral("/m/x/track 2.mp3")),          file(QStringLiteral("/m/x/b.mp3"), 1, 12),
        file(QStringLiteral("/m/x/sub/z.mp3"), 1, 1),      file(QStringLiteral("/m/CD 10/a.mp3"), 1, 1),
        file(QStringLiteral("/m/CD 2/b.mp3"), 1, 1),       file(QStringLiteral("/m/top.mp3"))};
    const QStringList expected{QStringLiteral("/m/top.mp3"),      QStringLiteral("/m/CD 2/b.mp3"),
                               QStringLiteral("/m/CD 10/a.mp3"),  QStringLiteral("/m/x/b.mp3"),
                               QStringLiteral("/m/x/track 2.mp3"), QStringLiteral("/m/x/Track 10.mp3"),
                               QStringLiteral("/m/x/c.mp3"),       QStringLiteral("/m/x/sub/z.mp3")};
    EXPECT_EQ(paths(P::inAlbumOrder(files)), expected);

    // A folder met again after another (not as a walk lists them) is still
    // one folder; files tied on disc and track go by name within it.
    const QList<ScannedFile> interleaved{file(QStringLiteral("/m/b/2.mp3")), file(QStringLiteral("/m/a/x.mp3"), 1, 3),
                                         file(QStringLiteral("/m/b/10.mp3")), file(QStringLiteral("/m/a/y.mp3"), 1, 3),
                                         file(QStringLiteral("/m/b/1.mp3"), 1, 7)};
    // x and y tie on disc 1, track 3, so their names decide. In /m/b, 1.mp3 leads because it has a
    // track number; 2 and 10 have none and follow in natural order.
    EXPECT_EQ(paths(P::inAlbumOrder(interleaved)),
              (QStringList{QStringLiteral("/m/a/x.mp3"), QStringLiteral("/m/a/y.mp3"), QStringLiteral("/m/b/1.mp3"),
                           QStringLiteral("/m/b/2.mp3"), QStringLiteral("/m/b/10.mp3")}));

    // Names equal but for case come out in one order whichever was listed first.
    const QList<ScannedFile> twins{file(QStringLiteral("/m/a.mp3")), file(QStringLiteral("/m/A.mp3"))};
    // Only agreement between the two runs is checked, not which of the twins comes first.
    const QList<ScannedFile> swapped{twins[1], twins[0]};
    EXPECT_EQ(paths(P::inAlbumOrder(twins)), paths(P::inAlbumOrder(swapped)));
}

TEST(LocalFilesPolicy, LibraryHasAllSongsAndFolderPlaylistsOnlyForTwoOrMoreFolders)
{
    // A single folder would give a list equal to "All Songs", so no folder playlist is added,
    // though folderCount is still 1.
    const auto one = P::buildLibrary({file(QStringLiteral("/m/a.mp3"))}, 5);
    ASSERT_EQ(one.playlists.size(), 1);
    EXPECT_EQ(one.playlists[0].id, QStringLiteral("localfiles-library"));
    EXPECT_EQ(one.playlists[0].title, QStringLiteral("All Songs"));
    EXPECT_EQ(one.folderCount, 1);
    const Track& t = one.tracks[0];
    // The id depends on the path alone, so a song keeps it from one scan to the next as long as
    // its file stays in place. The player tests rely on this when they restore a song by id in a
    // new store.
    EXPECT_EQ(t.id, Normalizer::stableHash(u"/m/a.mp3"));
    EXPECT_EQ(t.videoID, QStringLiteral("localfile:") + t.id);
    EXPECT_EQ(t.sourceURL, QStringLiteral("file:///m/a.mp3"));

    // With a second folder there are three lists: "All Songs" first, then one for each folder,
    // titled with the folder's last path part. The 5 passed in comes back as fetchedAt, and
    // albumByID has one entry because only this song has an album.
    ScannedFile tagged = file(QStringLiteral("/m/Sub Dir/b c.mp3"));
    tagged.album = QStringLiteral("Help!");
    tagged.duration = 12.5;
    const auto two = P::buildLibrary({file(QStringLiteral("/m/a.mp3")), tagged}, 5);
    ASSERT_EQ(two.playlists.size(), 3);
    EXPECT_EQ(two.playlists[1].title, QStringLiteral("m"));
    EXPECT_EQ(two.playlists[1].id, QStringLiteral("localfolder:") + Normalizer::stableHash(u"/m"));
    EXPECT_EQ(two.playlists[2].title, QStringLiteral("Sub Dir"));
    EXPECT_EQ(two.playlists[2].items.size(), 1);
    EXPECT_EQ(two.playlists[2].fetchedAt, 5);
    EXPECT_EQ(two.tracks[1].sourceURL, QStringLiteral("file:///m/Sub%20Dir/b%20c.mp3"));
    EXPECT_EQ(two.albumByID.size(), 1);
    EXPECT_EQ(two.durationByID.value(two.tracks[1].id), 12.5);

    // Each folder's list holds its songs in the library's order, wherever
    // they lie in it.
    const auto apart = P::buildLibrary({file(QStringLiteral("/m/a.mp3")), file(QStringLiteral("/m/Sub/b.mp3")),
                                        file(QStringLiteral("/m/c.mp3"))},
                                       0);
    ASSERT_EQ(apart.playlists.size(), 3);
    EXPECT_EQ(apart.folderCount, 2);
    EXPECT_EQ(apart.playlists[1].title, QStringLiteral("m"));
    EXPECT_EQ(apart.playlists[1].items, (QList<Track>{apart.tracks[0], apart.tracks[2]}));
    EXPECT_EQ(apart.playlists[2].items, QList<Track>{apart.tracks[1]});
    // A key is title, artist, album and folder name, folded and joined by single spaces. With
    // artist and album empty, "t" and "m" end up three spaces apart.
    EXPECT_EQ(apart.searchTexts.texts(),
              (QStringList{QStringLiteral("t   m"), QStringLiteral("t   sub"), QStringLiteral("t   m")}));

    // An empty library still has its "All Songs" list, so playlists[0] exists even when nothing
    // was found.
    const auto none = P::buildLibrary({}, 5);
    EXPECT_EQ(none.playlists.size(), 1);
    // The first argument says whether the scan was cut short. A complete scan that found songs has
    // nothing to report.
    EXPECT_EQ(P::scanMessage(false, 0), QStringLiteral("No music found in this folder."));
    EXPECT_EQ(P::scanMessage(true, 20000), QStringLiteral("Showing the first 20000 songs."));
    EXPECT_EQ(P::scanMessage(false, 3), std::nullopt);
}

// A song's address is the one QUrl makes of its path, whatever the path
// holds: every ASCII character, text beyond it, and the paths QUrl reads
// otherwise (a "//host" network path, a relative path, broken UTF-16).
TEST(LocalFilesPolicy, FileAddressesAreThoseQUrlMakes)
{
    QStringList paths;
    // Starts at 1 to leave out the null character. Each character is put both in a folder name and
    // in the file name; for "/" itself this yields extra path levels.
    for (char16_t c = 1; c < 128; ++c) {
        paths << QStringLiteral("/music/a") + QChar(c) + QStringLiteral("b/0") + QChar(c) + QStringLiteral(".mp3");
    }
    // In "%41%2F" the percent signs are plain characters of the name, so they have to be encoded
    // again and not taken for finished escapes.
    paths << QStringLiteral("/Música/Ärzte – Über/01 Ça va.flac") << QString::fromUtf16(u"/m/\U0001F3B5 音楽.m4a")
          << QStringLiteral("/") << QStringLiteral("/a.mp3") << QStringLiteral("/m/%41%2F.mp3")
          << QStringLiteral("//server/share/a.mp3") << QStringLiteral("relative/a.mp3")
          << QStringLiteral("/m/..//./a.mp3") << QString::fromUtf16(u"/m/\xD83C.mp3");
    for (const QString& path : paths) {
        EXPECT_EQ(P::fileUrlString(path), QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)) << path.toStdString();
    }
}

TEST(LocalFilesPolicy, SearchNeedsEveryWordInTitleArtistAlbumOrFolder)
{
    // "soul me the" matches with one word each from album, title and artist. "secretword" stands
    // only in the file name, which is not searched, and "help stones" fails because every word
    // must be found.
    ScannedFile a = file(QStringLiteral("/m/Rubber Soul/secretword.mp3"), 1, 1, QStringLiteral("Help Me"));
    a.artist = QStringLiteral("The Beatles");
    a.album = QStringLiteral("Rubber Soul");
    const auto lib = P::buildLibrary({a}, 0);
    const struct {
        const char* query;
        bool match;
    } cases[] = {{"BEATLES help", true}, {"rubber", true},        {"   ", false},
                 {"secretword", false},  {"help stones", false}, {"soul me the", true}};
    for (const auto& c : cases) {
        // The library holds one song, so the result has one match or none.
        EXPECT_EQ(P::search(lib.searchTexts, QString::fromUtf8(c.query), {}).matches.size() == 1, c.match) << c.query;
    }
}

// The keys are searched as UTF-8 bytes; what matches is what a search of
// the case-folded texts finds: letter case folded (final sigma included),
// accents, compatibility forms and decomposed letters kept as typed.
TEST(LocalFilesPolicy, SearchFindsWhatTheFoldedTextsHold)
{
    // Titles and artists are given as UTF-16 so that combining marks and surrogate pairs reach the
    // key just as written. The album stays empty, and the path matters only for its folder name.
    const auto song = [](const char16_t* title, const char16_t* artist, const char* path) {
        ScannedFile f = file(QString::fromUtf8(path), 1, 1, QString::fromUtf16(title));
        f.artist = QString::fromUtf16(artist);
        return f;
    };
    const auto lib = P::buildLibrary(
        {
            song(u"Über den Wolken", u"Die Ärzte", "/m/Deutsch/a.mp3"),                 // 0
            song(u"Ce\u0301line", u"Cafe\u0301 Noir", "/m/Deutsch/b.mp3"),              // 1: decomposed
            song(u"Céline", u"Café Noir", "/m/Français/c.mp3"),                          // 2: precomposed
            song(u"ΣΊΣΥΦΟΣ", u"Οδυσσέας", "/m/Ελληνικά/d.mp3"),                          // 3
            song(u"音楽の時間 \U0001F3B5", u"ｆｕｌｌ ｗｉｄｔｈ", "/m/日本/e.mp3"),      // 4
            song(u"Straße", u"MASSIVE", "/m/Deutsch/f.mp3"),                             // 5
            song(u"ab", u"cd", "/m/x/g.mp3"),                                            // 6
            song(u"ef", u"gh", "/m/x/h.mp3"),                                            // 7
        },
        0);
    // The numbers are positions in the library, which keeps the order the songs were given in. A
    // match may come from any part of the key: "d" finds 0, 1 and 5 through the folder "Deutsch"
    // and 6 through the artist "cd". "xef" would match only if the end of key 6 ran into the start
    // of key 7.
    const struct {
        const char16_t* query;
        QList<qsizetype> matches;
    } cases[] = {
        {u"ÜBER", {0}},
        {u"uber", {}},                      // no accent folding
        {u"ärzte wolken", {0}},
        {u"wolken DIE deutsch", {0}},       // several words, any order, the folder too
        {u"céline", {2}},                   // precomposed finds precomposed only
        {u"ce\u0301line", {1}},             // decomposed finds decomposed only
        {u"cafe", {1}},                     // "e" before the combining accent
        {u"café noir", {2}},
        {u"σίσυφος", {3}},                  // final sigma folds to sigma
        {u"ΟΔΥΣΣΈΑΣ", {3}},
        {u"ς", {3}},
        {u"音楽", {4}},
        {u"\U0001F3B5", {4}},
        {u"ＦＵＬＬ", {4}},                  // full-width letters fold among themselves
        {u"full", {}},
        {u"straße", {5}},
        {u"strasse", {}},                   // simple folding: ß stays
        {u"ß massive", {5}},
        {u"ab cd", {6}},
        {u"bc", {}},
        {u"xef", {}},                       // never across two keys
        {u"d", {0, 1, 5, 6}},
        {u"x", {6, 7}},
        {u"é", {2}},
        {u"e", {0, 1, 2, 5, 7}},
        {u"ä ü", {0}},
        {u"\u00e4\u0308", {}},
    };
    for (const auto& c : cases) {
        const QString query = QString::fromUtf16(c.query);
        EXPECT_EQ(P::search(lib.searchTexts, query, {}).matches, c.matches) << query.toStdString();
        // The same when narrowing from every key.
        P::SearchResult all{P::searchWords(query.left(1)), {0, 1, 2, 3, 4, 5, 6, 7}};
        // The made-up previous result lists all eight keys, so it surely contains every true match
        // and narrowing has to filter it down to the same answer. Queries that narrows refuses are
        // left out, since search may not use the previous matches for them.
        if (P::narrows(all.words, P::searchWords(query))) {
            EXPECT_EQ(P::search(lib.searchTexts, query, all).matches, c.matches) << query.toStdString();
        }
    }
}

TEST(LocalFilesPolicy, AGrowingQueryNarrowsThePreviousMatchesOnly)
{
    // Narrowing is allowed when every previous word lies inside some new word, because then
    // nothing outside the old matches can match. "a b" to "ab" qualifies, while "ab c" to "abd"
    // does not, as no new word holds "c". An empty query matched nothing, so narrowing from it
    // would lose every song.
    const struct {
        const char* previous;
        const char* next;
        bool narrows;
    } cases[] = {{"a", "ab", true},       {"a b", "ab", true},  {"ab", "a", false},   {"a b", "a", false},
                 {"a", "b a", true},      {"", "a", false},     {"Ä", "äb", true},    {"ab c", "abd", false},
                 {"song 4", "song 42", true}};
    for (const auto& c : cases) {
        EXPECT_EQ(P::narrows(P::searchWords(QString::fromUtf8(c.previous)), P::searchWords(QString::fromUtf8(c.next))),
                  c.narrows)
            << c.previous << " -> " << c.next;
    }

    const LocalSearchKeys keys(QStringList{QStringLiteral("song 4 band"), QStringLiteral("song 42 band"),
                                           QStringLiteral("song 420 other"), QStringLiteral("tune 42 band")});
    // Typing, deleting and retyping: each step agrees with a search from nothing.
    const char* keystrokes[] = {"s", "so", "song", "song ", "song 4", "song 42", "song 42 b", "song 4", "42", "4 band"};
    P::SearchResult previous;
    for (const char* typed : keystrokes) {
        // Each result is handed to the next step. From "song 4" to "42" nothing may be narrowed:
        // "tune 42 band" was not among the old matches, yet it has to be found.
        previous = P::search(keys, QString::fromUtf8(typed), previous);
        EXPECT_EQ(previous.matches, P::search(keys, QString::fromUtf8(typed), {}).matches) << typed;
    }
    // "42" also lies inside "420", so key 2 matches; key 3 has "42" but no "song".
    EXPECT_EQ(P::search(keys, QStringLiteral("SONG 42"), {}).matches, (QList<qsizetype>{1, 2}));
    EXPECT_TRUE(P::search(keys, QStringLiteral("  "), {}).matches.isEmpty());

    // A narrowing query looks only at the previous matches, not at every key.
    const P::SearchResult onlyLast{P::searchWords(QStringLiteral("42")), {3}};
    // Key 1, "song 42 band", would match as well. Its absence shows that the previous matches were
    // the only keys looked at.
    EXPECT_EQ(P::search(keys, QStringLiteral("42 band"), onlyLast).matches, QList<qsizetype>{3});
}

TEST(LocalFilesPolicy, PlaylistStartAndCoverSize)
{
    const auto track = [](const char* id) {
        Track t;
        t.id = QString::fromUtf8(id);
        return t;
    };
    // The id "a" stands at 0 and 2, so the given index chooses between them. It is used only if
    // the track there has the wanted id; a wrong or too large index falls back to the first match,
    // and an unknown id gives no start.
    const QList<Track> items{track("a"), track("b"), track("a")};
    EXPECT_EQ(P::playlistStartIndex(items, QStringLiteral("a"), 2), 2);
    EXPECT_EQ(P::playlistStartIndex(items, QStringLiteral("a"), 1), 0); // index points at another track
    EXPECT_EQ(P::playlistStartIndex(items, QStringLiteral("a"), 9), 0);
    EXPECT_EQ(P::playlistStartIndex(items, QStringLiteral("z"), 0), std::nullopt);

    // The longer side is brought down to 600 and smaller covers are left alone. For 1 by 5000 the
    // width would shrink to 0.12, so it is held at 1 to keep a usable size.
    EXPECT_EQ(P::scaledCoverSize(QSize(3000, 3000)), QSize(600, 600));
    EXPECT_EQ(P::scaledCoverSize(QSize(300, 200)), QSize(300, 200));
    EXPECT_EQ(P::scaledCoverSize(QSize(1200, 600)), QSize(600, 300));
    EXPECT_EQ(P::scaledCoverSize(QSize(1, 5000)), QSize(1, 600));
}

TEST(LocalFilesPolicy, CatalogueRetryPauseDoublesUpToADay)
{
    using std::chrono::minutes;
    // From the first miss on, the pause is 2 to the power of misses minus 1, in minutes: 11 misses
    // give 1024. Twelve would give 2048 and are capped at the 1440 minutes of a day. INT_MAX
    // checks that the doubling does not overflow before the cap applies.
    const struct {
        int misses;
        minutes pause;
    } cases[] = {{0, minutes(1)},    {1, minutes(1)},    {2, minutes(2)},     {3, minutes(4)},
                 {11, minutes(1024)}, {12, minutes(1440)}, {40, minutes(1440)}, {INT_MAX, minutes(1440)}};
    for (const auto& c : cases) {
        EXPECT_EQ(P::catalogueRetryPause(c.misses), c.pause) << c.misses;
    }
}
