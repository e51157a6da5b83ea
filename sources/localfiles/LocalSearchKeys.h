#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <string_view>
#include <vector>

namespace larkspin {

// The library's search keys, one per track in order, kept as UTF-8 back to
// back in one block: the keys are case-folded once when the library is built,
// and a keystroke runs a byte search over the block instead of a UTF-16
// search per track. UTF-8 is self-synchronising, so a word's bytes are found
// only where its characters are: the same matches as the texts'. Each key is
// followed by a line feed, which no search word holds, so no match runs from
// one key into the next.
class LocalSearchKeys {
public:
    LocalSearchKeys() = default;
    // Keys already case-folded, in track order.
    explicit LocalSearchKeys(const QStringList& foldedKeys);

    void reserve(qsizetype keys);
    void append(const QString& foldedKey);

    qsizetype size() const { return qsizetype(ends_.size()); }
    bool isEmpty() const { return ends_.empty(); }
    std::string_view key(qsizetype index) const;
    // Every key with its line feed, in order.
    std::string_view block() const { return {bytes_.constData(), std::size_t(bytes_.size())}; }
    // The key holding the block's byte at `offset`, looking from key `from`
    // on (the keys before it end earlier).
    qsizetype keyAt(qsizetype offset, qsizetype from) const;
    // Where the key after `index` starts in the block.
    qsizetype nextStart(qsizetype index) const { return ends_[std::size_t(index)] + 1; }

    QStringList texts() const;
    bool operator==(const LocalSearchKeys& other) const { return bytes_ == other.bytes_ && ends_ == other.ends_; }

private:
    QByteArray bytes_;
    // Where each key's line feed lies in the block.
    std::vector<qsizetype> ends_;
};

} // namespace larkspin
