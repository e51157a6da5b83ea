/*
 * Turns the untyped maps from pages and the app into typed values, and builds the texts by which
 * repeats are recognised. The small readers accept a key only if its value has the expected type,
 * and give nullopt otherwise. tabState, commandAck, params, appConnect and appCommand are built on
 * them: a missing key field rejects the whole message, while a bad optional field falls back to a
 * default or stays unset. Out-of-range numbers are discarded, not moved to the nearest limit.
 * Nothing here keeps state; the current time is passed in by the caller.
 */
#include "safari-extension/SafariPageMessagePolicy.h"

#include "bridge/wire/WireReader.h"
#include "core/async/NumberPolicy.h"

#include <cerrno>
#include <cmath>
#include <limits>

namespace larkspin::SafariPageMessagePolicy {

namespace {

// Counters and identifiers: whole numbers a double holds exactly, as the app
// reads them.
constexpr qint64 kLargestCount = qint64(1) << 53;

// Bool is not in the list, so true is not read as the number 1.
bool isIntegerKind(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isFloatingKind(const QVariant& value)
{
    return value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
}

std::optional<qint64> integerOf(const QVariant& value)
{
    if (value.typeId() == QMetaType::ULongLong || value.typeId() == QMetaType::ULong) {
        const qulonglong unsignedValue = value.toULongLong();
        // An unsigned value above the signed maximum is refused; converted, it would turn
        // negative.
        if (unsignedValue > static_cast<qulonglong>(std::numeric_limits<qint64>::max())) {
            return std::nullopt;
        }
        return static_cast<qint64>(unsignedValue);
    }
    return value.toLongLong();
}

// Cut toward zero, compared as doubles before any conversion.
std::optional<qint64> truncated(double value)
{
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    const double whole = std::trunc(value);
    // The limits are -2^63, included, and 2^63, excluded. The largest qint64 has no exact double,
    // so the upper test uses the next power of two. Converting a double outside this range would
    // be undefined behaviour.
    if (whole < -9223372036854775808.0 || whole >= 9223372036854775808.0) {
        return std::nullopt;
    }
    return static_cast<qint64>(whole);
}

// A missing key gives nullopt, but a value of blanks gives an empty string. Callers that want both
// treated as missing wrap this in nonEmpty.
std::optional<QString> trimmedText(const QVariantMap& map, const QString& key)
{
    auto value = text(map, key);
    if (value) {
        *value = value->trimmed();
    }
    return value;
}

std::optional<QString> nonEmpty(std::optional<QString> value)
{
    if (value && value->isEmpty()) {
        return std::nullopt;
    }
    return value;
}

// Both ends are allowed. A readyState of 7 against 0 to 4 becomes nullopt, and the caller's
// value_or then makes it 0, not 4.
std::optional<qint64> within(std::optional<qint64> value, qint64 low, qint64 high)
{
    if (value && (*value < low || *value > high)) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> seconds(const QVariantMap& map, const QString& key)
{
    const auto value = number(map, key);
    return value && NumberPolicy::isPlausibleSeconds(*value) ? value : std::nullopt;
}

// Both ends are allowed. A volume of 1.0 passes; 1.2 gives nullopt.
std::optional<double> between(std::optional<double> value, double low, double high)
{
    return value && *value >= low && *value <= high ? value : std::nullopt;
}

std::optional<QString> cutText(const QVariantMap& map, const QString& key, qsizetype limit)
{
    auto value = text(map, key);
    if (value) {
        *value = WireJson::graphemeLeft(*value, limit);
    }
    return value;
}

QString flagText(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// Halves away from zero; a value with no integer form shows as "-", so
// equal values still give equal text.
QString roundedText(double value)
{
    const auto whole = NumberPolicy::rounded(value, std::numeric_limits<qint64>::min(),
                                             std::numeric_limits<qint64>::max());
    return whole ? QString::number(*whole) : QStringLiteral("-");
}

QString numberText(const std::optional<double>& value)
{
    // Seventeen significant digits are enough to tell any two different doubles apart, so a small
    // change in a parameter still changes the signature.
    return value ? QString::number(*value, 'g', 17) : QStringLiteral("-1");
}

} // namespace

// No conversion is done: a number under the key gives nullopt, not its digits.
std::optional<QString> text(const QVariantMap& map, const QString& key)
{
    const auto it = map.constFind(key);
    if (it == map.constEnd() || it->typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return it->toString();
}

// Strict as well: 1 or "true" gives nullopt. The caller can tell a flag that was not sent from one
// that is false.
std::optional<bool> flag(const QVariantMap& map, const QString& key)
{
    const auto it = map.constFind(key);
    if (it == map.constEnd() || it->typeId() != QMetaType::Bool) {
        return std::nullopt;
    }
    return it->toBool();
}

// Accepts integer and floating values, but neither numeric text nor booleans. NaN and infinity
// give nullopt, so the range checks that follow see finite numbers.
std::optional<double> number(const QVariantMap& map, const QString& key)
{
    const auto it = map.constFind(key);
    if (it == map.constEnd() || !(isIntegerKind(*it) || isFloatingKind(*it))) {
        return std::nullopt;
    }
    const double value = it->toDouble();
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// A fraction is cut off, not refused: 3.9 gives 3 and -3.9 gives -3. Use wholeInteger where a
// fraction should make the value invalid.
std::optional<qint64> integer(const QVariantMap& map, const QString& key)
{
    const auto it = map.constFind(key);
    if (it == map.constEnd()) {
        return std::nullopt;
    }
    if (isIntegerKind(*it)) {
        return integerOf(*it);
    }
    if (isFloatingKind(*it)) {
        return truncated(it->toDouble());
    }
    return std::nullopt;
}

std::optional<qint64> wholeInteger(const QVariantMap& map, const QString& key)
{
    const auto it = map.constFind(key);
    if (it == map.constEnd()) {
        return std::nullopt;
    }
    if (isIntegerKind(*it)) {
        return integerOf(*it);
    }
    // 8080.0 is accepted and 8080.5 refused. NaN fails this comparison because it equals nothing;
    // infinity passes it and is then refused by truncated.
    if (isFloatingKind(*it) && std::trunc(it->toDouble()) == it->toDouble()) {
        return truncated(it->toDouble());
    }
    return std::nullopt;
}

// Only a non-empty url is required. The other fields are read one by one, so a single bad value
// costs that field and not the whole state.
std::optional<YouTubeTabState> tabState(const std::optional<QVariantMap>& userInfo, qint64 nowMs)
{
    if (!userInfo) {
        return std::nullopt;
    }
    const QVariantMap& m = *userInfo;
    const auto url = text(m, QStringLiteral("url"));
    if (!url || url->isEmpty()) {
        return std::nullopt;
    }
    YouTubeTabState s;
    s.uuid = nonEmpty(trimmedText(m, QStringLiteral("uuid")));
    s.url = *url;
    s.videoID = nonEmpty(trimmedText(m, QStringLiteral("videoId")));
    s.title = text(m, QStringLiteral("title")).value_or(QString());
    if (s.title.isEmpty()) {
        s.title = QStringLiteral("YouTube");
    }
    s.channel = text(m, QStringLiteral("channel"));
    s.duration = seconds(m, QStringLiteral("duration")).value_or(0);
    s.currentTime = seconds(m, QStringLiteral("currentTime")).value_or(0);
    s.playing = flag(m, QStringLiteral("playing")).value_or(false);
    s.isAdPlaying = flag(m, QStringLiteral("isAdPlaying")).value_or(false);
    // The order matters here: adSkip is derived with the help of isAdPlaying, and adSkipIn with
    // the help of adSkip, so each must be set before the next line.
    s.adSkip = YouTubeTabState::adSkipFrom(text(m, QStringLiteral("adSkip")), s.isAdPlaying);
    s.adSkipIn = YouTubeTabState::adSkipSeconds(number(m, QStringLiteral("adSkipIn")), s.adSkip);
    s.readyState = within(integer(m, QStringLiteral("readyState")), 0, 4).value_or(0);
    s.volume = between(number(m, QStringLiteral("volume")), 0, 1).value_or(0);
    s.muted = flag(m, QStringLiteral("muted")).value_or(false);
    // A rate outside 0 to 16 becomes normal speed, 1.0, while a volume out of range becomes 0.
    s.playbackRate = between(number(m, QStringLiteral("playbackRate")), 0, 16).value_or(1.0);
    s.captionsEnabled = flag(m, QStringLiteral("captionsEnabled")).value_or(false);
    s.theaterEnabled = flag(m, QStringLiteral("theaterEnabled")).value_or(false);
    s.fullscreenEnabled = flag(m, QStringLiteral("fullscreenEnabled")).value_or(false);
    s.eventReason = nonEmpty(trimmedText(m, QStringLiteral("reason")));
    s.eventOrigin = nonEmpty(trimmedText(m, QStringLiteral("origin")));
    s.playbackPolicy = cutText(m, QStringLiteral("playbackPolicy"), 40);
    s.pauseDiagnostic = cutText(m, QStringLiteral("pauseDiagnostic"), 160);
    s.lastUserPauseAtMs = within(integer(m, QStringLiteral("lastUserPauseAtMs")), 0, NumberPolicy::kLatestTimestampMs);
    s.seq = within(integer(m, QStringLiteral("seq")), 0, kLargestCount).value_or(0);
    // The page's own time is kept if plausible; otherwise the time of receipt stands in.
    // forwardMostRecentState compares this value to find the newest state.
    s.updatedAtMs = within(integer(m, QStringLiteral("t")), 0, NumberPolicy::kLatestTimestampMs).value_or(nowMs);
    s.csVersion = within(integer(m, QStringLiteral("v")), 0, kLargestCount);
    return s.sanitized();
}

// Needs a commandId with more than blanks in it, since the ack could not be matched to a command
// otherwise. A missing or mistyped ok counts as a failure.
std::optional<YouTubeCommandAck> commandAck(const std::optional<QVariantMap>& userInfo, qint64 nowMs)
{
    if (!userInfo) {
        return std::nullopt;
    }
    const QVariantMap& m = *userInfo;
    const auto commandId = nonEmpty(trimmedText(m, QStringLiteral("commandId")));
    if (!commandId) {
        return std::nullopt;
    }
    YouTubeCommandAck ack;
    ack.commandId = *commandId;
    ack.ok = flag(m, QStringLiteral("ok")).value_or(false);
    ack.error = nonEmpty(trimmedText(m, QStringLiteral("error")));
    ack.seq = within(integer(m, QStringLiteral("seq")), 0, kLargestCount).value_or(0);
    const auto state = m.constFind(QStringLiteral("state"));
    // The state is optional. If it is absent, is not a map or has no url, the ack is still valid
    // and simply carries no state.
    if (state != m.constEnd() && state->typeId() == QMetaType::QVariantMap) {
        ack.state = tabState(state->toMap(), nowMs);
    }
    // This is the time of receipt; a time sent by the page is used only inside the nested state.
    ack.updatedAtMs = nowMs;
    return ack;
}

// A missing or empty map means no params at all. A map without a usable key still gives an object,
// with all its fields unset. Values are checked for type here, not for range.
std::optional<YouTubeBridgeCommandParams> params(const std::optional<QVariantMap>& userInfo)
{
    if (!userInfo || userInfo->isEmpty()) {
        return std::nullopt;
    }
    const QVariantMap& m = *userInfo;
    YouTubeBridgeCommandParams p;
    p.seconds = number(m, QStringLiteral("seconds"));
    p.percent = number(m, QStringLiteral("percent"));
    p.volume = number(m, QStringLiteral("volume"));
    p.rate = number(m, QStringLiteral("rate"));
    p.url = text(m, QStringLiteral("url"));
    p.repeatMode = text(m, QStringLiteral("repeatMode"));
    p.allowFocus = flag(m, QStringLiteral("allowFocus"));
    return p;
}

// The reverse of params. Unset fields leave no key behind, so the page script can tell "not given"
// from 0 or false: allowFocus set to false is written, allowFocus unset is not.
QVariantMap paramsUserInfo(const YouTubeBridgeCommandParams& p)
{
    QVariantMap m;
    const auto put = [&m](const char* key, const auto& value) {
        if (value) {
            m.insert(QLatin1String(key), *value);
        }
    };
    put("seconds", p.seconds);
    put("percent", p.percent);
    put("volume", p.volume);
    put("rate", p.rate);
    put("url", p.url);
    put("repeatMode", p.repeatMode);
    put("allowFocus", p.allowFocus);
    return m;
}

// Joins what makes two commands the same. A command with no target, seconds of 10 and id a1 gives
// its name followed by |*|10|-1|-1|-1|||a1. allowFocus and the issue time are left out, so
// commands that differ only in those count as repeats.
QString commandSignature(YouTubeBridgeCommandName command, const std::optional<YouTubeBridgeCommandParams>& params,
                         const QString& target, const QString& commandID)
{
    const YouTubeBridgeCommandParams p = params.value_or(YouTubeBridgeCommandParams{});
    return QStringList{youTubeBridgeCommandNameText(command),
                       target.isEmpty() ? QStringLiteral("*") : target,
                       numberText(p.seconds),
                       numberText(p.percent),
                       numberText(p.volume),
                       numberText(p.rate),
                       p.url.value_or(QString()),
                       p.repeatMode.value_or(QString()),
                       commandID}
        .join(QLatin1Char('|'));
}

// Covers what should trigger an update at once when it changes. currentTime, seq and updatedAtMs
// are left out on purpose of that rule: they move on during normal playback and would make every
// state look new. Volume and rate are compared in hundredths, so volumes 0.496 and 0.504 both give
// 50, and duration in whole seconds.
QString stateSignature(const YouTubeTabState& s)
{
    return QStringList{s.uuid.value_or(QString()),
                       s.url,
                       s.title,
                       s.channel.value_or(QString()),
                       flagText(s.playing),
                       flagText(s.isAdPlaying),
                       youTubeAdSkipText(s.adSkip),
                       s.adSkipIn ? QString::number(*s.adSkipIn) : QString(),
                       flagText(s.muted),
                       roundedText(s.volume * 100),
                       roundedText(s.playbackRate * 100),
                       s.videoID.value_or(QString()),
                       s.repeatMode.value_or(QString()),
                       flagText(s.captionsEnabled),
                       flagText(s.theaterEnabled),
                       flagText(s.fullscreenEnabled),
                       roundedText(s.duration)}
        .join(QLatin1Char('|'));
}

// Numbers the half seconds of playback: 12.4 falls in bucket 24 and 12.5 in bucket 25. Negative or
// non-finite positions count as 0.
qint64 timeBucket(double currentTime)
{
    const double position = std::isfinite(currentTime) && currentTime >= 0 ? currentTime : 0;
    return truncated(std::floor(position * 2)).value_or(0);
}

std::optional<AppConnect> appConnect(const std::optional<QVariantMap>& userInfo)
{
    if (!userInfo) {
        return std::nullopt;
    }
    const auto token = text(*userInfo, QStringLiteral("token"));
    const auto port = wholeInteger(*userInfo, QStringLiteral("port"));
    // The port range is checked before the cast to quint16; 65536 would otherwise wrap to 0.
    if (!token || token->isEmpty() || !port || *port < 1 || *port > 65535) {
        return std::nullopt;
    }
    return AppConnect{*token, static_cast<quint16>(*port)};
}

std::optional<AppCommand> appCommand(const std::optional<QVariantMap>& userInfo)
{
    if (!userInfo || userInfo->isEmpty()) {
        return std::nullopt;
    }
    const QVariantMap& m = *userInfo;
    const auto name = text(m, QStringLiteral("command"));
    // A name that does not map to a known command rejects the whole request, as a missing one
    // does.
    const auto command = name ? youTubeBridgeCommandNameFromText(*name) : std::nullopt;
    if (!command) {
        return std::nullopt;
    }
    AppCommand c;
    c.command = *command;
    const auto params = m.constFind(QStringLiteral("params"));
    if (params != m.constEnd() && params->typeId() == QMetaType::QVariantMap) {
        // The namespace is spelled out because the local variable params hides the function of
        // that name.
        c.params = SafariPageMessagePolicy::params(params->toMap());
    }
    // Either of these may come out as an empty string. broadcastCommandToAllPages reads an empty
    // target as no target.
    c.targetUUID = trimmedText(m, QStringLiteral("targetUuid"));
    c.commandID = trimmedText(m, QStringLiteral("commandId"));
    c.issuedAtMs = within(integer(m, QStringLiteral("issuedAt")), 0, NumberPolicy::kLatestTimestampMs);
    return c;
}

// Either the code or the text is enough. onConnectionLost passes no code, and nullopt equals
// neither constant, so there the description alone decides.
bool isTransientReceiveError(std::optional<int> posixCode, const QString& description)
{
    return posixCode == ENOMSG || posixCode == ENODATA
        || description.contains(QLatin1String("No message available on STREAM"))
        || description.contains(QStringLiteral("rawValue: %1").arg(ENODATA));
}

} // namespace larkspin::SafariPageMessagePolicy
