/*
 * Packs search keys into one byte block and maps between key numbers and byte offsets through a
 * list of line feed positions that grows in step with it.
 */
#include "sources/localfiles/LocalSearchKeys.h"

#include <algorithm>

namespace larkspin {

LocalSearchKeys::LocalSearchKeys(const QStringList& foldedKeys)
{
    ends_.reserve(std::size_t(foldedKeys.size()));
    for (const QString& key : foldedKeys) {
        append(key);
    }
}

void LocalSearchKeys::reserve(qsizetype keys)
{
    ends_.reserve(std::size_t(keys));
}

void LocalSearchKeys::append(const QString& foldedKey)
{
    bytes_.append(foldedKey.toUtf8());
    // Noted before the line feed goes in, so it is the feed's own offset; an empty key still takes
    // a slot.
    ends_.push_back(bytes_.size());
    bytes_.append('\n');
}

// The view points into the block, so a later append can invalidate it.
std::string_view LocalSearchKeys::key(qsizetype index) const
{
    // Keys "ab" and "cde" have ends 2 and 6, so key 1 starts at 3 and is 3 bytes long.
    const qsizetype start = index == 0 ? 0 : ends_[std::size_t(index) - 1] + 1;
    return {bytes_.constData() + start, std::size_t(ends_[std::size_t(index)] - start)};
}

qsizetype LocalSearchKeys::keyAt(qsizetype offset, qsizetype from) const
{
    // Gallops from `from`: a keystroke's hits come in key order, most of
    // them in a key close after the last one.
    const auto begin = ends_.cbegin() + from;
    std::size_t step = 1;
    std::size_t low = 0;
    const std::size_t count = ends_.size() - std::size_t(from);
    while (step < count && begin[std::ptrdiff_t(step)] <= offset) {
        low = step;
        step *= 2;
    }
    // The slot at step is included because the answer may be there. With ends 2 and 6, offset 4
    // gives key 1, and so does 2, the feed itself.
    const auto end = begin + std::ptrdiff_t(std::min(step + 1, count));
    return qsizetype(std::upper_bound(begin + std::ptrdiff_t(low), end, offset) - ends_.cbegin());
}

QStringList LocalSearchKeys::texts() const
{
    QStringList out;
    out.reserve(size());
    for (qsizetype i = 0; i < size(); ++i) {
        const std::string_view k = key(i);
        out.append(QString::fromUtf8(k.data(), qsizetype(k.size())));
    }
    return out;
}

} // namespace larkspin
