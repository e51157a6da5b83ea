/*
 * Serves TagLib's reads from one descriptor that the constructor opens and the destructor closes.
 * Size and stamp are taken once at opening; after that seek() only moves position_, and
 * readBlock() fills its result from that position, by direct reads or through the cached blocks. A
 * failed open leaves fd_ at -1, which reading, seeking, tell(), length() and stamp() test first,
 * so the stream then behaves as an empty one.
 */
#include "sources/localfiles/TagReadStream.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace larkspin {

TagReadStream::TagReadStream(const QString& path) : path_(QFile::encodeName(path))
{
    // O_NONBLOCK lets the open of a FIFO return at once instead of waiting for a writer; the
    // S_ISREG test below then turns it away.
    const int fd = ::open(path_.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return;
    }
    struct stat st {};
    // Asks the descriptor, not the path, so size and stamp belong to the file that was opened even
    // if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return;
    }
    fd_ = fd;
    length_ = long(st.st_size);
    stamp_ = ScannedFile::Stamp::of(st);
}

TagReadStream::~TagReadStream()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::optional<ScannedFile::Stamp> TagReadStream::stamp() const
{
    if (fd_ < 0) {
        return std::nullopt;
    }
    return stamp_;
}

TagLib::FileName TagReadStream::name() const
{
    return path_.constData();
}

// Repeats pread until count bytes are in, since one call may return fewer. The descriptor's own
// offset never moves, so position_ alone says where the stream stands.
long TagReadStream::readAt(long offset, char* out, long count) const
{
    long done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd_, out + done, std::size_t(count - done), off_t(offset + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break; // the end, or an error: the caller gets what was read
        }
        done += long(n);
    }
    return done;
}

// One pass looks for the block and notes the least recently used slot. Unused slots have lastUse 0
// and uses_ is raised before it is stored, so they are filled before a block is evicted. The
// returned pointer holds only until a later call reuses the slot.
const TagReadStream::Block* TagReadStream::block(long index)
{
    Block* slot = &blocks_[0];
    for (Block& b : blocks_) {
        if (b.index == index) {
            b.lastUse = ++uses_;
            return &b;
        }
        if (b.lastUse < slot->lastUse) {
            slot = &b;
        }
    }
    if (!slot->bytes) {
        slot->bytes = std::make_unique<char[]>(std::size_t(blockSize));
    }
    slot->index = index;
    slot->size = readAt(index * blockSize, slot->bytes.get(), blockSize);
    slot->lastUse = ++uses_;
    return slot;
}

TagLib::ByteVector TagReadStream::readBlock(unsigned long length)
{
    if (fd_ < 0 || length == 0 || position_ >= length_) {
        return {};
    }
    // Never more than the file holds: a tag that claims gigabytes must not
    // make us allocate them.
    const long wanted = long(std::min<unsigned long>({length, (unsigned long)(length_ - position_),
                                                      std::numeric_limits<unsigned int>::max()}));
    TagLib::ByteVector out(static_cast<unsigned int>(wanted));
    char* into = out.data();
    long done = 0;
    if (wanted >= blockSize) {
        done = readAt(position_, into, wanted);
    } else {
        // With position_ 16000 and 1000 bytes wanted, block 0 gives its last 384 bytes and block 1
        // the other 616.
        while (done < wanted) {
            const long offset = position_ + done;
            const Block* b = block(offset / blockSize);
            const long within = offset % blockSize;
            const long n = std::min(wanted - done, b->size - within);
            if (n <= 0) {
                break; // the file is shorter than it was when opened
            }
            std::memcpy(into + done, b->bytes.get() + within, std::size_t(n));
            done += n;
        }
    }
    if (done < wanted) {
        out.resize(static_cast<unsigned int>(done));
    }
    position_ += done;
    return out;
}

void TagReadStream::writeBlock(const TagLib::ByteVector&) {}

void TagReadStream::insert(const TagLib::ByteVector&, unsigned long, unsigned long) {}

void TagReadStream::removeBlock(unsigned long, unsigned long) {}

bool TagReadStream::readOnly() const
{
    return true;
}

bool TagReadStream::isOpen() const
{
    return fd_ >= 0;
}

void TagReadStream::seek(long offset, Position position)
{
    if (fd_ < 0) {
        return;
    }
    const long base = position == Beginning ? 0 : position == Current ? position_ : length_;
    // As a failed fseek: a place before the start leaves the position alone.
    if (offset < 0 && base + offset < 0) {
        return;
    }
    if (offset > 0 && base > std::numeric_limits<long>::max() - offset) {
        return;
    }
    // A place past the end is accepted; readBlock() returns nothing there.
    position_ = base + offset;
}

void TagReadStream::clear() {}

long TagReadStream::tell() const
{
    return fd_ < 0 ? 0 : position_;
}

long TagReadStream::length()
{
    return fd_ < 0 ? 0 : length_;
}

void TagReadStream::truncate(long) {}

} // namespace larkspin
