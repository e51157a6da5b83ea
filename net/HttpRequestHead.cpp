/*
 * Reads a request line and headers from the bytes received so far. parse keeps no state, so while
 * it answers incomplete it can be called again with the longer buffer, which must still start at
 * the request's first byte. Header names are stored lower-cased, the form Head::header compares
 * with.
 */
#include "net/HttpRequestHead.h"

#include <string_view>

namespace larkspin::HttpRequestHead {

namespace {

bool isTokenChar(char c)
{
    // RFC 9110 tchar
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isToken(const QByteArray& text)
{
    if (text.isEmpty()) {
        return false;
    }
    for (char c : text) {
        if (!isTokenChar(c)) {
            return false;
        }
    }
    return true;
}

QByteArray withoutCR(const QByteArray& line) { return line.endsWith('\r') ? line.chopped(1) : line; }

} // namespace

std::optional<QByteArray> Head::header(const QByteArray& lowerCaseName) const
{
    // Repeated headers are all kept in order; the first one answers.
    for (const auto& [name, value] : headers) {
        if (name == lowerCaseName) {
            return value;
        }
    }
    return std::nullopt;
}

Verdict parse(const QByteArray& buffer, const Limits& limits)
{
    // The closing blank line must lie wholly within the cap too, or the head does not count as
    // complete.
    const QByteArray within = buffer.left(limits.maxHeadBytes);
    QByteArray head;
    bool truncated = false;
    if (const qsizetype end = within.indexOf("\r\n\r\n"); end >= 0) {
        head = within.left(end);
    } else if (buffer.size() < limits.maxHeadBytes) {
        return Problem::incomplete;
    } else if (!limits.readLinesWithinCap) {
        return Problem::tooLarge;
    } else {
        const qsizetype lastLineEnd = within.lastIndexOf("\r\n");
        if (lastLineEnd < 0) {
            return Problem::tooLarge;
        }
        // Cuts back to the last whole line, so a header split by the cap is not read as a shorter
        // one.
        head = within.left(lastLineEnd);
        truncated = true;
    }

    const QList<QByteArray> lines = head.split('\n');
    // Empty lines before the request line are allowed (RFC 9112, 2.2).
    qsizetype at = 0;
    while (at < lines.size() && withoutCR(lines[at]).isEmpty()) {
        ++at;
    }
    if (at == lines.size()) {
        // A head cut at the cap may have its request line beyond it; a complete head of empty
        // lines has none.
        return truncated ? Problem::tooLarge : Problem::malformed;
    }
    QList<QByteArray> words;
    for (const QByteArray& word : withoutCR(lines[at]).split(' ')) {
        // Dropping empty words tolerates several spaces between the three parts.
        if (!word.isEmpty()) {
            words.append(word);
        }
    }
    if (words.size() != 3 || !isToken(words[0]) || !words[2].startsWith("HTTP/")) {
        return Problem::malformed;
    }
    Head out;
    out.method = words[0];
    out.target = words[1];
    out.version = words[2];
    out.truncated = truncated;
    for (qsizetype i = at + 1; i < lines.size(); ++i) {
        const QByteArray line = withoutCR(lines[i]);
        const qsizetype colon = line.indexOf(':');
        // A line without a colon gets an empty name, which isToken rejects; folded continuation
        // lines fail there as well.
        const QByteArray name = colon < 0 ? QByteArray() : line.left(colon);
        // No space is allowed between a header's name and its colon.
        if (!isToken(name)) {
            return Problem::malformed;
        }
        // Only the first colon splits, so "Host: a:80" keeps the value "a:80".
        out.headers.append({name.toLower(), line.mid(colon + 1).trimmed()});
    }
    return out;
}

} // namespace larkspin::HttpRequestHead
