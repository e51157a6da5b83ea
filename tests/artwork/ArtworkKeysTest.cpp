/*
 * Checks the names and records of cached artwork: keys made from identifiers or song details, file
 * stems made from keys, the inferred source of a picture and the JSON form of a cache record.
 * Inputs that mean the same must give the same key, so spaces, case and channel decorations are
 * varied on purpose. Expected hashes are rebuilt from the plain text that was hashed, which pins
 * the layout of that text.
 */
#include "artwork/ArtworkCacheEntry.h"
#include "artwork/ArtworkKeyPolicy.h"
#include "artwork/ArtworkSourceKind.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

using namespace larkspin;

namespace {
QString sha1(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}
} // namespace

TEST(ArtworkKeys, CacheKeyUsesPreferredKeyOrHashOfChannelAndTitle)
{
    EXPECT_EQ(ArtworkKeyPolicy::cacheKey("Blue River", std::nullopt, QString("  abc123 \n")), "v2-abc123");
    const QString hashed = ArtworkKeyPolicy::cacheKey("Blue River", std::nullopt, QString("   ")).value();
    // With no channel the part before the bar stays empty, and the title is lowercased.
    EXPECT_EQ(hashed, "v2-" + sha1("|blue river"));

    // Decorations of a channel name do not change the key.
    const QString bare = ArtworkKeyPolicy::cacheKey("Blue River", QString("The Sparrows"), {}).value();
    for (const char* channel : {"The Sparrows - Topic", "the sparrows vevo", "THE SPARROWS VEVO",
                                "  The   Sparrows  "}) {
        EXPECT_EQ(ArtworkKeyPolicy::cacheKey("Blue River", QString(channel), {}), bare) << channel;
    }
    EXPECT_EQ(ArtworkKeyPolicy::cacheKey("X Song", std::nullopt, {}),
              ArtworkKeyPolicy::cacheKey("X Song", QString("  "), {}));
    EXPECT_EQ(ArtworkKeyPolicy::normalizeChannel(QString("Unofficially Yours")), "Unly Yours");
    // A blank title gives no key, even with a channel and a preferred key.
    EXPECT_FALSE(ArtworkKeyPolicy::cacheKey("   ", QString("a"), QString("k")).has_value());
}

TEST(ArtworkKeys, DeterministicImageKeyPrefersAppleThenVideoThenMetadata)
{
    EXPECT_EQ(ArtworkKeyPolicy::deterministicImageKey(QString("  AbC1 "), QString("vid"), "t", "a", {}),
              sha1("music:abc1"));
    EXPECT_EQ(ArtworkKeyPolicy::deterministicImageKey(QString(" "), QString("dQw4w9WgXcQ"), "t", "a", {}),
              sha1("youtube:dqw4w9wgxcq"));
    // Artist comes before title here, the reverse of the argument order; the last argument is
    // empty and leaves a closing bar.
    EXPECT_EQ(ArtworkKeyPolicy::deterministicImageKey({}, {}, "Blue River", " The Sparrows ", {}),
              sha1("meta:the sparrows|blue river|"));
}

TEST(ArtworkKeys, FileStemKeepsOnlyPlainNames)
{
    struct Case {
        QString key;
        bool kept;
    };
    // The limit is 200 characters. Beyond it, or with slashes, spaces, a leading dot or a
    // non-ASCII letter, the stem becomes the key's hash, whose hex digits cannot lead out of a
    // folder.
    const Case cases[] = {
        {"v2-0123abcd", true},      {"favourite_1.x", true},  {"../../etc/passwd", false},
        {"a/b", false},             {"..", false},            {".hidden", false},
        {QString(201, 'a'), false}, {QString(200, 'a'), true}, {"spaced key", false},
        {"caf\u00e9", false},
    };
    for (const auto& c : cases) {
        const QString stem = ArtworkKeyPolicy::fileStem(c.key);
        if (c.kept) {
            EXPECT_EQ(stem, c.key);
        } else {
            EXPECT_EQ(stem, sha1(c.key)) << c.key.toStdString();
        }
    }
}

TEST(ArtworkKeys, InferPrefersStoredKindThenAppleLinkThenDomain)
{
    using K = ArtworkSourceKind;
    struct Case {
        std::optional<K> stored;
        std::optional<QString> art;
        std::optional<QString> apple;
        K expected;
    };
    // A stored unknown does not settle the matter, so a link can still make it appleMusic, whereas
    // a stored coverArtArchive beats the link. Blank links count as none, and the domain is
    // matched after trimming and without regard to case.
    const Case cases[] = {
        {K::unknown, QString("file:///c/art/x.jpg"), QString(""), K::unknown},
        {K::unknown, QString("file:///c/art/x.jpg"), QString("https://music.example/x"), K::appleMusic},
        {K::coverArtArchive, {}, QString("https://music.example/x"), K::coverArtArchive},
        {{}, QString(" HTTPS://Coverartarchive.org/release/1 "), {}, K::coverArtArchive},
        {{}, QString("https://is1-ssl.mzstatic.com/image/600x600bb.jpg"), {}, K::appleMusic},
        {{}, QString("https://itunes.apple.com/x"), QString("  "), K::appleMusic},
        {{}, {}, {}, K::unknown},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ArtworkSourcePolicy::infer(c.stored, c.art, c.apple), c.expected);
    }
}

TEST(ArtworkKeys, CacheRecordReadsLenientlyButRejectsWrongKinds)
{
    struct Case {
        const char* json;
        bool readable;
    };
    // A record needs a status and a numeric fetchedAt. A null artist and an unknown field are
    // accepted, but an unknown source, a title of the wrong type, a top-level array or cut-off
    // JSON makes the whole record unreadable.
    const Case cases[] = {
        {R"({"status":"miss","fetchedAt":12.5})", true},
        {R"({"status":"hit","title":"t","artist":null,"source":"appleMusic","fetchedAt":1,"extra":[1]})", true},
        {R"({"status":"hit","source":"spotify","fetchedAt":1})", false},
        {R"({"status":"hit","title":"t"})", false},
        {R"({"fetchedAt":1})", false},
        {R"({"status":"miss","fetchedAt":"1"})", false},
        {R"({"status":"hit","title":5,"fetchedAt":1})", false},
        {R"([1,2])", false},
        {R"({"status":"miss","fetchedAt":1)", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ArtworkCacheEntry::fromBytes(c.json).has_value(), c.readable) << c.json;
    }
    ArtworkCacheEntry hit;
    hit.status = "hit";
    hit.title = "Blue River";
    hit.artist = "";
    hit.source = ArtworkSourceKind::coverArtArchive;
    hit.artworkFile = "v2-x.jpg";
    hit.fetchedAt = 1700000000.25;
    EXPECT_EQ(ArtworkCacheEntry::fromBytes(hit.toBytes()).value(), hit);
    // Unset fields are left out, not written as null.
    EXPECT_FALSE(hit.toBytes().contains("null"));
    EXPECT_FALSE(hit.toBytes().contains("appleURL"));
}
