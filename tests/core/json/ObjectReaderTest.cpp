/*
 * Checks a reader that takes typed members out of one JSON object and remembers the first failure,
 * so that a caller can read many keys in a row and ask ok() once at the end. Required and optional
 * reads record a failure on a wrong kind, and required ones also on an absent or null key. Lenient
 * reads answer nothing in those cases and record no failure. The caller can add a failure of its
 * own through failWith().
 */
#include "core/json/ObjectReader.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>

namespace larkspin {
namespace {

using JsonRead::ObjectReader;

// Text that does not parse gives an empty object, so a typing error in a case shows up as absent
// keys.
QJsonObject parsed(const char* json) { return QJsonDocument::fromJson(json).object(); }

TEST(ObjectReader, ReadsEachKindStrictlyAndKeepsTheFirstFailure)
{
    struct Case {
        const char* name;
        const char* json;
        // Performs the reads of one case and may hold checks of its own; the loop below then looks
        // at the state the reader was left in.
        std::function<void(ObjectReader&)> read;
        const char* failingKey; // nullptr: every read succeeds
    };
    const Case cases[] = {
        {"every kind present", R"({"t":"x","n":1.5,"f":true,"i":7,"a":[],"o":{}})",
         [](ObjectReader& r) {
             EXPECT_EQ(r.requiredText("t"), QStringLiteral("x"));
             EXPECT_EQ(r.requiredNumber("n"), 1.5);
             EXPECT_TRUE(r.requiredFlag("f"));
             EXPECT_EQ(r.requiredInteger("i"), 7);
             EXPECT_TRUE(r.optionalArray("a"));
             EXPECT_TRUE(r.optionalObject("o"));
         },
         nullptr},
        {"absent and null optional keys", R"({"n":null})",
         [](ObjectReader& r) {
             EXPECT_FALSE(r.optionalText("t"));
             EXPECT_FALSE(r.optionalNumber("n"));
         },
         nullptr},
        {"a number is not text", R"({"t":5})", [](ObjectReader& r) { r.optionalText("t"); }, "t"},
        {"text is not a number", R"({"n":"5"})", [](ObjectReader& r) { r.optionalNumber("n"); }, "n"},
        {"one is not a flag", R"({"f":1})", [](ObjectReader& r) { r.optionalFlag("f"); }, "f"},
        {"a fraction is not whole", R"({"i":1.5})", [](ObjectReader& r) { r.optionalInteger("i"); }, "i"},
        {"required null is missing", R"({"t":null})", [](ObjectReader& r) { r.requiredText("t"); }, "t"},
        {"required absent is missing", R"({})", [](ObjectReader& r) { r.requiredInteger("i"); }, "i"},
        {"the first failure is kept", R"({"a":1,"b":2,"c":"ok"})",
         [](ObjectReader& r) {
             // Both "a" and "b" have the wrong kind, but the error must go on naming "a". From
             // then on even the valid "c" answers nothing.
             r.optionalText("a");
             r.optionalText("b");
             EXPECT_FALSE(r.optionalText("c")) << "reads after a failure answer nothing";
         },
         "a"},
        {"a required text after a failure", R"({"a":1,"c":"ok"})",
         [](ObjectReader& r) {
             r.optionalText("a");
             // A required read returns a plain QString, so after a failure it has only an empty
             // text to give; the caller must ask ok() before using it.
             EXPECT_EQ(r.requiredText("c"), QString());
         },
         "a"},
        {"a number is not required text", R"({"t":5})", [](ObjectReader& r) { r.requiredText("t"); }, "t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonObject object = parsed(c.json);
        ObjectReader r(object, QStringLiteral("record"));
        c.read(r);
        ASSERT_EQ(r.ok(), c.failingKey == nullptr);
        if (c.failingKey) {
            EXPECT_EQ(r.error().code, QString(JsonRead::kDecodingError));
            // The message starts with the reader's label and the quoted key, such as record "t"
            // for a number found where text was required.
            EXPECT_TRUE(r.error().message.startsWith(QStringLiteral("record \"%1\"").arg(QLatin1String(c.failingKey))))
                << r.error().message.toStdString();
        }
    }
}

TEST(ObjectReader, ALenientFlagIsOnlyABool)
{
    const QJsonObject object = parsed(R"({"on":true,"off":false,"one":1,"text":"true","none":null})");
    // The reader can be const because a lenient read leaves no failure behind.
    const ObjectReader r(object);
    EXPECT_EQ(r.lenientFlag("on"), std::optional<bool>(true));
    EXPECT_EQ(r.lenientFlag("off"), std::optional<bool>(false));
    // Neither 1 nor the text "true" is taken for a flag; they read the same as null and a missing
    // key.
    for (const char* key : {"one", "text", "none", "missing"}) {
        EXPECT_FALSE(r.lenientFlag(key)) << key;
    }
    EXPECT_TRUE(r.ok());
}

TEST(ObjectReader, LenientReadsNeverFailAndTheCallerMayFailWithItsOwnCode)
{
    const QJsonObject object = parsed(R"({"t":5,"n":"x"})");
    // The third argument replaces the code that failures carry; the readers above, built without
    // it, report kDecodingError.
    ObjectReader r(object, QStringLiteral("frame"), QLatin1String("wire_decoding_error"));
    EXPECT_FALSE(r.lenientText("t"));
    EXPECT_FALSE(r.lenientNumber("n"));
    EXPECT_TRUE(r.ok());
    r.failWith("kind", QStringLiteral("unknown value"));
    // A wrong kind, which would fail on its own, but the failure set by the caller came first and
    // is the one kept.
    r.optionalText("t");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().code, QStringLiteral("wire_decoding_error"));
    EXPECT_EQ(r.error().message, QStringLiteral("frame \"kind\": unknown value"));
}

} // namespace
} // namespace larkspin
