#include "sources/localfiles/LocalTagReader.h"

#include "core/async/TextLengthPolicy.h"

#include "LocalFilesFixtures.h"
#include "tests/support/TempAppFolders.h"

#include <taglib/apetag.h>
#include <taglib/mpegfile.h>

#include <sys/stat.h>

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

// Reading through our own stream gives what TagLib reads through its own, for
// each kind of file this machine can make: short and long MP3s (the length
// comes from a search back from the file's end), one whose tag is larger than
// the stream's blocks, tagged WAV, FLAC and M4A. The record carries the
// stamp of the file read.
TEST_F(LocalTagReaderTest, TagsAndLengthsAreThoseTagLibReadsItself)
{
    struct Case {
        QString file;
        std::function<bool(const QString&)> make;
    };
    const Tags tags{QStringLiteral("Song é"), QStringLiteral("Band"), QStringLiteral("Record"), QStringLiteral("3/9"),
                    QStringLiteral("2")};
    std::vector<Case> cases;
    cases.push_back({QStringLiteral("short.mp3"), [](const QString& p) { writeMp3(p, 3); return true; }});
    cases.push_back({QStringLiteral("long.mp3"), [](const QString& p) { writeMp3(p, 700); return true; }});
    cases.push_back({QStringLiteral("covered.mp3"), [](const QString& p) {
                         writeMp3(p, 300);
                         embedMp3Cover(p, QByteArray(100'000, 'j'));
                         return true;
                     }});
    cases.push_back({QStringLiteral("tone.wav"), [](const QString& p) { writeWav(p, 0.5); return true; }});
    if (haveSox()) {
        cases.push_back({QStringLiteral("tone.flac"), [](const QString& p) { return writeFlac(p, 1.5); }});
    }
    if (haveFfmpeg()) {
        cases.push_back({QStringLiteral("tone.m4a"), [](const QString& p) { return writeM4a(p, 1.5); }});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const QString song = path(c.file);
        ASSERT_TRUE(c.make(song));
        writeTags(song, tags);
        const TagLib::FileRef theirs(QFile::encodeName(song).constData(), true, TagLib::AudioProperties::Fast);
        ASSERT_FALSE(theirs.isNull());
        const ScannedFile read = LocalTagReader::readTag(song);
        EXPECT_EQ(read.title, tags.title);
        EXPECT_EQ(read.artist, tags.artist);
        EXPECT_EQ(read.album, tags.album);
        EXPECT_EQ(read.trackNumber, 3);
        EXPECT_EQ(read.disc, 2);
        EXPECT_GT(read.duration, 0);
        EXPECT_EQ(read.duration, theirs.audioProperties()->lengthInMilliseconds() / 1000.0);
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(song).constData(), &st), 0);
        EXPECT_EQ(read.stamp, ScannedFile::Stamp::of(st));
    }
}

// A tag text of absurd length is cut to the limit, counted in UTF-16 units
// whatever characters it holds.
TEST_F(LocalTagReaderTest, LongTextsAreCutToTheLimit)
{
    const QString emoji = QString::fromUtf16(u"\U0001F3B5");
    const QString texts[] = {QString(5000, QLatin1Char('a')), emoji.repeated(3000),
                             QStringLiteral("é").repeated(TextLengthPolicy::maxLength)};
    for (const QString& text : texts) {
        const QString song = path(QStringLiteral("long.mp3"));
        writeMp3(song);
        writeTags(song, {text, QStringLiteral("Band"), {}, {}, {}});
        const ScannedFile read = LocalTagReader::readTag(song);
        EXPECT_EQ(read.title, text.left(TextLengthPolicy::maxLength));
        EXPECT_EQ(read.artist, QStringLiteral("Band"));
    }
}

// A file whose bytes hold no sound of the kind its name says is not a song;
// every real song is, however short, and one that could not be opened at all
// (a FIFO, below) is left to the player to tell.
TEST_F(LocalTagReaderTest, OnlyFilesWithSoundInThemAreAudio)
{
    QByteArray noise(200'000, '\0');
    for (qsizetype i = 0; i < noise.size(); ++i) {
        noise[i] = char((i * 7919 + (i >> 3) * 104729) & 0xfe); // never a frame's 0xff sync
    }
    struct Case {
        QString file;
        std::function<bool(const QString&)> make;
        bool isAudio;
    };
    std::vector<Case> cases;
    cases.push_back({QStringLiteral("text.mp3"), [](const QString& p) {
                         writeBytes(p, "These are the words of a song, not its sound.\n");
                         return true;
                     }, false});
    cases.push_back({QStringLiteral("noise.flac"), [&](const QString& p) { writeBytes(p, noise); return true; }, false});
    cases.push_back({QStringLiteral("noise.m4a"), [&](const QString& p) { writeBytes(p, noise); return true; }, false});
    cases.push_back({QStringLiteral("empty.mp3"), [](const QString& p) { writeBytes(p, QByteArray()); return true; },
                     false});
    cases.push_back({QStringLiteral("tag only.mp3"), [](const QString& p) {
                         writeBytes(p, QByteArray("ID3\x03\x00\x00\x00\x00\x00\x0e"
                                                  "TIT2\x00\x00\x00\x04\x00\x00\x03\xff\xfe\x80",
                                                  24));
                         return true;
                     }, false});
    cases.push_back({QStringLiteral("three frames.mp3"), [](const QString& p) { writeMp3(p, 3); return true; }, true});
    // A kind TagLib does not read is not judged: the player tells.
    cases.push_back({QStringLiteral("noise.aac"), [&](const QString& p) { writeBytes(p, noise); return true; }, true});
    cases.push_back({QStringLiteral("tone.wav"), [](const QString& p) { writeWav(p, 0.2); return true; }, true});
    if (haveSox()) {
        cases.push_back({QStringLiteral("tone.flac"), [](const QString& p) { return writeFlac(p, 0.5); }, true});
    }
    if (haveFfmpeg()) {
        cases.push_back({QStringLiteral("tone.m4a"), [](const QString& p) { return writeM4a(p, 0.5); }, true});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const QString song = path(c.file);
        ASSERT_TRUE(c.make(song));
        EXPECT_EQ(LocalTagReader::readTag(song).isAudio, c.isAudio);
    }
}

// A FIFO given an audio name is not opened (that would wait for a writer):
// the record has its file-name title and no stamp.
TEST_F(LocalTagReaderTest, AFifoIsNotWaitedOn)
{
    const QString pipe = path(QStringLiteral("Band - Pipe.mp3"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const ScannedFile read = LocalTagReader::readTag(pipe);
    EXPECT_EQ(read.title, QStringLiteral("Pipe"));
    EXPECT_EQ(read.artist, QStringLiteral("Band"));
    EXPECT_EQ(read.stamp, ScannedFile::Stamp{});
    EXPECT_TRUE(read.isAudio);
}

} // namespace
