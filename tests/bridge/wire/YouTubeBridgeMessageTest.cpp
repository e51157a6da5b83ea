/*
 * Checks the rules of the bridge's wire format, largely through tables of input and expected
 * result. Messages are decoded from JSON text and written back, shared commands are tested for
 * age, the loopback port is worked out from an identifier or an environment variable, the token is
 * compared, and URLs go through the navigation policy. No socket or clock is involved; times are
 * plain numbers passed in.
 */
#include "bridge/wire/YouTubeBridgeConstants.h"
#include "bridge/wire/YouTubeBridgeMessage.h"
#include "bridge/wire/YouTubeNavigationPolicy.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace larkspin;

namespace {

Result<YouTubeBridgeMessage> decode(const char* json)
{
    return YouTubeBridgeMessage::fromJsonBytes(QByteArray(json));
}

// Holds the keys a state needs and leaves out optional ones such as seq and uuid. The table
// splices it into a STATE_UPDATE.
constexpr const char* kState = R"({"url":"u","title":"t","duration":1,"currentTime":0,"playing":true,
  "volume":1,"muted":false,"playbackRate":1,"captionsEnabled":false,"theaterEnabled":false,
  "fullscreenEnabled":false,"updatedAtMs":5})";

} // namespace

TEST(YouTubeBridgeMessage, DecodesByTable)
{
    const QByteArray state(kState);
    struct Case {
        QByteArray json;
        bool decodes;
    };
    // Type names are matched by case, so ping fails where PING passes. Values are not converted
    // between kinds: 1 is no boolean for allowFocus and "3" no number for seconds. An
    // acknowledgement needs both seq and updatedAtMs, while an empty params object is accepted.
    const Case cases[] = {
        {R"({"type":"PING","token":"x","id":"1"})", true},
        {R"({"type":"ping"})", false},
        {R"({"token":"x"})", false},
        {R"({"type":"HEARTBEAT"})", true},
        {R"({"type":"HELLO","token":"x","source":"chrome","version":"1.0.0","browser":"b"})", true},
        {R"({"type":"COMMAND","command":"teleport"})", true},
        {R"({"type":"COMMAND","params":{"allowFocus":1}})", false},
        {R"({"type":"COMMAND","params":{"seconds":"3"}})", false},
        {R"({"type":"COMMAND","params":{}})", true},
        {R"({"type":"COMMAND_ACK","ack":{"commandId":"c","ok":true,"updatedAtMs":1}})", false},
        {R"({"type":"COMMAND_ACK","ack":{"commandId":"c","ok":true,"seq":1}})", false},
        {R"({"type":"COMMAND_ACK","ack":{"commandId":"c","ok":true,"seq":1,"updatedAtMs":2}})", true},
        {R"({"type":"STATE_UPDATE","state":)" + state + "}", true},
        {R"({"type":"STATE_UPDATE","state":{"url":"u"}})", false},
        {R"({"type":"ERROR","timestampMs":"5"})", false},
        {R"({"type":"ERROR","tabId":true})", false},
        {R"([1,2])", false},
        {R"({"type":"PING")", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bool(YouTubeBridgeMessage::fromJsonBytes(c.json)), c.decodes) << c.json.constData();
    }
    // An unknown command name leaves the message readable with command unset, so a receiver can
    // tell it from a broken one.
    const auto future = decode(R"({"type":"COMMAND","command":"teleport"})");
    EXPECT_EQ(future->type, YouTubeBridgeMessageType::command);
    EXPECT_FALSE(future->command);
}

TEST(YouTubeBridgeMessage, WritesOnlyPresentKeys)
{
    YouTubeBridgeMessage query;
    query.type = YouTubeBridgeMessageType::queryState;
    query.token = QStringLiteral("tok");
    query.timestampMs = 42;
    const auto json = query.toJson();
    ASSERT_TRUE(json);
    // QJsonObject keeps its keys sorted, hence this order rather than that of the assignments.
    EXPECT_EQ(json->keys(), (QStringList{"timestampMs", "token", "type"}));
    EXPECT_EQ(json->value("type").toString(), QStringLiteral("QUERY_STATE"));

    YouTubeBridgeMessage command;
    command.type = YouTubeBridgeMessageType::command;
    command.command = YouTubeBridgeCommandName::seekBy;
    command.params = YouTubeBridgeCommandParams{};
    // NaN has no JSON form, so the whole message is refused rather than written without seconds.
    // Replacing the value makes the same message writable.
    command.params->seconds = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(command.toJson());
    command.params->seconds = -5;
    const auto bytes = command.toJsonBytes();
    ASSERT_TRUE(bytes);
    EXPECT_EQ(YouTubeBridgeMessage::fromJsonBytes(*bytes), command);
}

TEST(YouTubeSharedCommand, StrictActionAndFreshness)
{
    // Unlike a COMMAND message, a shared command with an unknown action is refused outright.
    EXPECT_FALSE(YouTubeSharedCommand::fromJson(
        QJsonDocument::fromJson(R"({"id":"a","action":"teleport","timestampMs":1})").object()));
    const auto c = YouTubeSharedCommand::fromJson(
        QJsonDocument::fromJson(R"({"id":"a","action":"toggle","timestampMs":1000})").object());
    ASSERT_TRUE(c);
    // Stamped 1000, it is fresh up to and including 9000, which is 8000 ms later, and stale from
    // 9001.
    EXPECT_TRUE(c->isFresh(9000));
    EXPECT_FALSE(c->isFresh(9001));
}

TEST(BridgeEnvironment, SuffixAndPortByIdentifier)
{
    struct Case {
        const char* identifier;
        const char* suffix;
        quint16 port;
    };
    // A trailing safari-extension part is ignored, so an extension lands on its app's port.
    // Suffixes are matched by case and as whole parts: Dev, qa and larkspinx fall back to 51650.
    // The empty part in ..dev is skipped.
    const Case cases[] = {
        {"", "", 51650},
        {"com.quillmarsh.larkspin", "", 51650},
        {"com.quillmarsh.larkspin.dev", "dev", 51651},
        {"com.quillmarsh.larkspin.staging.safari-extension", "staging", 51652},
        {"com.quillmarsh.larkspin.safari-extension", "", 51650},
        {"com.quillmarsh.larkspin.Dev", "", 51650},
        {"com.quillmarsh.larkspin.qa", "", 51650},
        {"com.quillmarsh.larkspin..dev", "dev", 51651},
        {"com.quillmarsh.larkspinx", "", 51650},
        {"org.example.other", "", 51650},
    };
    for (const auto& c : cases) {
        const QString suffix = LarkspinRuntimeEnvironment::environmentSuffixFor(QString::fromLatin1(c.identifier));
        EXPECT_EQ(suffix, QString::fromLatin1(c.suffix)) << c.identifier;
        EXPECT_EQ(YouTubeBridgeConstants::loopbackPortFor(suffix), c.port) << c.identifier;
    }
}

TEST(BridgeEnvironment, APortOfItsOwnOnlyFromAPlainPortNumber)
{
    struct Case {
        const char* value; // nullptr: the variable is unset
        int port;          // 0: the build's own port
    };
    // Plain decimal digits from 1 to 65535 pass. A sign, a leading space, a trailing letter or a
    // hex prefix makes the value count as unset; it is neither trimmed nor clamped.
    const Case cases[] = {
        {"51700", 51700}, {"1", 1}, {"65535", 65535}, {nullptr, 0}, {"", 0},
        {"0", 0}, {"65536", 0}, {"123456", 0}, {"-5", 0}, {" 51700", 0}, {"51700x", 0}, {"0x10", 0},
    };
    for (const auto& c : cases) {
        QProcessEnvironment env;
        if (c.value) {
            env.insert(QLatin1String(YouTubeBridgeConstants::kPortVariable), QString::fromLatin1(c.value));
        }
        // 0 can stand for the fallback because port 0 is itself refused.
        const quint16 expected = c.port ? quint16(c.port) : YouTubeBridgeConstants::loopbackPort();
        EXPECT_EQ(YouTubeBridgeConstants::loopbackPortIn(env), expected) << (c.value ? c.value : "unset");
    }
}

TEST(BridgeEnvironment, TokenIsTheBuildSettingAndComparedExactly)
{
    const QString token = YouTubeBridgeConstants::token();
    EXPECT_EQ(token.size(), 21);
    EXPECT_TRUE(YouTubeBridgeConstants::tokenMatches(token));
    EXPECT_FALSE(YouTubeBridgeConstants::tokenMatches(token.left(20)));
    EXPECT_FALSE(YouTubeBridgeConstants::tokenMatches(token + QLatin1Char('x')));
    // Holds only while the token contains a lower-case letter.
    EXPECT_FALSE(YouTubeBridgeConstants::tokenMatches(token.toUpper()));
    EXPECT_FALSE(YouTubeBridgeConstants::tokenMatches(QString()));
}

TEST(YouTubeNavigationPolicy, OnlyHttpsAndExactYouTubeHostsWithoutPortOrPadding)
{
    struct Case {
        const char* url;
        bool safe;
    };
    // The host must equal a known one as a whole, so evil.youtube.com and notyoutube.com fail
    // although they end in youtube.com. A written port is refused even if it is the https default
    // of 443. Whitespace around the URL is not trimmed but fails it. Scheme and host ignore case.
    const Case cases[] = {
        {"https://www.youtube.com/watch?v=abc", true},
        {"https://youtu.be/abc", true},
        {"  https://youtu.be/abc  ", false},
        {"https://youtu.be/abc\n", false},
        {"\thttps://www.youtube.com/", false},
        {"https://www.youtube.com:8443/watch?v=abc", false},
        {"https://www.youtube.com:443/watch?v=abc", false},
        {"https://www.youtube.com:/watch?v=abc", true}, // an empty port is no port
        {"HTTPS://MUSIC.YOUTUBE.COM/", true},
        {"https://m.youtube.com", true},
        {"http://www.youtube.com/watch?v=abc", false},
        {"javascript:alert(1)", false},
        {"https://evil.youtube.com/", false},
        {"https://youtube.com.evil.net/", false},
        {"https://notyoutube.com/", false},
        {"www.youtube.com/watch", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bool(YouTubeNavigationPolicy::safeYouTubeNavigationURL(QString::fromLatin1(c.url))), c.safe) << c.url;
    }
    EXPECT_FALSE(YouTubeNavigationPolicy::safeYouTubeNavigationURL(std::nullopt));
}
