#pragma once

#include "sources/localfiles/ScannedFile.h"

#include <QByteArray>
#include <QString>

#include <taglib/tiostream.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace larkspin {

// A file as TagLib reads it during a scan: opened read-only (TagLib's own
// stream opens for writing whenever it may, and closing a file opened so is
// a change to anything that watches the folder), its length and stamp taken
// once from the open descriptor, and reads served by pread through a few
// cached blocks. TagLib's own stream asks the kernel for the file's length
// (two seeks) on every read and reads through stdio, whose buffer every seek
// drops: on a scan that was a third of the reading threads' time.
// Anything but a regular file is not opened (a FIFO would block the reader).
// One thread at a time; writing is refused, as for any read-only stream.
class TagReadStream final : public TagLib::IOStream {
public:
    explicit TagReadStream(const QString& path);
    ~TagReadStream() override;
    TagReadStream(const TagReadStream&) = delete;
    TagReadStream& operator=(const TagReadStream&) = delete;

    // Size and modification time of what was opened, or nothing when it
    // could not be opened.
    std::optional<ScannedFile::Stamp> stamp() const;

    TagLib::FileName name() const override;
    TagLib::ByteVector readBlock(unsigned long length) override;
    void writeBlock(const TagLib::ByteVector& data) override;
    void insert(const TagLib::ByteVector& data, unsigned long start, unsigned long replace) override;
    void removeBlock(unsigned long start, unsigned long length) override;
    bool readOnly() const override;
    bool isOpen() const override;
    void seek(long offset, Position position) override;
    void clear() override;
    long tell() const override;
    long length() override;
    void truncate(long length) override;

    // Reads of this size or more go straight to the caller's buffer.
    static constexpr long blockSize = 16 * 1024;

private:
    struct Block {
        long index = -1; // which blockSize-aligned block of the file, or none
        long size = 0;   // bytes held; short at the end of the file
        std::uint64_t lastUse = 0;
        std::unique_ptr<char[]> bytes;
    };
    // The file's start and its end are read in turn (tags at both ends, the
    // audio's first and last frames), so a few blocks hold all of it.
    static constexpr int blockCount = 4;

    const Block* block(long index);
    long readAt(long offset, char* out, long count) const;

    QByteArray path_;
    int fd_ = -1;
    long length_ = 0;
    long position_ = 0;
    ScannedFile::Stamp stamp_;
    std::array<Block, blockCount> blocks_;
    std::uint64_t uses_ = 0;
};

} // namespace larkspin
