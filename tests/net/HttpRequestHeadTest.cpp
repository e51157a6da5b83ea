#include "net/HttpRequestHead.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using HttpRequestHead::Head;
using HttpRequestHead::Limits;
using HttpRequestHead::Problem;

constexpr qsizetype kCap = 64;

// A request of exactly `size` bytes whose filler header pads it out.
QByteArray requestOfSize(qsizetype size)
{
    const QByteArray start = "GET / HTTP/1.1\r\nX-Pad: ";
    const QByteArray end = "\r\n\r\n";
    return start + QByteArray(size - start.size() - end.size(), 'p') + end;
}

struct Row {
    const char* name;
    QByteArray input;
    bool readLinesWithinCap;
    std::optional<Problem> problem; // none: a head as below
    QByteArray method = {};
    QByteArray target = {};
    QList<QPair<QByteArray, QByteArray>> headers = {};
    bool truncated = false;
};

class HttpRequestHeadTest : public ::testing::TestWithParam<Row> {};

TEST_P(HttpRequestHeadTest, ReadsAsTheTableSays)
{
    const Row& row = GetParam();
    const auto verdict = HttpRequestHead::parse(row.input, Limits{kCap, row.readLinesWithinCap});
    if (row.problem) {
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

INSTANTIATE_TEST_SUITE_P(
    Table, HttpRequestHeadTest,
    ::testing::Values(
        Row{"plain get", "GET /a?b=c HTTP/1.1\r\nHost: x\r\n\r\n", false, {}, "GET", "/a?b=c", {{"host", "x"}}},
        Row{"names lower-cased values trimmed", "HEAD /s HTTP/1.1\r\nRange:   bytes=0-9  \r\nX-A:\r\n\r\n", false,
            {}, "HEAD", "/s", {{"range", "bytes=0-9"}, {"x-a", ""}}},
        Row{"value keeps its colons", "GET / HTTP/1.1\r\nHost: 127.0.0.1:80\r\n\r\n", false, {}, "GET", "/",
            {{"host", "127.0.0.1:80"}}},
        Row{"empty lines before the request line", "\r\n\r\nGET / HTTP/1.1\r\n\r\n", false, Problem::malformed},
        Row{"one empty line before the request line", "\r\nGET / HTTP/1.1\r\n\r\n", false, {}, "GET", "/"},
        Row{"body after the head is not read", "GET / HTTP/1.1\r\n\r\nGET /x HTTP/1.1\r\n\r\n", false, {}, "GET",
            "/"},
        Row{"no blank line yet", "GET / HTTP/1.1\r\nHost: x\r\n", false, Problem::incomplete},
        Row{"nothing yet", "", false, Problem::incomplete},
        Row{"bare newlines do not end it", "GET / HTTP/1.1\n\n", false, Problem::incomplete},
        Row{"no target", "GET\r\n\r\n", false, Problem::malformed},
        Row{"two words", "GET /x\r\n\r\n", false, Problem::malformed},
        Row{"four words", "GET /x HTTP/1.1 more\r\n\r\n", false, Problem::malformed},
        Row{"not http", "GET /x SPDY/3\r\n\r\n", false, Problem::malformed},
        Row{"method with a separator", "G(T /x HTTP/1.1\r\n\r\n", false, Problem::malformed},
        Row{"header without a colon", "GET / HTTP/1.1\r\nHost x\r\n\r\n", false, Problem::malformed},
        Row{"header with an empty name", "GET / HTTP/1.1\r\n: x\r\n\r\n", false, Problem::malformed},
        Row{"space before the colon", "GET / HTTP/1.1\r\nHost : x\r\n\r\n", false, Problem::malformed},
        Row{"exactly at the cap", requestOfSize(kCap), false, {}, "GET", "/",
            {{"x-pad", QByteArray(kCap - 27, 'p')}}},
        Row{"one over the cap", requestOfSize(kCap + 1), false, Problem::tooLarge},
        Row{"past the cap, the lines within read", "GET / HTTP/1.1\r\nA: b\r\nX-Pad: " + QByteArray(kCap, 'p') + "\r\n\r\n",
            true, {}, "GET", "/", {{"a", "b"}}, true},
        Row{"over the cap without a line end", "GET /" + QByteArray(kCap, 'a'), false, Problem::tooLarge},
        Row{"request line past the cap, lines within read", "GET /" + QByteArray(kCap, 'a') + " HTTP/1.1\r\n\r\n",
            true, Problem::tooLarge}),
    [](const ::testing::TestParamInfo<Row>& info) {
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
