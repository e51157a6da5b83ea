#include "sources/subsonic/SubsonicAuth.h"
#include "sources/subsonic/SubsonicClient.h"
#include "sources/subsonic/SubsonicConnectionPolicy.h"
#include "sources/subsonic/SubsonicHostPolicy.h"
#include "sources/subsonic/SubsonicLogPolicy.h"
#include "sources/subsonic/SubsonicStreamPolicy.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

TEST(SubsonicHostPolicy, TellsLocalHostsFromPublicOnes)
{
    const char* local[] = {"localhost", "  LOCALHOST ", "nas.local", "nas", "10.1.2.3", "127.8.8.8",
                           "100.64.0.1", "100.127.255.255", "169.254.7.7", "172.16.0.1", "172.31.255.255",
                           "192.168.1.20", "::1", "[::1]", "fe80::1", "fd12::3", "fc00::1"};
    const char* publicHosts[] = {"nas.lan", "music.home", "100.128.0.1", "169.253.1.1", "172.32.0.1",
                                 "192.169.1.1", "203.0.113.5", "2001:db8::1", "10.1.2.300", "010.1.2.3", ""};
    for (const char* host : local) {
        EXPECT_TRUE(SubsonicHostPolicy::isPrivateHost(QString::fromLatin1(host))) << host;
    }
    for (const char* host : publicHosts) {
        EXPECT_FALSE(SubsonicHostPolicy::isPrivateHost(QString::fromLatin1(host))) << host;
    }
    EXPECT_FALSE(SubsonicHostPolicy::isIPAddress("1.2.3"));
    EXPECT_FALSE(SubsonicHostPolicy::isIPAddress("1.2.3."));
    EXPECT_EQ(SubsonicHostPolicy::hostKey(" [FE80::1] "), SubsonicHostPolicy::hostKey("fe80::1"));
}

TEST(SubsonicHostPolicy, PlainHttpOnlyForLocalHostsAndSingleLabelNamesThatResolveLocally)
{
    const auto resolveTo = [](QList<QHostAddress> addresses) {
        return [addresses](const QString&) { return addresses; };
    };
    struct Case {
        const char* url;
        SubsonicHostPolicy::Resolver resolve;
        bool allowed;
    };
    const Case cases[] = {
        {"https://music.example.org", {}, true},
        {"music.example.org", {}, true},
        {"http://192.168.1.20:4533", {}, true},
        {"http://music.example.org", {}, false},
        {"http:///nohost", {}, false},
        {"http://nas", {}, false},
        {"http://nas", resolveTo({QHostAddress("192.168.1.4")}), true},
        {"http://nas", resolveTo({QHostAddress("192.168.1.4"), QHostAddress("93.184.216.34")}), false},
        {"http://nas", resolveTo({}), false},
        {"http://nas", resolveTo({QHostAddress("::1")}), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SubsonicHostPolicy::allowsInsecureHTTP(QUrl(c.url), c.resolve), c.allowed) << c.url;
    }
}

TEST(SubsonicClientAddress, RestBasePathRules)
{
    const std::pair<const char*, const char*> cases[] = {
        {"https://h", "https://h/rest"},
        {"https://h/", "https://h/rest"},
        {"https://h/music", "https://h/music/rest"},
        {"https://h/music/rest/ping.view", "https://h/music/rest"},
        {"https://h/Music/REST", "https://h/Music/REST"},
        {"https://h/app", "https://h/rest"},
        {"https://h/music/app/library", "https://h/music/rest"},
        {"https://h/app/rest", "https://h/app/rest"},
        {"https://h:4533/music?x=1#frag", "https://h:4533/music/rest"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(SubsonicClient::restBaseURL(QUrl(in)).toString(), QString::fromLatin1(out)) << in;
    }
}

TEST(SubsonicAuth, SaltAndToken)
{
    const auto salt = SubsonicAuth::makeSalt(16);
    ASSERT_TRUE(salt);
    EXPECT_EQ(salt->size(), 16);
    for (QChar c : *salt) {
        EXPECT_TRUE(c.isLetterOrNumber() && c.unicode() < 128) << int(c.unicode());
    }
    EXPECT_EQ(SubsonicAuth::makeSalt(0)->size(), 1);
    EXPECT_EQ(SubsonicAuth::makeSalt(4, [](std::span<std::byte>) { return false; }), std::nullopt);
    // The Subsonic API's own example: "sesame" with salt "c19b2d".
    EXPECT_EQ(SubsonicAuth::token("sesame", "c19b2d"), "26719a1196d2a940705a59634eb18eab");
    EXPECT_NE(SubsonicAuth::token(" sesame ", "c19b2d"), SubsonicAuth::token("sesame", "c19b2d"));
}

QStringList texts(const QList<QUrl>& urls)
{
    QStringList out;
    for (const QUrl& url : urls) {
        out.append(url.toString());
    }
    return out;
}

TEST(SubsonicConnectionPolicy, CandidateAddresses)
{
    const auto allowsLocal = [](const QUrl& url) {
        return SubsonicHostPolicy::allowsInsecureHTTP(url, [](const QString&) {
            return QList<QHostAddress>{QHostAddress("192.168.1.9")};
        });
    };
    struct Case {
        const char* typed;
        std::optional<QUrl> stored;
        QStringList expected;
    };
    const Case cases[] = {
        {"https://music.example.org", {}, {"https://music.example.org", "https://music.example.org:4533"}},
        {"http://music.example.org", {}, {"https://music.example.org", "https://music.example.org:4533"}},
        {"http://192.168.1.20",
         {},
         {"http://192.168.1.20", "http://192.168.1.20:4533", "https://192.168.1.20", "https://192.168.1.20:4533"}},
        // Typed as https: never tried over plain HTTP.
        {"https://192.168.1.20:4040/music", {}, {"https://192.168.1.20:4040/music"}},
        {"nas:4533", {}, {"http://nas:4533", "https://nas:4533"}},
        {"music.example.org", {}, {"https://music.example.org", "https://music.example.org:4533"}},
        {"  ", QUrl("https://stored.example.org"), {"https://stored.example.org"}},
        {"", {}, {}},
        {"HTTPS://Music.Example.org", {}, {"https://music.example.org", "https://music.example.org:4533"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(texts(SubsonicConnectionPolicy::candidates(c.typed, c.stored, allowsLocal)), c.expected) << c.typed;
    }
    // A single-label name that does not resolve locally gets no plain HTTP.
    const auto refuse = [](const QUrl& url) { return SubsonicHostPolicy::allowsInsecureHTTP(url, {}); };
    EXPECT_EQ(texts(SubsonicConnectionPolicy::candidates("nas:4533", {}, refuse)), QStringList{"https://nas:4533"});
    EXPECT_EQ(texts(SubsonicConnectionPolicy::candidates("http://nas", {}, refuse)),
              (QStringList{"https://nas", "https://nas:4533"}));
}

// Addresses whose text looks local while the URL they parse to names a public
// host, or that carry a user name or password: no plain-HTTP candidate, and no
// candidate at all when a user part is present.
TEST(SubsonicConnectionPolicy, HostileAddressesNeverGetPlainHttpToAPublicHost)
{
    const auto allowsLocal = [](const QUrl& url) {
        return SubsonicHostPolicy::allowsInsecureHTTP(url, [](const QString&) {
            return QList<QHostAddress>{QHostAddress("192.168.1.9")};
        });
    };
    const std::pair<const char*, QStringList> cases[] = {
        {"192.168.1.5:4533@music.example.com", {}},
        {"192.168.1.5@music.example.com", {}},
        {"nas@music.example.com:4533", {}},
        {"http://192.168.1.5:4533@music.example.com", {}},
        {"http://user:secret@192.168.1.5:4533", {}},
        {"https://user@music.example.com", {}},
        {"localhost@music.example.com/rest", {}},
        {"user:@nas", {}},
        // Text in front of the public host, but no user part: HTTPS only.
        {"192.168.1.5.music.example.com", {"https://192.168.1.5.music.example.com",
                                           "https://192.168.1.5.music.example.com:4533"}},
        {"localhost.example.com:80", {"https://localhost.example.com:80"}},
    };
    for (const auto& [typed, expected] : cases) {
        const QList<QUrl> found = SubsonicConnectionPolicy::candidates(typed, {}, allowsLocal);
        EXPECT_EQ(texts(found), expected) << typed;
        for (const QUrl& url : found) {
            EXPECT_TRUE(url.scheme() != u"http" || SubsonicHostPolicy::isPrivateHost(url.host())) << typed;
        }
        EXPECT_FALSE(SubsonicConnectionPolicy::prefersInsecureHTTP(typed, allowsLocal)) << typed;
    }
    EXPECT_EQ(SubsonicConnectionPolicy::typedHost("192.168.1.5:4533@music.example.com"), QString());
    EXPECT_EQ(SubsonicConnectionPolicy::typedHost("NAS:4533/music"), QStringLiteral("nas"));
    EXPECT_EQ(SubsonicConnectionPolicy::normalizedServerURL("192.168.1.5:4533@music.example.com", {}), std::nullopt);
    EXPECT_FALSE(SubsonicHostPolicy::allowsInsecureHTTP(QUrl("http://me:pw@192.168.1.5:4533"), {}));
}

TEST(SubsonicStreamPolicy, RangesAndTotals)
{
    EXPECT_EQ(SubsonicStreamPolicy::rangeHeader(0, 2), QByteArray("bytes=0-1"));
    EXPECT_EQ(SubsonicStreamPolicy::rangeHeader(1048576, std::nullopt), QByteArray("bytes=1048576-"));
    EXPECT_EQ(SubsonicStreamPolicy::rangeHeader(-1, std::nullopt), std::nullopt);

    struct Total {
        const char* contentRange;
        qint64 expected;
        qint64 total;
    };
    const Total totals[] = {
        {"bytes 0-1/5242880", 2, 5242880}, {"bytes 0-1/*", 2, 2},         {"", 100, 100},
        {"bytes 0-1/-5", 2, 2},            {"bytes 0-1/abc", 2, 2},       {"bytes 0-1/ 77 ", 2, 77},
        {"bytes 0-1/99999999999999999999999", -1, -1},
    };
    for (const Total& t : totals) {
        EXPECT_EQ(SubsonicStreamPolicy::totalLength(t.contentRange, t.expected), t.total) << t.contentRange;
    }
    EXPECT_TRUE(SubsonicStreamPolicy::supportsByteRanges(206, ""));
    EXPECT_TRUE(SubsonicStreamPolicy::supportsByteRanges(200, "Bytes"));
    EXPECT_FALSE(SubsonicStreamPolicy::supportsByteRanges(200, ""));
    EXPECT_EQ(SubsonicStreamPolicy::contentType(""), QByteArray("audio/mpeg"));

    ASSERT_TRUE(SubsonicStreamPolicy::parseRange("bytes=10-19"));
    EXPECT_EQ(SubsonicStreamPolicy::parseRange("bytes=10-19")->length, 10);
    EXPECT_FALSE(SubsonicStreamPolicy::parseRange("bytes=10-19")->offset != 10);
    EXPECT_FALSE(SubsonicStreamPolicy::parseRange("bytes=19-10"));
    EXPECT_FALSE(SubsonicStreamPolicy::parseRange("bytes=0-1,5-6"));
    EXPECT_FALSE(SubsonicStreamPolicy::parseRange("bytes=-500"));
}

TEST(SubsonicLogPolicy, QueryStringsNeverReachTheLog)
{
    EXPECT_EQ(SubsonicLogPolicy::redactQueries("get https://h/rest/ping.view?u=a&t=b&s=c failed"),
              "get https://h/rest/ping.view?<redacted> failed");
    EXPECT_EQ(SubsonicLogPolicy::redactQueries("(x?a=1) [y?b=2] 'z?c=3'"), "(x?<redacted>) [y?<redacted>] 'z?<redacted>'");
}

} // namespace
} // namespace larkspin
