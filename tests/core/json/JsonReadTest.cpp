/*
 * Checks the strict reading of JSON values, of members of an object and of whole documents. A
 * member read has three outcomes: a failure for a wrong kind, success with nothing for an absent
 * or null key, and success with a value. Whole documents either parse to the kind asked for or
 * fail with the code "decoding_error". Stored documents also have their long text values cut to
 * the common length limit, and the last tests compare the result with a document built from texts
 * already cut.
 */
#include "core/json/JsonRead.h"

#include "core/async/TextLengthPolicy.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace larkspin {
namespace {

// The value of a read that must succeed; a failure is reported and reads as absent.
template <typename T>
std::optional<T> got(const Result<std::optional<T>>& read)
{
    // error() is asked for only after a failure, since a successful read holds none.
    EXPECT_TRUE(read.has_value()) << (read ? std::string() : read.error().message.toStdString());
    return read ? *read : std::nullopt;
}

TEST(JsonRead, Int64AcceptsOnlyWholeNumbersInRange)
{
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    struct Case {
        const char* name;
        QJsonValue value;
        std::optional<qint64> expected; // nullopt: must fail
    };
    // The hard cases sit where double and qint64 part. kMax turned into a double becomes 2^63, so
    // comparing with that would let 2^63 through, while kMin is exactly -2^63 and must be
    // accepted. kMax itself has to come back exact, so it may not pass through a double on the
    // way.
    const Case cases[] = {
        {"zero", QJsonValue(0), 0},
        {"negative zero", QJsonValue(-0.0), 0},
        {"whole double", QJsonValue(1.0), 1},
        {"exact max", QJsonValue(kMax), kMax},
        {"exact min", QJsonValue(kMin), kMin},
        {"min as double", QJsonValue(-9223372036854775808.0), kMin},
        {"2^63 as double", QJsonValue(9223372036854775808.0), std::nullopt},
        {"9.3e18", QJsonValue(9.3e18), std::nullopt},
        {"-9.3e18", QJsonValue(-9.3e18), std::nullopt},
        {"1e300", QJsonValue(1e300), std::nullopt},
        {"fraction", QJsonValue(1.5), std::nullopt},
        {"small fraction", QJsonValue(-0.25), std::nullopt},
        {"nan", QJsonValue(std::nan("")), std::nullopt},
        {"infinity", QJsonValue(std::numeric_limits<double>::infinity()), std::nullopt},
        {"text", QJsonValue(QStringLiteral("5")), std::nullopt},
        {"flag", QJsonValue(true), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto read = JsonRead::int64(c.value);
        if (c.expected) {
            ASSERT_TRUE(read.has_value()) << c.name;
            // Two levels are opened here: the read succeeded, and it holds a value.
            EXPECT_EQ(read->value(), *c.expected) << c.name;
        } else {
            ASSERT_FALSE(read.has_value()) << c.name;
            EXPECT_EQ(read.error().code, QStringLiteral("decoding_error")) << c.name;
        }
    }
}

TEST(JsonRead, AbsentAndNullAreNotThereWrongKindFails)
{
    // One member of each kind, so that every reader can be tried on a key that suits it and on
    // keys that do not.
    const QJsonObject o{{QStringLiteral("s"), QStringLiteral("x")},
                        {QStringLiteral("n"), 2.5},
                        {QStringLiteral("b"), false},
                        {QStringLiteral("z"), QJsonValue::Null},
                        {QStringLiteral("a"), QJsonArray{1}},
                        {QStringLiteral("o"), QJsonObject{}}};

    EXPECT_EQ(got(JsonRead::text(o, u"s")), std::optional<QString>(QStringLiteral("x")));
    EXPECT_EQ(got(JsonRead::number(o, u"n")), std::optional<double>(2.5));
    EXPECT_EQ(got(JsonRead::flag(o, u"b")), std::optional<bool>(false));
    EXPECT_TRUE(JsonRead::array(o, u"a").value().has_value());
    EXPECT_TRUE(JsonRead::object(o, u"o").value().has_value());
    // An explicit null and a missing key give the same outcome: a successful read with nothing in
    // it.
    for (QStringView missing : {QStringView(u"z"), QStringView(u"missing")}) {
        EXPECT_EQ(got(JsonRead::text(o, missing)), std::optional<QString>());
        EXPECT_EQ(got(JsonRead::flag(o, missing)), std::optional<bool>());
        EXPECT_EQ(got(JsonRead::int64(o, missing)), std::optional<qint64>());
        EXPECT_FALSE(JsonRead::array(o, missing).value().has_value());
    }

    // Nothing is coerced: every reader refuses every other kind.
    EXPECT_FALSE(JsonRead::text(o, u"n").has_value());
    EXPECT_FALSE(JsonRead::text(o, u"o").has_value());
    EXPECT_FALSE(JsonRead::number(o, u"s").has_value());
    // A flag is not read as 0 or 1.
    EXPECT_FALSE(JsonRead::number(o, u"b").has_value());
    EXPECT_FALSE(JsonRead::flag(o, u"n").has_value());
    EXPECT_FALSE(JsonRead::array(o, u"o").has_value());
    EXPECT_FALSE(JsonRead::object(o, u"a").has_value());

    // The message quotes the key, which lets a failure be traced to the member that caused it.
    const auto error = JsonRead::text(o, u"n").error();
    EXPECT_TRUE(error.message.contains(QStringLiteral("\"n\""))) << error.message.toStdString();
}

TEST(JsonRead, FirstTextTakesTheFirstPresentVariant)
{
    const QJsonObject o{{QStringLiteral("empty"), QString()},
                        {QStringLiteral("null"), QJsonValue::Null},
                        {QStringLiteral("value"), QStringLiteral("v")},
                        {QStringLiteral("number"), 7}};
    // A null variant is passed over like a missing one, so the search goes on to "value".
    EXPECT_EQ(got(JsonRead::firstText(o, {u"null", u"value"})), std::optional<QString>(QStringLiteral("v")));
    // An empty text counts as present and wins; the later "v" is not used in its place.
    EXPECT_EQ(got(JsonRead::firstText(o, {u"empty", u"value"})), std::optional<QString>(QString()));
    EXPECT_EQ(got(JsonRead::firstText(o, {u"missing", u"null"})), std::optional<QString>());
    // A wrong kind fails even when a later variant would do; one after the
    // winner is not looked at.
    EXPECT_FALSE(JsonRead::firstText(o, {u"number", u"value"}).has_value());
    EXPECT_EQ(got(JsonRead::firstText(o, {u"value", u"number"})), std::optional<QString>(QStringLiteral("v")));
}

TEST(JsonRead, ParseObjectRefusesWhatIsNotAJsonObject)
{
    // The brackets are never closed, so this input is invalid in any case. The point is that 5000
    // levels come back as an ordinary failure and do not use up the stack.
    QByteArray deep;
    for (int i = 0; i < 5000; ++i) {
        deep += '[';
    }
    // Besides broken syntax this covers valid JSON whose top level is not an object, and 1e400,
    // which no finite double can hold and which must fail rather than become infinity.
    const QByteArray bad[] = {
        QByteArray(),
        QByteArray("[1,2]"),
        QByteArray("\"text\""),
        QByteArray("{\"a\":1"),
        QByteArray("{\"a\":\"\xff\xfe\"}"),     // invalid UTF-8
        QByteArray("{\"a\":\"\xed\xa0\x80\"}"), // encoded lone surrogate
        QByteArray("{\"a\":1e400}"),
        QByteArray("{\"a\":") + deep,
    };
    for (const QByteArray& bytes : bad) {
        const auto read = JsonRead::parseObject(bytes);
        // Only the first 40 bytes are shown, to keep the deeply nested input out of the failure
        // message.
        ASSERT_FALSE(read.has_value()) << bytes.left(40).toStdString();
        EXPECT_EQ(read.error().code, QStringLiteral("decoding_error"));
        EXPECT_FALSE(read.error().message.isEmpty());
    }
    EXPECT_EQ(JsonRead::parseObject("{\"a\":1}").value().value(QStringLiteral("a")).toInt(), 1);
}

TEST(JsonRead, AnArrayDocumentIsReadOnlyWhenItIsAnArray)
{
    // An array inside an object does not count; the top level itself has to be one. A lone number,
    // a truncated array and empty input fail as well.
    for (const QByteArray& bytes : {QByteArray("{\"a\":[1]}"), QByteArray("1"), QByteArray("[1,"), QByteArray()}) {
        const auto read = JsonRead::parseArray(bytes);
        ASSERT_FALSE(read.has_value()) << bytes.toStdString();
        EXPECT_EQ(read.error().code, QStringLiteral("decoding_error"));
    }
    EXPECT_EQ(JsonRead::parseArray("[\"a\",2]").value(), (QJsonArray{QStringLiteral("a"), 2}));
}

// Every text value of a stored document, however deep, comes back cut to the
// one limit; keys, numbers and short texts come back as they were.
TEST(JsonRead, AStoredDocumentIsReadWithItsTextsCut)
{
    constexpr qsizetype kMax = TextLengthPolicy::maxLength;
    const QString huge(1'000'000, QLatin1Char('x'));
    const QString cut = huge.left(kMax);
    // Longer than the limit on purpose: it must come back whole, because only values are cut.
    const QString longKey(kMax + 10, QLatin1Char('k'));
    // A record with texts at several depths, a long key and other values.
    const auto record = [&longKey](const QString& text) {
        return QJsonObject{
            {QStringLiteral("title"), text},
            {QStringLiteral("items"),
             QJsonArray{QJsonObject{{QStringLiteral("artist"), text}, {QStringLiteral("n"), 5}},
                        QStringLiteral("short"), QJsonArray{text}}},
            {longKey, true},
            {QStringLiteral("album"), QStringLiteral("Album")},
        };
    };
    const QJsonObject stored = record(huge);
    const QJsonObject expected = record(cut);
    struct Case {
        const char* name;
        QJsonDocument document;
        QJsonDocument expected;
    };
    // The array case puts a long text directly at the top level as well as inside a record. In the
    // last case the texts are already exactly at the limit, and reading must change nothing.
    const Case cases[] = {
        {"an object", QJsonDocument(stored), QJsonDocument(expected)},
        {"an array", QJsonDocument(QJsonArray{stored, huge}), QJsonDocument(QJsonArray{expected, cut})},
        {"nothing long", QJsonDocument(expected), QJsonDocument(expected)},
    };
    for (const Case& c : cases) {
        const Result<QJsonDocument> read = JsonRead::parseStoredDocument(c.document.toJson(QJsonDocument::Compact));
        ASSERT_TRUE(read.has_value()) << c.name;
        EXPECT_EQ(*read, c.expected) << c.name;
    }
    // Input that ends in the middle of a member fails just as it does in the plain reader.
    const Result<QJsonDocument> broken = JsonRead::parseStoredDocument(QByteArray("{\"title\":"));
    ASSERT_FALSE(broken.has_value());
    EXPECT_EQ(broken.error().code, QStringLiteral("decoding_error"));
}

// Whether a text is cut depends on its length in UTF-16 units, never on how
// many bytes the file spends on it: escapes and characters of several bytes
// take more bytes than units, and an escaped quote does not end the text.
TEST(JsonRead, AStoredTextIsCutByItsUnitsWhateverBytesItTakes)
{
    constexpr qsizetype kMax = TextLengthPolicy::maxLength;
    // Each quote is written as two bytes, a backslash and the quote, so the file spends about
    // twice as many bytes as the text has units.
    const QString quotes(kMax + 1, QLatin1Char('"'));
    // Both characters are escaped, so a pair takes four bytes. The text ends one or two units over
    // the limit, depending on whether kMax is odd or even.
    const QString escapes = QStringLiteral("\\\"").repeated(kMax / 2 + 1); // a backslash, a quote
    // Three bytes each in UTF-8 but one unit, so this text takes 3 * kMax bytes and is still
    // exactly at the limit. A decision made on bytes would wrongly cut it.
    const QString euros(kMax, QChar(0x20AC));
    // Each face is a surrogate pair. The expected left(kMax) ends between two faces only while
    // kMax is even; an odd limit would need one unit less here.
    const QString faces = QString::fromUtf8("\xF0\x9F\x98\x80").repeated(kMax / 2 + 1);
    struct Case {
        const char* name;
        QString text;
        QString kept;
    };
    const Case cases[] = {
        {"quotes", quotes, quotes.left(kMax)},
        {"backslashes and quotes", escapes, escapes.left(kMax)},
        {"three bytes a unit, at the limit", euros, euros},
        {"four bytes for two units", faces, faces.left(kMax)},
    };
    for (const Case& c : cases) {
        // The second element shows that the end of the long text was found correctly and that what
        // follows it is kept.
        const QJsonArray stored{c.text, QStringLiteral("after")};
        // Written with the default indentation, unlike the compact form in the test above, so
        // whitespace between elements is covered too.
        const Result<QJsonDocument> read = JsonRead::parseStoredDocument(QJsonDocument(stored).toJson());
        ASSERT_TRUE(read.has_value()) << c.name;
        EXPECT_EQ(read->array(), (QJsonArray{c.kept, QStringLiteral("after")})) << c.name;
    }
}

} // namespace
} // namespace larkspin
