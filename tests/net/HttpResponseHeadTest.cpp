/*
 * Checks the exact bytes of a response head built by chained calls. Headers come out in the order
 * they were added, and bytes() closes the head with "Connection: Close" and a blank line. Whole
 * heads are compared, so a stray, missing or reordered line fails the test.
 */
#include "net/HttpResponseHead.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

TEST(HttpResponseHeadTest, WritesTheStatusLineTheHeadersInOrderAndTheClose)
{
    const QByteArray head =
        HttpResponseHead(206).header("Content-Type", "audio/flac").contentLength(1024).header("Accept-Ranges", "bytes").bytes();
    EXPECT_EQ(head, QByteArray("HTTP/1.1 206 Partial Content\r\n"
                               "Content-Type: audio/flac\r\n"
                               "Content-Length: 1024\r\n"
                               "Accept-Ranges: bytes\r\n"
                               "Connection: Close\r\n\r\n"));
}

TEST(HttpResponseHeadTest, NamesTheReasonOfEveryStatusTheServersSend)
{
    // 299 covers a code without a phrase of its own: it gets the word "Status", so the line still
    // carries a reason.
    const std::pair<int, QByteArray> rows[] = {
        {200, "HTTP/1.1 200 OK\r\n"},
        {400, "HTTP/1.1 400 Bad Request\r\n"},
        {404, "HTTP/1.1 404 Not Found\r\n"},
        {405, "HTTP/1.1 405 Method Not Allowed\r\n"},
        {416, "HTTP/1.1 416 Range Not Satisfiable\r\n"},
        {502, "HTTP/1.1 502 Bad Gateway\r\n"},
        {299, "HTTP/1.1 299 Status\r\n"},
    };
    for (const auto& [status, line] : rows) {
        EXPECT_EQ(HttpResponseHead(status).contentLength(0).bytes(),
                  line + "Content-Length: 0\r\nConnection: Close\r\n\r\n")
            << status;
    }
}

// A value taken from an upstream answer must never add a header or end the
// head early: such a header is left out whole.
TEST(HttpResponseHeadTest, LeavesOutAHeaderThatWouldBreakTheLine)
{
    struct Row {
        const char* what;
        QByteArray name;
        QByteArray value;
    };
    // The NUL row passes its length, 5 + 1 + 4 = 10, because a QByteArray made from the bare
    // literal would stop at the NUL and hold only a harmless "audio".
    const Row rows[] = {
        {"CR LF in the value", "Content-Type", "audio/flac\r\nSet-Cookie: a=b"},
        {"a lone LF in the value", "Content-Type", "audio/flac\nSet-Cookie: a=b"},
        {"a lone CR in the value", "Content-Type", "audio/flac\rSet-Cookie: a=b"},
        {"NUL in the value", "Content-Type", QByteArray("audio\0flac", 10)},
        {"CR LF in the name", "X-A\r\nSet-Cookie", "b"},
        {"a colon in the name", "Set-Cookie: a", "b"},
        {"an empty name", "", "b"},
    };
    for (const Row& row : rows) {
        // Content-Length is added after the refused header to show that the chain goes on: only
        // the bad header is lost, not what follows it.
        EXPECT_EQ(HttpResponseHead(200).header(row.name, row.value).contentLength(3).bytes(),
                  QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 3\r\nConnection: Close\r\n\r\n"))
            << row.what;
    }
}

} // namespace
} // namespace larkspin
