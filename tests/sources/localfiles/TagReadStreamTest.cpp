#include "sources/localfiles/TagReadStream.h"

#include "tests/support/HostileFiles.h"
#include "tests/support/TempAppFolders.h"

#include <QFile>
#include <QRandomGenerator>

#include <taglib/tfilestream.h>

#include <sys/stat.h>

using namespace larkspin;
using namespace larkspin::test;

namespace {

class TagReadStreamTest : public TempAppFolders {};

QByteArray noise(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (char& b : bytes) {
        b = char(generator.bounded(256));
    }
    return bytes;
}

// Every read and seek gives what TagLib's own read-only stream gives, over a
// long run of the patterns TagLib uses (short reads forwards and backwards
// across block edges, reads larger than a block, seeks from each end, seeks
// before the start and past the end, reads at and past the end), on files
// empty, shorter than a block and many blocks long.
TEST_F(TagReadStreamTest, ReadsAndSeeksAsTagLibsOwnStream)
{
    using Position = TagLib::IOStream::Position;
    for (const qsizetype size : {qsizetype(0), qsizetype(1000), qsizetype(5 * TagReadStream::blockSize + 123)}) {
        SCOPED_TRACE(size);
        const QString file = path(QStringLiteral("noise-%1.mp3").arg(size));
        ASSERT_TRUE(writeBytes(file, noise(size)));
        TagReadStream ours(file);
        TagLib::FileStream theirs(QFile::encodeName(file).constData(), true);
        ASSERT_TRUE(ours.isOpen());
        ASSERT_TRUE(theirs.isOpen());
        EXPECT_TRUE(ours.readOnly());
        EXPECT_EQ(ours.length(), theirs.length());

        QRandomGenerator generator(11);
        const auto any = [&](long low, long high) { return long(generator.bounded(qint64(low), qint64(high) + 1)); };
        for (int step = 0; step < 4000; ++step) {
            SCOPED_TRACE(step);
            const long end = long(size);
            switch (generator.bounded(8)) {
            case 0: { // anywhere, from the start, including before it and past the end
                const long to = any(-100, end + 100);
                ours.seek(to, Position::Beginning);
                theirs.seek(to, Position::Beginning);
                break;
            }
            case 1: { // from the end: the last frames and the tags there
                const long back = any(-10, std::max(end, 1L) + 50);
                ours.seek(-back, Position::End);
                theirs.seek(-back, Position::End);
                break;
            }
            case 2: { // a step back, as a backward frame search does
                ours.seek(-1024, Position::Current);
                theirs.seek(-1024, Position::Current);
                break;
            }
            case 3: {
                const long by = any(-3 * TagReadStream::blockSize, 3 * TagReadStream::blockSize);
                ours.seek(by, Position::Current);
                theirs.seek(by, Position::Current);
                break;
            }
            case 4: { // one larger than a block, or one claiming far more than the file
                const unsigned long n = generator.bounded(4) == 0 ? 1UL << 31
                                                                  : unsigned(any(TagReadStream::blockSize, 3 * TagReadStream::blockSize));
                ASSERT_EQ(ours.readBlock(n), theirs.readBlock(n));
                break;
            }
            default: { // short reads: headers, frames, 1 KiB scanning buffers
                const unsigned long n = unsigned(any(0, 1100));
                ASSERT_EQ(ours.readBlock(n), theirs.readBlock(n));
                break;
            }
            }
            ASSERT_EQ(ours.tell(), theirs.tell());
        }
    }
}

// Only a regular file is opened (a FIFO would block the reader until someone
// wrote to it); its stamp is that of the file opened, and a stream that did
// not open reads nothing and refuses every write.
TEST_F(TagReadStreamTest, OpensRegularFilesOnlyAndTakesTheirStamp)
{
    const QString song = path(QStringLiteral("song.mp3"));
    ASSERT_TRUE(writeBytes(song, noise(3000)));
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(song).constData(), &st), 0);
    {
        TagReadStream stream(song);
        ASSERT_TRUE(stream.stamp().has_value());
        EXPECT_EQ(stream.stamp()->size, 3000);
        EXPECT_EQ(stream.stamp()->modifiedNs, std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec);
        stream.writeBlock(TagLib::ByteVector("xyz", 3));
        stream.truncate(10);
        stream.removeBlock(0, 100);
    }
    EXPECT_EQ(QFile(song).size(), 3000);

    const QString pipe = path(QStringLiteral("pipe.mp3"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    for (const QString& unopened : {pipe, root(), path(QStringLiteral("missing.mp3"))}) {
        SCOPED_TRACE(unopened.toStdString());
        TagReadStream stream(unopened);
        EXPECT_FALSE(stream.isOpen());
        EXPECT_FALSE(stream.stamp().has_value());
        EXPECT_TRUE(stream.readBlock(100).isEmpty());
        EXPECT_EQ(stream.length(), 0);
    }
}

} // namespace
