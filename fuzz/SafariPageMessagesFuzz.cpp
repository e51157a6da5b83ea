// Feeds arbitrary message maps, as page scripts and the containing app would
// send them, to the Safari extension's message converters. Whatever state
// comes out, alone or in an acknowledgement, must be writable and cut as the
// app cuts what it receives.
//
// The maps are built from the bytes directly rather than parsed from JSON:
// Safari hands over values JSON cannot carry (integers beside doubles, NaN,
// infinities), and the fuzzer sees no coverage inside Qt's JSON parser, so
// it would seldom get past it to the converters.
#include "bridge/wire/YouTubeBridgeConstants.h"
#include "safari-extension/SafariPageMessagePolicy.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantList>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>

using namespace larkspin;

namespace {

// Every key the converters read, so that most maps say something to them.
const char* const kKeys[] = {
    "adSkip",       "adSkipIn",  "allowFocus",        "captionsEnabled", "channel",          "command",
    "commandId",    "currentTime", "duration",        "error",           "fullscreenEnabled", "isAdPlaying",
    "issuedAt",     "lastUserPauseAtMs", "muted",     "ok",              "origin",           "params",
    "pauseDiagnostic", "percent", "playbackPolicy",   "playbackRate",    "playing",          "port",
    "rate",         "readyState", "reason",           "repeatMode",      "seconds",          "seq",
    "state",        "t",          "targetUuid",       "theaterEnabled",  "title",            "token",
    "url",          "uuid",       "v",                "videoId",         "volume",
};

QString someText(FuzzedDataProvider& in)
{
    switch (in.ConsumeIntegralInRange(0, 5)) {
    case 0:
        return QStringLiteral("https://www.youtube.com/watch?v=abcdefghijk");
    case 1:
        // Up to past the largest frame the app reads, so one text left uncut shows.
        return QString(in.ConsumeIntegralInRange(0, 1'100'000), QLatin1Char('x'));
    case 2:
        return QStringLiteral("pause");
    default:
        return QString::fromUtf8(QByteArray::fromStdString(in.ConsumeRandomLengthString(64)));
    }
}

double someNumber(FuzzedDataProvider& in)
{
    switch (in.ConsumeIntegralInRange(0, 6)) {
    case 0:
        return std::numeric_limits<double>::quiet_NaN();
    case 1:
        return std::numeric_limits<double>::infinity();
    case 2:
        return -std::numeric_limits<double>::infinity();
    case 3:
        return std::numeric_limits<double>::max();
    case 4:
        return 9.3e18; // just past what 64 bits hold
    default:
        return in.ConsumeFloatingPoint<double>();
    }
}

QVariantMap someMap(FuzzedDataProvider& in, int depth);

QVariant someValue(FuzzedDataProvider& in, int depth)
{
    switch (in.ConsumeIntegralInRange(0, depth > 0 ? 8 : 6)) {
    case 0:
        return in.ConsumeBool();
    case 1:
        return in.ConsumeIntegral<int>();
    case 2:
        return QVariant::fromValue(in.ConsumeIntegral<qint64>());
    case 3:
        return QVariant::fromValue(in.ConsumeIntegral<quint64>());
    case 4:
        return someNumber(in);
    case 5:
        return someText(in);
    case 6:
        return QVariant();
    case 7:
        return QVariantList{someValue(in, depth - 1), someValue(in, depth - 1)};
    default:
        return someMap(in, depth - 1);
    }
}

QVariantMap someMap(FuzzedDataProvider& in, int depth)
{
    QVariantMap map;
    const int entries = in.ConsumeIntegralInRange(0, 24);
    for (int i = 0; i < entries && in.remaining_bytes() > 0; ++i) {
        const QString key = in.ConsumeBool()
            ? QString::fromLatin1(kKeys[in.ConsumeIntegralInRange<size_t>(0, std::size(kKeys) - 1)])
            : QString::fromUtf8(QByteArray::fromStdString(in.ConsumeRandomLengthString(12)));
        map.insert(key, someValue(in, depth));
    }
    return map;
}

qsizetype frameBytes(const YouTubeTabState& state)
{
    const auto object = state.toJson();
    return object ? QJsonDocument(*object).toJson(QJsonDocument::Compact).size() : -1;
}

// A converted state is writable, its texts are already cut as the app cuts
// them, and only the two free texts the app keeps whole ("reason",
// "origin") can still make it a frame too large, which the writer drops.
void mustBeWritable(YouTubeTabState state)
{
    if (frameBytes(state) < 0 || !(state.sanitized() == state)) {
        std::abort();
    }
    state.eventReason.reset();
    state.eventOrigin.reset();
    if (frameBytes(state) > YouTubeBridgeConstants::kMaximumFrameBytes) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const std::optional<QVariantMap> map =
        in.ConsumeIntegralInRange(0, 15) == 0 ? std::nullopt : std::optional(someMap(in, 2));
    using namespace SafariPageMessagePolicy;
    if (const auto state = tabState(map, 1'700'000'000'000)) {
        mustBeWritable(*state);
        (void)stateSignature(*state);
        (void)timeBucket(state->currentTime);
    }
    if (const auto ack = commandAck(map, 1'700'000'000'000); ack && ack->state) {
        mustBeWritable(*ack->state);
    }
    if (const auto p = params(map)) {
        (void)commandSignature(YouTubeBridgeCommandName::seekBy, p, QString(), QString());
        (void)paramsUserInfo(*p);
    }
    (void)appConnect(map);
    (void)appCommand(map);
    return 0;
}
