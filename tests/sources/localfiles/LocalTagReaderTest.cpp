#include "sources/localfiles/LocalTagReader.h"

#include "LocalFilesFixtures.h"
#include "tests/support/TempAppFolders.h"

#include <taglib/apetag.h>
#include <taglib/mpegfile.h>

using namespace larkspin;
using namespace larkspin::test;

namespace {

class LocalTagReaderTest : public TempAppFolders {};

// An MP3's track and disc numbers are read from its ID3v2 frames without the
// whole property map: the same numbers the map gives, whatever the frames
// hold, and the map still decides when the ID3v2 tag is not the one read.
TEST_F(LocalTagReaderTest, Mp3NumbersAreThoseOfThePropertyMap)
{
    struct Case {
        const char* name;
        const char* track;
        const char* disc;
        std::int64_t trackNumber;
        std::int64_t discNumber;
    };
    const Case cases[] = {
        {"track of a total, disc of a total", "2/12", "2/3", 2, 2},
        {"plain numbers", "7", "4", 7, 4},
        {"no numbers", "", "", ScannedFile::noTrackNumber, 1},
        {"text before the number", "A1", "x", ScannedFile::noTrackNumber, 1},
        {"disc without a track", "", "2", ScannedFile::noTrackNumber, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString song = path(QStringLiteral("%1.mp3").arg(QString::fromLatin1(c.name)));
        writeMp3(song);
        writeTags(song, {QStringLiteral("Song"), QStringLiteral("Band"), {}, QString::fromLatin1(c.track),
                         QString::fromLatin1(c.disc)});
        const ScannedFile read = LocalTagReader::readTag(song);
        EXPECT_EQ(read.trackNumber, c.trackNumber);
        EXPECT_EQ(read.disc, c.discNumber);
        EXPECT_EQ(read.title, QStringLiteral("Song"));
    }

    // Only an APE tag holds the numbers; the ID3v2 tag is empty, so the
    // file's properties come from the APE tag.
    const QString apeOnly = path(QStringLiteral("ape.mp3"));
    writeMp3(apeOnly);
    {
        TagLib::MPEG::File mp3(QFile::encodeName(apeOnly).constData());
        TagLib::APE::Tag* ape = mp3.APETag(true);
        ape->setTitle("Ape song");
        ape->addValue("TRACK", "5/9");
        ape->addValue("DISC", "3");
        ASSERT_TRUE(mp3.save(TagLib::MPEG::File::APE));
    }
    const ScannedFile read = LocalTagReader::readTag(apeOnly);
    EXPECT_EQ(read.title, QStringLiteral("Ape song"));
    EXPECT_EQ(read.trackNumber, 5);
    EXPECT_EQ(read.disc, 3);
}

} // namespace
