#include "core/ByteMatcher.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace larkspin {
namespace {

TEST(ByteMatcher, FindsTheFirstPlaceAsAPlainSearchDoes)
{
    const struct {
        std::string text;
        std::string needle;
    } cases[] = {
        {"", ""},
        {"abc", ""},
        {"", "a"},
        {"a", "a"},
        {"ab", "abc"},
        {"xxabcxxabc", "abc"},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "aab"},    // first and last byte agree far before a match
        {"abcdefghijklmnopqrstuvwxyz0123456789", "9"},
        {"abcdefghijklmnopqrstuvwxyz0123456789", "89"},  // at the very end, past the sixteen-wide blocks
        {"abcdefghijklmnopqrstuvwxyz0123456789", "z012"}, // across two blocks
        {"abcdefghijklmnop", "abcdefghijklmnop"},
        {"abcdefghijklmnoq", "abcdefghijklmnop"},
        {std::string("a\0b\0c", 5), std::string("\0c", 2)},
        {"\xc3\xa4rzte \xc3\xbc" "ber", "\xc3\xbc" "ber"},
        {"\xff\xfe\x80\x7f\xff", "\x80\x7f"},             // bytes above 127 compare as bytes
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ByteMatcher(QByteArray(c.needle.data(), qsizetype(c.needle.size()))).find(c.text),
                  std::string_view(c.text).find(c.needle))
            << '"' << c.text << "\" / \"" << c.needle << '"';
    }

    // Every length of text and needle around the block width, over a small
    // alphabet so that near misses are common.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> letter(0, 2);
    for (int round = 0; round < 4000; ++round) {
        std::string text(std::size_t(round % 70), 'a');
        for (char& ch : text) {
            ch = char('a' + letter(random));
        }
        std::string needle(std::size_t(1 + round % 19), 'a');
        for (char& ch : needle) {
            ch = char('a' + letter(random));
        }
        if (round % 3 == 0 && needle.size() <= text.size()) {
            text.replace(text.size() - needle.size(), needle.size(), needle); // a match at the end
        }
        ASSERT_EQ(ByteMatcher(QByteArray::fromStdString(needle)).find(text), std::string_view(text).find(needle))
            << text << " / " << needle;
    }
}

} // namespace
} // namespace larkspin
