/*
 * Pins down the text forms that identify a track: the 64-bit music ID in its canonical and script
 * spellings, the video ID taken from a bare text or a link, and a stable hash of free text. The
 * first three tests are tables of input and expected result; for the extractors an absent result
 * and an empty one are different answers. The hash test compares results with fixed values and
 * with a second implementation kept here.
 */
#include "core/Normalizer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace larkspin {
namespace {

// Writes an absent value as nil and an empty one as a pair of quotes, so a failure message tells
// the two apart.
std::string show(const std::optional<QString>& v)
{
    return v ? "'" + v->toStdString() + "'" : std::string("nil");
}

TEST(Normalizer, MusicPersistentIDTakesEveryFormToSixteenLowerHexDigits)
{
    struct Case {
        QString input;
        // Sixteen digits when the input can be read as a 64-bit ID; other text is only trimmed,
        // stripped of its prefix and lower-cased.
        QString canonical;
        // The same digits in upper case, but only for a sixteen-digit ID: 0x1F gives 0x1f in both
        // forms.
        QString script;
    };
    // A shorter number is read as decimal and written as its 64 bits in hexadecimal, padded to
    // sixteen digits: 255 becomes 00000000000000ff, and -1 becomes sixteen f's through two's
    // complement. The range runs from -9223372036854775808 to 18446744073709551615, signed at the
    // bottom and unsigned at the top.
    const Case cases[] = {
        {QStringLiteral("  music:0123456789ABCDEF  "), QStringLiteral("0123456789abcdef"),
            QStringLiteral("0123456789ABCDEF")},
        {QStringLiteral("MUSIC: 0123456789abcdef"), QStringLiteral("0123456789abcdef"),
            QStringLiteral("0123456789ABCDEF")},
        // Sixteen decimal digits count as hexadecimal and are not converted.
        {QStringLiteral("1234567890123456"), QStringLiteral("1234567890123456"), QStringLiteral("1234567890123456")},
        {QStringLiteral("123456789012345"), QStringLiteral("00007048860ddf79"), QStringLiteral("00007048860DDF79")},
        {QStringLiteral("255"), QStringLiteral("00000000000000ff"), QStringLiteral("00000000000000FF")},
        {QStringLiteral("+255"), QStringLiteral("00000000000000ff"), QStringLiteral("00000000000000FF")},
        {QStringLiteral("-1"), QStringLiteral("ffffffffffffffff"), QStringLiteral("FFFFFFFFFFFFFFFF")},
        {QStringLiteral("-9223372036854775808"), QStringLiteral("8000000000000000"),
            QStringLiteral("8000000000000000")},
        {QStringLiteral("18446744073709551615"), QStringLiteral("ffffffffffffffff"),
            QStringLiteral("FFFFFFFFFFFFFFFF")},
        // Out of both ranges, or not a plain number: kept, lower-cased.
        {QStringLiteral("18446744073709551616"), QStringLiteral("18446744073709551616"),
            QStringLiteral("18446744073709551616")},
        {QStringLiteral("-9223372036854775809"), QStringLiteral("-9223372036854775809"),
            QStringLiteral("-9223372036854775809")},
        {QStringLiteral("0x1F"), QStringLiteral("0x1f"), QStringLiteral("0x1f")},
        {QStringLiteral("+"), QStringLiteral("+"), QStringLiteral("+")},
        {QStringLiteral("1 2"), QStringLiteral("1 2"), QStringLiteral("1 2")},
        {QString::fromUtf8("\u0661\u0662"), QString::fromUtf8("\u0661\u0662"), QString::fromUtf8("\u0661\u0662")},
        {QString(), QString(), QString()},
        {QStringLiteral(" \t\n "), QString(), QString()},
        {QStringLiteral("music:"), QString(), QString()},
        {QStringLiteral("music:   "), QString(), QString()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Normalizer::normalizeMusicPersistentID(c.input), c.canonical) << c.input.toStdString();
        EXPECT_EQ(Normalizer::appleScriptMusicPersistentID(c.input), c.script) << c.input.toStdString();
    }
}

TEST(Normalizer, ExtractMusicIDNeedsTheExactLowerCasePrefix)
{
    struct Case {
        QString input;
        std::optional<QString> id;
    };
    // Outer spaces go before the prefix is compared, and a prefix with nothing but spaces after it
    // yields no ID instead of an empty one.
    const Case cases[] = {
        {QStringLiteral("music:0123456789ABCDEF"), QStringLiteral("0123456789abcdef")},
        {QStringLiteral("  music:255 "), QStringLiteral("00000000000000ff")},
        {QStringLiteral("MUSIC:0123456789abcdef"), std::nullopt},
        {QStringLiteral("music:"), std::nullopt},
        {QStringLiteral("music:  "), std::nullopt},
        {QStringLiteral("0123456789abcdef"), std::nullopt},
        {QStringLiteral("yt:dQw4w9WgXcQ"), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Normalizer::extractMusicID(c.input), c.id) << c.input.toStdString();
    }
    // The extractor refuses this same text above: normalizing ignores the prefix's case, so the
    // two functions cannot stand in for each other.
    EXPECT_EQ(Normalizer::normalizeMusicPersistentID(QStringLiteral("MUSIC:0123456789abcdef")),
        QStringLiteral("0123456789abcdef"));
}

TEST(Normalizer, ExtractVideoIDFromBareIDsAndYouTubeLinks)
{
    struct Case {
        QString input;
        std::optional<QString> id;
    };
    // A link's ID is not held to eleven characters: v=abc gives abc, and the first of two v items
    // wins. Percent escapes are decoded, so a%2Db gives a-b, and empty path parts are skipped,
    // which lets youtu.be//dQw4w9WgXcQ/ work.
    const Case cases[] = {
        {QStringLiteral("dQw4w9WgXcQ"), QStringLiteral("dQw4w9WgXcQ")},
        {QStringLiteral("  a_b-C1d2E3f \n"), QStringLiteral("a_b-C1d2E3f")},
        {QStringLiteral("https://youtu.be/dQw4w9WgXcQ?t=42"), QStringLiteral("dQw4w9WgXcQ")},
        {QStringLiteral("https://youtu.be//dQw4w9WgXcQ/"), QStringLiteral("dQw4w9WgXcQ")},
        {QStringLiteral("https://music.youtube.com/watch?v=dQw4w9WgXcQ&list=PL1"), QStringLiteral("dQw4w9WgXcQ")},
        {QStringLiteral("https://m.youtube.com/watch?list=PL1&v=abc&v=def"), QStringLiteral("abc")},
        {QStringLiteral("HTTPS://WWW.YOUTUBE.COM/watch?v=a%2Db"), QStringLiteral("a-b")},
        {QStringLiteral("https://www.youtube.com/shorts/abcdefghijk"), QStringLiteral("abcdefghijk")},
        {QStringLiteral("https://www.youtube.com/embed/abcdefghijk?start=3"), QStringLiteral("abcdefghijk")},
        // An empty "v" is an empty ID; a "v" without "=" has no value.
        {QStringLiteral("https://www.youtube.com/watch?v="), QString()},
        {QStringLiteral("https://www.youtube.com/watch?v"), std::nullopt},
        {QStringLiteral("https://www.youtube.com/watch?list=PL1"), std::nullopt},
        {QStringLiteral("https://www.youtube-nocookie.com/embed/abcdefghijk"), std::nullopt},
        {QStringLiteral("https://www.youtube.com/channel/UC1234"), std::nullopt},
        {QStringLiteral("https://youtu.be/"), std::nullopt},
        {QStringLiteral("youtube.com/watch?v=dQw4w9WgXcQ"), std::nullopt},
        {QStringLiteral("not a video id"), std::nullopt},
        {QString(), std::nullopt},
        // Hosts that only contain a YouTube domain belong to someone else.
        {QStringLiteral("https://youtube.com.evil.example/watch?v=dQw4w9WgXcQ"), std::nullopt},
        {QStringLiteral("https://notyoutube.com/watch?v=dQw4w9WgXcQ"), std::nullopt},
        {QStringLiteral("https://youtu.be.evil.example/dQw4w9WgXcQ"), std::nullopt},
        {QStringLiteral("https://evilyoutu.be/dQw4w9WgXcQ"), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Normalizer::extractVideoID(c.input), c.id)
            << c.input.toStdString() << " gave " << show(Normalizer::extractVideoID(c.input));
    }
}

// Independent reference over the bytes Qt's own UTF-8 encoder writes.
QString referenceHash(const QString& text)
{
    std::uint64_t h = 0x14650fb0739d0383ULL;
    for (const char byte : text.toUtf8()) {
        // char may be signed, and a byte such as 0xC3 would then widen with its upper 56 bits set
        // and spoil the hash.
        h ^= static_cast<unsigned char>(byte);
        // Unsigned overflow wraps modulo 2^64, which FNV-1a relies on, as it does on the xor
        // coming before the multiplication.
        h *= 0x100000001b3ULL;
    }
    return QStringLiteral("%1").arg(h, 16, 16, QLatin1Char('0'));
}

TEST(Normalizer, StableHashIsFnv1aOverUtf8WithTheFixedBasis)
{
    EXPECT_EQ(Normalizer::stableHash(QStringLiteral("abc")), QStringLiteral("e16801510db89efd"));
    // With no bytes there is no round to run, so the hash is the starting basis itself.
    EXPECT_EQ(Normalizer::stableHash(QString()), QStringLiteral("14650fb0739d0383"));

    // The samples hold two-, three- and four-byte UTF-8 sequences; the four-byte ones are
    // surrogate pairs in a QString and must be joined before they are encoded.
    const QString samples[] = {
        QStringLiteral("Artist|Song|215"),
        QString::fromUtf8("caf\u00e9|\u6771\u4eac|\U0001F3B5|\u00df"),
        QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467"),
        QStringLiteral("0123456789abcdef0123456789abcdef01234567"),
    };
    for (const QString& s : samples) {
        const QString h = Normalizer::stableHash(s);
        EXPECT_EQ(h, referenceHash(s)) << s.toStdString();
        // Leading zeros must be kept, or a small hash value would come out shorter than sixteen
        // digits.
        EXPECT_EQ(h.size(), 16);
    }
    // The bytes as stored count: composed and decomposed accents differ.
    EXPECT_NE(Normalizer::stableHash(QString::fromUtf8("caf\u00e9")),
        Normalizer::stableHash(QString::fromUtf8("cafe\u0301")));
}

} // namespace
} // namespace larkspin
