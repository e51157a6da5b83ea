#pragma once

#include <QByteArray>

#include <string_view>

namespace larkspin {

// Finds one fixed string of bytes, made once and used on many texts: a
// search word over a library's keys. Sixteen places are tested at a time
// for the word's first and last byte, and only where both agree are the
// bytes between compared; the C library's memmem sets up a table on every
// call, which on a key of a few dozen bytes costs more than the search.
class ByteMatcher {
public:
    explicit ByteMatcher(QByteArray needle);

    // Where the needle first starts in text, or npos. An empty needle is
    // found at 0.
    std::size_t find(std::string_view text) const;
    bool foundIn(std::string_view text) const { return find(text) != std::string_view::npos; }

    const QByteArray& needle() const { return needle_; }

private:
    QByteArray needle_;
};

} // namespace larkspin
