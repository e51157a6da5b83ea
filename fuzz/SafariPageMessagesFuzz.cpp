// Feeds arbitrary JSON objects, as page scripts and the containing app would
// send them, to the Safari extension's message converters. Whatever state or
// acknowledgement comes out must be writable and fit one frame the app reads.
#include "bridge/wire/YouTubeBridgeConstants.h"
#include "safari-extension/SafariPageMessagePolicy.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace larkspin;

namespace {

void mustFit(const Result<QJsonObject>& object)
{
    if (!object || QJsonDocument(*object).toJson(QJsonDocument::Compact).size()
                       > YouTubeBridgeConstants::kMaximumFrameBytes) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!document.isObject()) {
        return 0;
    }
    const QVariantMap map = document.object().toVariantMap();
    using namespace SafariPageMessagePolicy;
    if (const auto state = tabState(map, 1'700'000'000'000)) {
        mustFit(state->toJson());
        (void)stateSignature(*state);
        (void)timeBucket(state->currentTime);
    }
    if (const auto ack = commandAck(map, 1'700'000'000'000); ack && ack->state) {
        mustFit(ack->state->toJson());
    }
    if (const auto p = params(map)) {
        (void)commandSignature(YouTubeBridgeCommandName::seekBy, p, QString(), QString());
        (void)paramsUserInfo(*p);
    }
    (void)appConnect(map);
    (void)appCommand(map);
    return 0;
}
