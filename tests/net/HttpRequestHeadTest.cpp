/*
 * Feeds raw bytes to the request head parser and checks the verdict, which is either a parsed head
 * or one problem. One parameterised test serves the whole table: a row that names a problem is
 * compared on that alone, and the others on every field of the head. The cap is small so that the
 * rows around it stay short.
 */
#include "net/HttpRequestHead.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using HttpRequestHead::Head;
using HttpRequestHead::Limits;
using HttpRequestHead::Problem;

// Applies to every row, so a row that is not about the cap must keep its head within 64 bytes. The
// closing blank line counts towards it.
constexpr qsizetype kHeadCap = 64;

// A request of exactly `size` bytes whose filler header pads it out.
QByteArray requestOfSize(qsizetype size)
{
    // The fixed text takes 23 + 4 = 27 bytes, so a size of 64 leaves 37 filler bytes. Sizes below
    // 27 cannot be met.
    const QByteArray start = "GET / HTTP/1.1\r\nX-Pad: ";
    const QByteArray end = "\r\n\r\n";
    return start + QByteArray(size - start.size() - end.size(), 'p') + end;
}

struct HeadRow {
    const char* name;
    QByteArray input;
    // When set, a head longer than the cap still yields the lines that end within it, marked as
    // truncated; otherwise it is too large.
    bool readLinesWithinCap;
    std::optional<Problem> problem; // none: a head as below
    QByteArray method = {};
    QByteArray target = {};
    // A list, so the comparison also covers the order of the headers. Names are expected in lower
    // case.
    QList<QPair<QByteArray, QByteArray>> headers = {};
    bool truncated = false;
};

class HttpRequestHeadTest : public ::testing::TestWithParam<HeadRow> {};

TEST_P(HttpRequestHeadTest, ReadsAsTheTableSays)
{
    const HeadRow& row = GetParam();
    const auto verdict = HttpRequestHead::parse(row.input, Limits{kHeadCap, row.readLinesWithinCap});
    if (row.problem) {
        // The streamed std::get runs only once the assertion has failed, when the variant holds
        // the other alternative, so it does not throw.
        ASSERT_TRUE(std::holds_alternative<Problem>(verdict)) << std::get<Head>(verdict).target.toStdString();
        EXPECT_EQ(std::get<Problem>(verdict), *row.problem);
        return;
    }
    ASSERT_TRUE(std::holds_alternative<Head>(verdict)) << int(std::get<Problem>(verdict));
    const Head& head = std::get<Head>(verdict);
    EXPECT_EQ(head.method, row.method);
    EXPECT_EQ(head.target, row.target);
    EXPECT_EQ(head.version, "HTTP/1.1");
    EXPECT_EQ(head.headers, row.headers);
    EXPECT_EQ(head.truncated, row.truncated);
}

// Incomplete means that more bytes could still finish the head; malformed means that they could
// not help. In the truncated row the request line and "A: b" end at byte 22, within the cap, while
// the padded header ends beyond it and is dropped. If the request line itself passes the cap there
// is no head to give, so the answer is too large even when reading by lines.
INSTANTIATE_TEST_SUITE_P(
    Table, HttpRequestHeadTest,
    ::testing::Values(
        HeadRow{"plain get", "GET /a?b=c HTTP/1.1\r\nHost: x\r\n\r\n", false, {}, "GET", "/a?b=c", {{"host", "x"}}},
        HeadRow{"names lower-cased values trimmed", "HEAD /s HTTP/1.1\r\nRange:   bytes=0-9  \r\nX-A:\r\n\r\n", false,
            {}, "HEAD", "/s", {{"range", "bytes=0-9"}, {"x-a", ""}}},
        HeadRow{"value keeps its colons", "GET / HTTP/1.1\r\nHost: 127.0.0.1:80\r\n\r\n", false, {}, "GET", "/",
            {{"host", "127.0.0.1:80"}}},
        HeadRow{"empty lines before the request line", "\r\n\r\nGET / HTTP/1.1\r\n\r\n", false, Problem::malformed},
        HeadRow{"one empty line before the request line", "\r\nGET / HTTP/1.1\r\n\r\n", false, {}, "GET", "/"},
        HeadRow{"body after the head is not read", "GET / HTTP/1.1\r\n\r\nGET /x HTTP/1.1\r\n\r\n", false, {}, "GET",
            "/"},
        HeadRow{"no blank line yet", "GET / HTTP/1.1\r\nHost: x\r\n", false, Problem::incomplete},
        HeadRow{"nothing yet", "", false, Problem::incomplete},
        HeadRow{"bare newlines do not end it", "GET / HTTP/1.1\n\n", false, Problem::incomplete},
        HeadRow{"no target", "GET\r\n\r\n", false, Problem::malformed},
        HeadRow{"two words", "GET /x\r\n\r\n", false, Problem::malformed},
        HeadRow{"four words", "GET /x HTTP/1.1 more\r\n\r\n", false, Problem::malformed},
        HeadRow{"not http", "GET /x SPDY/3\r\n\r\n", false, Problem::malformed},
        HeadRow{"method with a separator", "G(T /x HTTP/1.1\r\n\r\n", false, Problem::malformed},
        HeadRow{"header without a colon", "GET / HTTP/1.1\r\nHost x\r\n\r\n", false, Problem::malformed},
        HeadRow{"header with an empty name", "GET / HTTP/1.1\r\n: x\r\n\r\n", false, Problem::malformed},
        HeadRow{"space before the colon", "GET / HTTP/1.1\r\nHost : x\r\n\r\n", false, Problem::malformed},
        HeadRow{"exactly at the cap", requestOfSize(kHeadCap), false, {}, "GET", "/",
            {{"x-pad", QByteArray(kHeadCap - 27, 'p')}}},
        HeadRow{"one over the cap", requestOfSize(kHeadCap + 1), false, Problem::tooLarge},
        HeadRow{"past the cap, the lines within read", "GET / HTTP/1.1\r\nA: b\r\nX-Pad: " + QByteArray(kHeadCap, 'p') + "\r\n\r\n",
            true, {}, "GET", "/", {{"a", "b"}}, true},
        HeadRow{"over the cap without a line end", "GET /" + QByteArray(kHeadCap, 'a'), false, Problem::tooLarge},
        HeadRow{"request line past the cap, lines within read", "GET /" + QByteArray(kHeadCap, 'a') + " HTTP/1.1\r\n\r\n",
            true, Problem::tooLarge}),
    [](const ::testing::TestParamInfo<HeadRow>& info) {
        // GoogleTest takes only letters, digits and underscores here, so "plain get" becomes
        // plain_get. Names must still differ after the replacement, since duplicates are rejected.
        std::string name = info.param.name;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        return name;
    });

} // namespace
} // namespace larkspin
