#include "sources/music/MusicLibraryReplies.h"

#include "core/Normalizer.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using namespace MusicLibraryReplies;

TEST(MusicLibraryReplies, TrackRowsMapTheirFields)
{
    struct Case {
        const char* row;
        std::optional<Track> expected;
    };
    const QString hashed = Normalizer::stableHash(u"album|artist|album");
    const Case cases[] = {
        {"ID1|||Name|||Artist|||Album", Track{.id = "ID1", .title = "Name", .artist = "Artist", .videoID = "ID1"}},
        {" ID1 ||| Name |||Artist\t|||Album|||extra", Track{.id = "ID1", .title = "Name", .artist = "Artist", .videoID = "ID1"}},
        {"ID1||||||Artist|||Album", Track{.id = "ID1", .title = "Album", .artist = "Artist", .videoID = "ID1"}},
        {"ID1||||||Artist|||", Track{.id = "ID1", .title = "Unknown Title", .artist = "Artist", .videoID = "ID1"}},
        {"ID1|||Name||||||Album", Track{.id = "ID1", .title = "Name", .artist = "Album", .videoID = "ID1"}},
        {"||||||Artist|||Album", Track{.id = hashed, .title = "Album", .artist = "Artist", .videoID = ""}},
        // Without an ID or an artist the hash takes the artist as read: the
        // ids stored by earlier builds (favourites, orders) still name it.
        {"|||Name||||||Album", Track{.id = Normalizer::stableHash(u"name||album"), .title = "Name", .artist = "Album",
                                     .videoID = ""}},
        {"|||||||||Album", Track{.id = Normalizer::stableHash(u"album||album"), .title = "Album", .artist = "Album",
                                 .videoID = ""}},
        // Sentinel words inside a title are only a title.
        {"ID2|||NOPLAYLIST MISMATCH|||A|||B", Track{.id = "ID2", .title = "NOPLAYLIST MISMATCH", .artist = "A", .videoID = "ID2"}},
        {"ID1|||Name|||Artist", std::nullopt},
        {"", std::nullopt},
        {"a||b||c||d", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseTrackRow(QString::fromUtf8(c.row)), c.expected) << c.row;
    }
}

// A stored name may hold the separators themselves; the scripts escape each
// field, so such a name reads back whole and its row stays one row.
TEST(MusicLibraryReplies, EscapedFieldsReadBackWholeWithoutBreakingTheirRow)
{
    const QList<Track> tracks =
        parseTrackRows(u"ID1|||Left \\p\\p\\p Right\\nPart 2|||A\\\\B|||\\r\\nAlbum\\n\n"
                       u"ID2|||C:\\\\dir\\x \\|||Band|||Album"_qs);
    ASSERT_EQ(tracks.size(), 2);
    EXPECT_EQ(tracks[0].title, u"Left ||| Right\nPart 2"_qs);
    EXPECT_EQ(tracks[0].artist, u"A\\B"_qs);
    // Line breaks at a field's ends are trimmed as the field's own.
    EXPECT_EQ(tracks[1].id, u"ID2"_qs);
    // A backslash that starts no escape stands as it is.
    EXPECT_EQ(tracks[1].title, u"C:\\dir\\x \\"_qs);

    const QList<Playlist> playlists = readPlaylists(u"P1|||Mix \\p\\p\\p 1\\nB\nP2|||Plain"_qs, 1);
    ASSERT_EQ(playlists.size(), 2);
    EXPECT_EQ(playlists[0].title, u"Mix ||| 1\nB"_qs);
    EXPECT_EQ(playlists[1].id, u"P2"_qs);

    const std::optional<Track> preview = readPreview(u"ID3|||One\\nTwo|||A|||B"_qs);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->title, u"One\nTwo"_qs);
}

TEST(MusicLibraryReplies, DuplicatesGoButOnlyFromListsOfTwoOrMore)
{
    const QList<Track> tracks = readTrackList(u"ID1|||Song|||Band|||X\n\nid1|||SONG|||band|||Y\nID2|||Song|||Band|||X\n"
                                              u"short|||row\nID1|||Song|||Band|||Z");
    ASSERT_EQ(tracks.size(), 2);
    EXPECT_EQ(tracks[0].id, u"ID1");
    EXPECT_EQ(tracks[1].id, u"ID2");

    // Search keeps the first of each id, case counting.
    const QList<Track> found = readSearchResults(u"ID1|||A|||B|||C\nID1|||Other|||B|||C\nid1|||A|||B|||C");
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[1].id, u"id1");
}

TEST(MusicLibraryReplies, ARunawayReplyIsBounded)
{
    // Ten megabytes on one line: one row, its fields cut.
    const QString oneLine = QStringLiteral("ID|||") + QString(10'000'000, u'x') + QStringLiteral("|||a|||b");
    const QList<Track> one = parseTrackRows(oneLine);
    ASSERT_EQ(one.size(), 1);
    EXPECT_LE(one[0].title.size(), 4096);

    // Ten megabytes of rows: no more than maxRows kept.
    QString many;
    many.reserve(10'500'000);
    while (many.size() < 10'000'000) {
        many += QStringLiteral("I|||N|||A|||B\n");
    }
    EXPECT_EQ(parseTrackRows(many).size(), maxRows);
    EXPECT_EQ(readTrackList(many).size(), 1);
}

TEST(MusicLibraryReplies, PlaylistsSortCaseInsensitivelyAndStably)
{
    const QList<Playlist> playlists = readPlaylists(u"P1|||b\nP2|||A\n\nP3|||a\nbad\nP4|||Émile|||x\nP5|||", 12.5);
    QStringList order;
    for (const Playlist& p : playlists) {
        order.append(p.id + u':' + p.title);
        EXPECT_EQ(p.fetchedAt, 12.5);
    }
    EXPECT_EQ(order, (QStringList{"P5:", "P2:A", "P3:a", "P1:b", "P4:Émile"}));
}

TEST(MusicLibraryReplies, CatalogueSearchReadsTheFirstResultStrictly)
{
    using Song = CatalogueSong;
    struct Case {
        QByteArray body;
        bool found;
        std::optional<QString> url;
        std::optional<qint64> id;
    };
    const Case cases[] = {
        {R"({"results":[{"trackViewUrl":"https://x/1","trackId":7},{"trackViewUrl":"https://x/2"}]})", true,
         QStringLiteral("https://x/1"), 7},
        {R"({"results":[{"collectionViewUrl":"https://x/album"}]})", true, std::nullopt, std::nullopt},
        {R"({"results":[]})", false, {}, {}},
        {R"({"resultCount":0})", false, {}, {}},
        {R"({"results":[{"trackViewUrl":5}]})", false, {}, {}},
        {R"({"results":[{"trackId":"7"}]})", false, {}, {}},
        {R"({"results":["x"]})", false, {}, {}},
        {R"([1,2])", false, {}, {}},
        {"not json", false, {}, {}},
        {"", false, {}, {}},
    };
    for (const Case& c : cases) {
        const std::optional<Song> song = readCatalogueSearch(c.body);
        ASSERT_EQ(song.has_value(), c.found) << c.body.constData();
        if (song) {
            EXPECT_EQ(song->trackViewURL, c.url) << c.body.constData();
            EXPECT_EQ(song->trackID, c.id) << c.body.constData();
        }
    }
}

} // namespace
} // namespace larkspin
