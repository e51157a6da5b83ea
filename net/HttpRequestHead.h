#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <optional>
#include <variant>

// Reads the head of an HTTP/1.x request that a local peer sent to one of
// our loopback servers. Pure: bytes in, a verdict out; the servers decide
// what to answer.
namespace larkspin::HttpRequestHead {

struct Head {
    QByteArray method;  // as sent; methods are case-sensitive
    QByteArray target;  // as sent, e.g. "/path?query"
    QByteArray version; // "HTTP/1.1"
    QList<QPair<QByteArray, QByteArray>> headers; // names lower-cased, values trimmed
    bool truncated = false; // header lines past the cap were left unread

    // The value of the first header of that (lower-case) name.
    std::optional<QByteArray> header(const QByteArray& lowerCaseName) const;
};

enum class Problem {
    incomplete, // no blank line yet and still under the cap: wait for more
    tooLarge,   // the head does not end within the cap
    malformed,  // not a request line of three words, or a header line without a name
};

struct Limits {
    qsizetype maxHeadBytes = 8192;
    // When the head passes the cap: read the complete lines within it (a
    // request line that does not end there is still too large), or refuse.
    bool readLinesWithinCap = false;
};

using Verdict = std::variant<Head, Problem>;

// `buffer` holds what the peer has sent so far, from its first byte.
Verdict parse(const QByteArray& buffer, const Limits& limits);

} // namespace larkspin::HttpRequestHead
