/*
 * Checks the values an OAuth sign-in with PKCE needs: a random verifier, a random state and the
 * SHA-256 challenge made from the verifier. Random bytes come through a replaceable source, so
 * fixed bytes give text that can be compared exactly, while the default source is checked for
 * shape and for repeats. A source that fails or is empty must end in an error value, not in weaker
 * randomness.
 */
#include "signin/PKCE.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace larkspin {
namespace {

// A source that hands out fixed bytes, so the encoding can be checked exactly.
SecureRandom::Source fixedBytes(std::vector<std::uint8_t> bytes, std::size_t* askedFor = nullptr)
{
    // The bytes are copied into the closure, so the source can outlive the argument. askedFor
    // stays a plain pointer and must live as long as the source is used. The pattern repeats to
    // fill the request, so bytes must not be empty: the index is taken modulo its size.
    return [bytes, askedFor](std::span<std::byte> out) {
        if (askedFor) {
            *askedFor = out.size();
        }
        for (std::size_t i = 0; i < out.size(); ++i) {
            out[i] = std::byte{bytes[i % bytes.size()]};
        }
        return true;
    };
}

bool isBase64UrlVerifier(const QString& text)
{
    // 32 bytes are 256 bits; at 6 bits a character that is 42 full characters and one for the last
    // 4 bits, so 43 without padding.
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
    return shape.match(text).hasMatch();
}

TEST(PKCE, VerifierEncodesTheRandomBytesAsUnpaddedBase64Url)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        QString verifier;
    };
    // With 32 bytes of 0xff, 42 characters are 63, '_', and the last 4 bits 1111 are filled to
    // 111100 = 60, '8'. The bytes fb ef be split into four groups of 111110 = 62, '-', and the two
    // bytes left over after ten triples again end in '8'.
    const Case cases[] = {
        // The octets and verifier of RFC 7636, appendix B.
        {"rfc example",
         {116, 24, 223, 180, 151, 153, 224, 37, 79, 250, 96, 125, 216, 173, 187, 186,
          22, 212, 37, 77, 105, 214, 191, 240, 91, 88, 5, 88, 83, 132, 141, 121},
         QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")},
        {"all zero", {0}, QString(43, u'A')},
        {"all ones give '_'", {0xff}, QString(42, u'_') + u'8'},
        {"0xfbefbe gives '-'", {0xfb, 0xef, 0xbe}, QString(42, u'-') + u'8'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t askedFor = 0;
        const Result<QString> verifier = PKCE::makeVerifier(fixedBytes(c.bytes, &askedFor));
        ASSERT_TRUE(verifier.has_value());
        // The length check alone would not show a source asked for too many bytes, with the rest
        // thrown away.
        EXPECT_EQ(askedFor, 32u);
        EXPECT_EQ(*verifier, c.verifier);
        EXPECT_TRUE(isBase64UrlVerifier(*verifier));
    }
}

TEST(PKCE, SystemVerifiersAreWellFormedAndFresh)
{
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const Result<QString> verifier = PKCE::makeVerifier();
        ASSERT_TRUE(verifier.has_value());
        EXPECT_TRUE(isBase64UrlVerifier(*verifier)) << verifier->toStdString();
        seen.insert(*verifier);
    }
    // The set drops duplicates, so one repeated verifier would leave fewer than 200.
    EXPECT_EQ(seen.size(), 200);
}

TEST(PKCE, StateIsSixteenRandomBytesAsUnpaddedBase64Url)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        QString state;
    };
    // 16 bytes are 128 bits: 21 full characters and 2 bits over, so 22 in all. For 0xff those bits
    // are 11, filled to 110000 = 48, which is 'w'.
    const Case cases[] = {
        {"all zero", {0}, QString(22, u'A')},
        {"all ones give '_'", {0xff}, QString(21, u'_') + u'w'},
        {"0xfbefbe gives '-'", {0xfb, 0xef, 0xbe}, QString(21, u'-') + u'w'},
        {"counting", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
         QStringLiteral("AAECAwQFBgcICQoLDA0ODw")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t askedFor = 0;
        const Result<QString> state = PKCE::randomState(fixedBytes(c.bytes, &askedFor));
        ASSERT_TRUE(state.has_value());
        EXPECT_EQ(askedFor, 16u);
        EXPECT_EQ(*state, c.state);
    }

    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9_-]{22}$"));
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const Result<QString> state = PKCE::randomState();
        ASSERT_TRUE(state.has_value());
        EXPECT_TRUE(shape.match(*state).hasMatch()) << state->toStdString();
        seen.insert(*state);
    }
    EXPECT_EQ(seen.size(), 200);
}

TEST(PKCE, FailingRandomSourceFailsInsteadOfFallingBack)
{
    // Captured by reference, so copies of the source share one count. Each of the two makers meets
    // the failing source once, and the empty source has nothing to count.
    int calls = 0;
    const SecureRandom::Source failing = [&calls](std::span<std::byte> out) {
        ++calls;
        std::fill(out.begin(), out.end(), std::byte{0x41}); // partial junk must not leak out
        return false;
    };
    using Make = Result<QString> (*)(const SecureRandom::Source&);
    for (Make make : {&PKCE::makeVerifier, &PKCE::randomState}) {
        // The second source holds no function at all; it must give the same error value as one
        // that reports failure.
        for (const SecureRandom::Source& source : {failing, SecureRandom::Source()}) {
            const Result<QString> value = make(source);
            ASSERT_FALSE(value.has_value());
            EXPECT_EQ(value.error().code, QStringLiteral("random_unavailable"));
            EXPECT_FALSE(value.error().message.isEmpty());
        }
    }
    // One attempt each: a failure is final, never retried with something weaker.
    EXPECT_EQ(calls, 2);
}

// The hash runs over the verifier's text as sent, not over the 32 bytes it encodes. An empty
// verifier is hashed like any other, so this step has no error result.
TEST(PKCE, ChallengeIsTheUnpaddedBase64UrlSha256OfTheVerifier)
{
    struct Case {
        QString verifier;
        QString challenge;
    };
    const Case cases[] = {
        // RFC 7636, appendix B.
        {QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
         QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM")},
        // SHA-256 of nothing: e3b0c442...; checks '+'/'/' mapping and no padding.
        {QString(), QStringLiteral("47DEQpj8HBSa-_TImW-5JCeuQeRkm5NMpJWZG3hSuFU")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verifier.toStdString());
        EXPECT_EQ(PKCE::challengeS256(c.verifier), c.challenge);
    }
}

} // namespace
} // namespace larkspin
