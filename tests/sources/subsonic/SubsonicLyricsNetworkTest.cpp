/*
 * Runs the Subsonic lyrics provider over HTTP against a scripted loopback server, as the first of
 * two providers in a chain. Each case sets the server's answers to the song-id and plain-text
 * requests, sends one lookup through the chain, then checks the lyrics or error and how often each
 * side was asked. The second test stops a lookup while its reply is held back. The server, session
 * and clock come from the base fixture.
 */
#include "tests/sources/subsonic/SubsonicScriptedServer.h"

#include "lyrics/CompositeLyricsProvider.h"
#include "lyrics/LyricsProviderError.h"
#include "sources/subsonic/SubsonicLyricsProvider.h"

namespace larkspin {
namespace {

using test::LoopbackHttpServer;
using test::waitUntil;
using test::okReply;

// Stands in for the next provider of the chain.
class NextProvider final : public LyricsProviding {
public:
    // With answers off it returns success without lyrics, not an error, so a failure from the
    // Subsonic provider can still surface from the chain.
    QCoro::Task<LyricsFetchResult> fetchLyrics(LyricsTrackContext, std::stop_token) override
    {
        ++calls;
        if (!answers) {
            co_return std::optional<LyricsResult>();
        }
        LyricsResult result;
        result.provider = LyricsProvider::lrclib;
        result.lines.append(LyricLine{"l0", 0, "from the next provider", std::nullopt, std::nullopt});
        co_return result;
    }
    bool answers = true;
    int calls = 0;
};

// A missing start or offset is left out of the JSON altogether, not written as null.
QJsonObject structured(bool synced, std::optional<int> offset, const QList<QPair<std::optional<int>, QString>>& lines)
{
    QJsonArray array;
    for (const auto& [start, value] : lines) {
        QJsonObject line{{"value", value}};
        if (start) {
            line.insert("start", *start);
        }
        array.append(line);
    }
    QJsonObject entry{{"synced", synced}, {"lang", "en"}, {"line", array}};
    if (offset) {
        entry.insert("offset", *offset);
    }
    return entry;
}

LoopbackHttpServer::Reply structuredReply(const QJsonArray& entries)
{
    return okReply({{"lyricsList", QJsonObject{{"structuredLyrics", entries}}}});
}

LoopbackHttpServer::Reply plainReply(const QString& text)
{
    return okReply({{"lyrics", QJsonObject{{"artist", "Server Artist"}, {"title", "Server Title"}, {"value", text}}}});
}

const LoopbackHttpServer::Reply notFound{404, "Not Found", {}, {}};

class SubsonicLyricsNetworkTest : public test::SubsonicScriptedServer {
protected:
    // For a Subsonic track the song id travels in videoID; nullopt and blank text both mean there
    // is none.
    LyricsTrackContext context(LyricsSource source, const QString& title, std::optional<QString> videoID) const
    {
        LyricsTrackContext c;
        c.source = source;
        c.title = title;
        c.artist = QStringLiteral("Artist");
        c.videoID = std::move(videoID);
        return c;
    }

    std::shared_ptr<SubsonicClient> client = std::make_shared<SubsonicClient>(session, clock);
    std::shared_ptr<NextProvider> next = std::make_shared<NextProvider>();
    // Order matters twice: the chain asks its providers in this order, and client and next are
    // declared above it because its initializer uses them.
    CompositeLyricsProvider chain{{std::make_shared<SubsonicLyricsProvider>(client), next}};
};

TEST_F(SubsonicLyricsNetworkTest, ServerLyricsComeFirstSyncedPreferredThenPlainThenTheNextProvider)
{
    struct Case {
        const char* name;
        LyricsTrackContext context;
        LoopbackHttpServer::Reply structuredAnswer;
        LoopbackHttpServer::Reply plainAnswer;
        bool nextAnswers;
        // How many requests each endpoint, and how many calls the next provider, must see during
        // this case alone.
        int structuredAsked, plainAsked, nextAsked;
        // Expected answer: none, a result (provider, synced, first line), or an error label.
        std::optional<LyricsProvider> provider;
        bool synced;
        QString firstText;
        double firstTime;
        // Left empty where the id is not checked.
        QString firstID;
        std::optional<QString> errorLabel;
    };
    const auto sub = LyricsSource::subsonic;
    // The offset in the first case turns 1000 ms into 0.5 s. A miss or only blank lines on the id
    // request leads to the plain one, and a miss there to the next provider. API code 40 skips the
    // plain request yet still lets the next provider answer; the error surfaces only if that one
    // has nothing. Another source or a blank title sends no request, even with a song id, and a
    // blank title with nothing elsewhere ends as no lyrics, not an error.
    const QList<Case> cases{
        {"synced entry preferred over the plain one, offset shows lines sooner",
         context(sub, " Song ", " s1 "),
         structuredReply({structured(false, std::nullopt, {{std::nullopt, "plain first"}}),
                          structured(true, 500, {{1000, " one "}, {4000, "two"}})}),
         plainReply("unused"), true, 1, 0, 0, LyricsProvider::subsonic, true, "one", 0.5, "sub-0", std::nullopt},
        {"structured call missing on the server: plain text follows",
         context(sub, "Song", "s1"), notFound, plainReply("  first\n\n second  \n"), true, 1, 1, 0,
         LyricsProvider::subsonic, false, "first", 0, "sub-plain-0", std::nullopt},
        {"structured lines all blank: plain LRC text is synced",
         context(sub, "Song", "s1"), structuredReply({structured(true, std::nullopt, {{1000, "  "}, {2000, ""}})}),
         plainReply("[00:01.00]a\n[00:02.50]b"), true, 1, 1, 0, LyricsProvider::subsonic, true, "a", 1.0, {},
         std::nullopt},
        {"no song id: only the plain request", context(sub, "Song", "   "), notFound, plainReply("words"), true, 0, 1,
         0, LyricsProvider::subsonic, false, "words", 0, "sub-plain-0", std::nullopt},
        {"both calls miss (not found, data not found): next provider",
         context(sub, "Song", "s1"), test::apiFailure(70, "Not found"), test::apiFailure(0, "Generic"), true, 1, 1, 1,
         LyricsProvider::lrclib, false, "from the next provider", 0, "l0", std::nullopt},
        {"wrong credentials fail the server, the next provider still answers",
         context(sub, "Song", "s1"), test::apiFailure(40, "Wrong username or password"), plainReply("unused"), true,
         1, 0, 1, LyricsProvider::lrclib, false, "from the next provider", 0, "l0", std::nullopt},
        {"wrong credentials and nothing elsewhere: the server's failure surfaces",
         context(sub, "Song", "s1"), test::apiFailure(40, "Wrong username or password"), plainReply("unused"), false,
         1, 0, 1, std::nullopt, false, {}, 0, {}, QStringLiteral("subsonic-api(40)")},
        {"server error on the plain call", context(sub, "Song", std::nullopt), notFound,
         LoopbackHttpServer::Reply{500, "Oops", {}, {}}, false, 0, 1, 1, std::nullopt, false, {}, 0, {},
         QStringLiteral("subsonic-http(500)")},
        {"another source: no request at all", context(LyricsSource::spotify, "Song", "s1"), notFound, notFound, true,
         0, 0, 1, LyricsProvider::lrclib, false, "from the next provider", 0, "l0", std::nullopt},
        {"blank title: no request", context(sub, "  ", "s1"), notFound, notFound, false, 0, 0, 1, std::nullopt, false,
         {}, 0, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.on("/rest/getLyricsBySongId.view", c.structuredAnswer);
        server.on("/rest/getLyrics.view", c.plainAnswer);
        next->answers = c.nextAnswers;
        next->calls = 0;
        // The server's request log grows through all the cases, so each case counts only what it
        // added; the next provider's counter is simply reset.
        const qsizetype structuredBefore = server.requestsTo("/rest/getLyricsBySongId.view").size();
        const qsizetype plainBefore = server.requestsTo("/rest/getLyrics.view").size();

        // waitFor runs the event loop until the lookup ends, so network replies can come in
        // meanwhile.
        const LyricsFetchResult got = QCoro::waitFor(chain.fetchLyrics(c.context, {}));

        EXPECT_EQ(server.requestsTo("/rest/getLyricsBySongId.view").size() - structuredBefore, c.structuredAsked);
        EXPECT_EQ(server.requestsTo("/rest/getLyrics.view").size() - plainBefore, c.plainAsked);
        EXPECT_EQ(next->calls, c.nextAsked);
        if (c.errorLabel) {
            ASSERT_FALSE(got);
            EXPECT_EQ(LyricsProviderError::fromError(got.error()), LyricsProviderError::network(*c.errorLabel));
            continue;
        }
        // The message is built only when the assertion fails, so error() is not read from an
        // answer that holds a value.
        ASSERT_TRUE(got) << got.error().code.toStdString();
        ASSERT_EQ(got->has_value(), c.provider.has_value());
        if (!c.provider) {
            continue;
        }
        const LyricsResult& result = **got;
        EXPECT_EQ(result.provider, *c.provider);
        EXPECT_EQ(result.isSynced, c.synced);
        ASSERT_FALSE(result.lines.isEmpty());
        EXPECT_EQ(result.lines.first().text, c.firstText);
        EXPECT_DOUBLE_EQ(result.lines.first().timeSeconds, c.firstTime);
        if (!c.firstID.isEmpty()) {
            EXPECT_EQ(result.lines.first().id, c.firstID);
        }
    }

    // What the server was asked: the trimmed id and title, the artist unchanged.
    const QUrlQuery byID(server.requestsTo("/rest/getLyricsBySongId.view").first().url);
    // The oldest request by id came from the first case, where the id was written with spaces
    // around it.
    EXPECT_EQ(byID.queryItemValue("id"), "s1");
    const QUrlQuery plain(server.requestsTo("/rest/getLyrics.view").first().url);
    EXPECT_EQ(plain.queryItemValue("title"), "Song");
    EXPECT_EQ(plain.queryItemValue("artist"), "Artist");
}

TEST_F(SubsonicLyricsNetworkTest, CancellingWhileTheServerThinksEndsTheWholeChain)
{
    LoopbackHttpServer::Reply held = structuredReply({});
    held.hold = true;
    server.on("/rest/getLyricsBySongId.view", held);
    std::stop_source stop;
    auto lookup = chain.fetchLyrics(context(LyricsSource::subsonic, "Song", "s1"), stop.get_token());
    // The lookup runs from the call on, without being awaited. Waiting for the request here makes
    // the stop land while the reply is pending, not before anything was sent.
    ASSERT_TRUE(waitUntil([&] { return !server.requestsTo("/rest/getLyricsBySongId.view").isEmpty(); }));
    stop.request_stop();
    const LyricsFetchResult got = QCoro::waitFor(std::move(lookup));
    // The lookup has to end while the reply is still held; releasing it earlier could let the
    // server's answer win.
    server.releaseHeld();
    ASSERT_FALSE(got);
    EXPECT_TRUE(LyricsCancellation::isCancellation(got.error()));
    // Cancellation is not treated as a miss, so neither the next provider nor the plain request
    // follows.
    EXPECT_EQ(next->calls, 0);
    EXPECT_TRUE(server.requestsTo("/rest/getLyrics.view").isEmpty());
}

} // namespace
} // namespace larkspin
