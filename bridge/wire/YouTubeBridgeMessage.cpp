/*
 * Encodes and decodes the bridge envelope and the stored command as JSON objects, and the envelope
 * also as a whole byte document. Decoding bytes parses the JSON, insists on an object and passes
 * it to fromJson(), which hands nested objects to the fromJson() of their own types. A failure in
 * a nested record is moved into the outer WireReader, so one check at the end decides whether a
 * record is returned at all. Encoding stops at the first nested record that cannot be written.
 */
#include "bridge/wire/YouTubeBridgeMessage.h"

#include "bridge/wire/WireReader.h"
#include "bridge/wire/YouTubeBridgeConstants.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <array>

namespace larkspin {

namespace {

// Indexed by YouTubeBridgeMessageType, so the order must follow the enum: index 2 is "COMMAND_ACK"
// for commandAck. Unlike the commands, the wire text differs from the case name.
constexpr std::array<const char*, 9> kTypes = {"HELLO",        "COMMAND", "COMMAND_ACK",
                                               "QUERY_STATE",  "STATE_UPDATE", "ERROR",
                                               "HEARTBEAT",    "PING",    "PONG"};

// An unset field leaves its key out instead of writing null; a text that is set but empty is still
// written.
void putText(QJsonObject& o, const char* key, const std::optional<QString>& value)
{
    if (value) {
        o.insert(QLatin1String(key), *value);
    }
}

void putInteger(QJsonObject& o, const char* key, const std::optional<qint64>& value)
{
    if (value) {
        o.insert(QLatin1String(key), *value);
    }
}

// Reads an optional nested record with its own fromJson(). An absent key and a broken record both
// return nullopt, so the result alone does not tell them apart. The broken one is recorded in `r`,
// and the caller must check r.ok() before it returns its own record.
template <typename Record>
std::optional<Record> readNested(WireReader& r, const char* key)
{
    const auto nested = r.optionalObject(key);
    if (!nested) {
        return std::nullopt;
    }
    auto decoded = Record::fromJson(*nested);
    if (!decoded) {
        r.failWith(decoded.error());
        return std::nullopt;
    }
    return *decoded;
}

} // namespace

QString youTubeBridgeMessageTypeText(YouTubeBridgeMessageType type)
{
    return QString::fromLatin1(kTypes.at(static_cast<std::size_t>(type)));
}

std::optional<YouTubeBridgeMessageType> youTubeBridgeMessageTypeFromText(const QString& text)
{
    for (std::size_t i = 0; i < kTypes.size(); ++i) {
        if (text == QLatin1String(kTypes[i])) {
            return static_cast<YouTubeBridgeMessageType>(i);
        }
    }
    return std::nullopt;
}

Result<QJsonObject> YouTubeBridgeMessage::toJson() const
{
    QJsonObject o;
    o.insert(QLatin1String("type"), youTubeBridgeMessageTypeText(type));
    putText(o, "token", token);
    putText(o, "id", id);
    if (command) {
        o.insert(QLatin1String("command"), youTubeBridgeCommandNameText(*command));
    }
    if (params) {
        // Nested records are the one source of errors here, for example a params value of NaN; the
        // half-filled object is then dropped.
        auto encoded = params->toJson();
        if (!encoded) {
            return tl::unexpected<Error>(encoded.error());
        }
        o.insert(QLatin1String("params"), *encoded);
    }
    putText(o, "targetUUID", targetUUID);
    if (state) {
        auto encoded = state->toJson();
        if (!encoded) {
            return tl::unexpected<Error>(encoded.error());
        }
        o.insert(QLatin1String("state"), *encoded);
    }
    if (ack) {
        auto encoded = ack->toJson();
        if (!encoded) {
            return tl::unexpected<Error>(encoded.error());
        }
        o.insert(QLatin1String("ack"), *encoded);
    }
    putText(o, "message", message);
    putInteger(o, "timestampMs", timestampMs);
    putText(o, "source", source);
    putInteger(o, "tabId", tabId);
    putText(o, "browser", browser);
    return o;
}

Result<YouTubeBridgeMessage> YouTubeBridgeMessage::fromJson(const QJsonObject& object)
{
    WireReader r(object, QStringLiteral("message"));
    YouTubeBridgeMessage m;
    const QString typeText = r.requiredText("type");
    // Looked up only when the text was read, so a missing type is not also reported as an unknown
    // one.
    if (r.ok()) {
        const auto type = youTubeBridgeMessageTypeFromText(typeText);
        if (!type) {
            r.failWith("type", QStringLiteral("unknown message type"));
        } else {
            m.type = *type;
        }
    }
    m.token = r.optionalText("token");
    m.id = r.optionalText("id");
    // A command name from a newer sender is not a failure: the message
    // arrives as a COMMAND without a command.
    if (const auto commandText = r.optionalText("command")) {
        m.command = youTubeBridgeCommandNameFromText(*commandText);
    }
    m.params = readNested<YouTubeBridgeCommandParams>(r, "params");
    m.targetUUID = r.optionalText("targetUUID");
    m.state = readNested<YouTubeTabState>(r, "state");
    m.ack = readNested<YouTubeCommandAck>(r, "ack");
    m.message = r.optionalText("message");
    m.timestampMs = r.optionalInteger("timestampMs");
    m.source = r.optionalText("source");
    m.tabId = r.optionalInteger("tabId");
    m.browser = r.optionalText("browser");
    if (!r.ok()) {
        return tl::unexpected<Error>(r.error());
    }
    return m;
}

Result<QByteArray> YouTubeBridgeMessage::toJsonBytes() const
{
    auto object = toJson();
    if (!object) {
        return tl::unexpected<Error>(object.error());
    }
    return QJsonDocument(*object).toJson(QJsonDocument::Compact);
}

Result<YouTubeBridgeMessage> YouTubeBridgeMessage::fromJsonBytes(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        return fail(QString(WireJson::kDecodingError),
                    QStringLiteral("Not valid JSON at offset %1: %2.").arg(error.offset).arg(error.errorString()));
    }
    // Valid JSON such as [1] gets past the parser and is stopped here. document.object() would
    // return an empty object for it, and the error would then be about a missing type.
    if (!document.isObject()) {
        return fail(QString(WireJson::kDecodingError), QStringLiteral("A message must be a JSON object."));
    }
    return fromJson(document.object());
}

bool YouTubeSharedCommand::isFresh(qint64 nowMs) const
{
    // The limit itself still counts as fresh: a command stamped 2000 is fresh at 10000 (age 8000)
    // and stale at 10001.
    return nowMs - timestampMs <= YouTubeBridgeShared::staleCommandMaxAgeMs;
}

Result<QJsonObject> YouTubeSharedCommand::toJson() const
{
    QJsonObject o;
    o.insert(QLatin1String("id"), id);
    o.insert(QLatin1String("action"), youTubeBridgeCommandNameText(action));
    if (params) {
        auto encoded = params->toJson();
        if (!encoded) {
            return tl::unexpected<Error>(encoded.error());
        }
        o.insert(QLatin1String("params"), *encoded);
    }
    putText(o, "targetUUID", targetUUID);
    o.insert(QLatin1String("timestampMs"), timestampMs);
    return o;
}

Result<YouTubeSharedCommand> YouTubeSharedCommand::fromJson(const QJsonObject& object)
{
    WireReader r(object, QStringLiteral("shared command"));
    YouTubeSharedCommand c;
    c.id = r.requiredText("id");
    const QString actionText = r.requiredText("action");
    if (r.ok()) {
        const auto action = youTubeBridgeCommandNameFromText(actionText);
        if (!action) {
            // An unknown name is a failure here, unlike in YouTubeBridgeMessage, because `action`
            // is not optional and would otherwise keep its default, play.
            r.failWith("action", QStringLiteral("unknown command"));
        } else {
            c.action = *action;
        }
    }
    c.params = readNested<YouTubeBridgeCommandParams>(r, "params");
    c.targetUUID = r.optionalText("targetUUID");
    // Required because isFresh() measures the age from it; left at its default of 0, a command
    // would look long stale.
    c.timestampMs = r.requiredInteger("timestampMs");
    if (!r.ok()) {
        return tl::unexpected<Error>(r.error());
    }
    return c;
}

} // namespace larkspin
