/*
 * Tests the rules for Last.fm calls that need no network: signing parameters, encoding the form
 * and judging replies. Expected signatures are computed here from the text written out in full, so
 * a mistake in order or content shows up as a different hash.
 */
#include "scrobbling/LastFMPolicy.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using LastFMPolicy::Failure;

TEST(LastFMPolicy, SignsTheSortedNamesAndValuesWithTheSecretAndNeverTheFormat)
{
    // MD5 as lower-case hex of the UTF-8 bytes, the form in which api_sig is sent.
    const auto md5 = [](const QByteArray& text) {
        return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex());
    };
    // A session key is passed in but must not appear in a sign-in call. The signed text is
    // api_key, K, method, auth.getToken and then the secret S, with no format, although format is
    // among the parameters sent.
    const auto token = LastFMPolicy::signedParameters(QStringLiteral("auth.getToken"), {}, QStringLiteral("K"),
                                                      QStringLiteral("S"), QStringLiteral("SK"));
    EXPECT_EQ(token.value(QStringLiteral("api_sig")), md5("api_keyKmethodauth.getTokenS"));
    EXPECT_FALSE(token.contains(QStringLiteral("sk")));
    EXPECT_EQ(token.value(QStringLiteral("format")), QStringLiteral("json"));

    // The caller's own "method" entry must lose to the method argument: the signed text below
    // holds track.scrobble, not "ignored".
    LastFMPolicy::Parameters batch{{QStringLiteral("artist[10]"), QStringLiteral("B")},
                                   {QStringLiteral("artist[2]"), QStringLiteral("A")},
                                   {QStringLiteral("album[0]"), QStringLiteral("Ä")},
                                   {QStringLiteral("method"), QStringLiteral("ignored")}};
    const auto scrobble = LastFMPolicy::signedParameters(QStringLiteral("track.scrobble"), batch, QStringLiteral("K"),
                                                         QStringLiteral("S"), QStringLiteral("SK"));
    // album[0] before api_key, artist[10] before artist[2]; "sk" signed.
    EXPECT_EQ(scrobble.value(QStringLiteral("api_sig")),
              md5(QStringLiteral("album[0]Äapi_keyKartist[10]Bartist[2]Amethodtrack.scrobbleskSKS").toUtf8()));
}

TEST(LastFMPolicy, EncodesTheFormKeepingLettersOfAnyScript)
{
    // A space becomes %20 and a literal + becomes %2B, because form decoders commonly read a bare
    // + as a space.
    EXPECT_EQ(LastFMPolicy::percentEncode(QStringLiteral("a&b=c+d e")), QByteArray("a%26b%3Dc%2Bd%20e"));
    EXPECT_EQ(LastFMPolicy::percentEncode(QStringLiteral("Beyoncé ~-._")), QStringLiteral("Beyoncé%20~-._").toUtf8());
    // The Japanese letters stay as raw UTF-8, while the emoji, which is no letter, is escaped as
    // its four UTF-8 bytes.
    EXPECT_EQ(LastFMPolicy::percentEncode(QStringLiteral("日本 😀")), QStringLiteral("日本%20").toUtf8() + "%F0%9F%98%80");
    // Pairs come out sorted by name, so a precedes b whatever order they were given in.
    EXPECT_EQ(LastFMPolicy::encode({{QStringLiteral("b"), QStringLiteral("2")}, {QStringLiteral("a"), QStringLiteral("1 1")}}),
              QByteArray("a=1%201&b=2"));
}

TEST(LastFMPolicy, RepliesAreJudgedByTheirErrorFirstAndTheirStatusSecond)
{
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        std::optional<Failure::Kind> failure;
        int code;
    };
    // A numeric error in the body decides first, even under 200 or 403. Next comes the status, so
    // "{}" under 500 is an HTTP failure, and last the shape: under 200 anything but an object is
    // malformed. The code is Last.fm's own number, the HTTP status, or 0 for a malformed reply.
    const std::vector<Case> cases{
        {"an object under 200 is the answer", 200, R"({"token":"x"})", std::nullopt, 0},
        {"an error under 200 is Last.fm's", 200, R"({"error":14,"message":"Unauthorized"})", Failure::Kind::api, 14},
        {"an error under 403 is Last.fm's too", 403, R"({"error":9})", Failure::Kind::api, 9},
        {"an HTML 503 is HTTP", 503, "<html>down</html>", Failure::Kind::http, 503},
        {"an unreadable 200", 200, "<html>", Failure::Kind::malformed, 0},
        {"a JSON array", 200, "[1,2]", Failure::Kind::malformed, 0},
        {"an object under 500", 500, "{}", Failure::Kind::http, 500},
        {"an error as text is no error", 200, R"({"error":"14"})", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        const auto reply = LastFMPolicy::parseReply(c.status, c.body);
        // A reply converts to false when it holds a failure. Stopping on a mismatch matters, since
        // the lines below dereference the expected failure.
        ASSERT_EQ(!reply, c.failure.has_value()) << c.name;
        if (!reply) {
            EXPECT_EQ(reply.error().kind, *c.failure) << c.name;
            EXPECT_EQ(reply.error().code, c.code) << c.name;
        }
    }
    EXPECT_EQ(LastFMPolicy::describe(Failure::api(14, QStringLiteral("Unauthorized"))),
              QStringLiteral("Last.fm: Unauthorized (14)"));
}

} // namespace
} // namespace larkspin
