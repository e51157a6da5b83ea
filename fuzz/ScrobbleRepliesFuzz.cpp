// libFuzzer target for what the scrobbling services and the queue files hand
// the app: the first byte picks a reader, the rest is its input. Every reader
// must finish without a crash or a hang and keep the promises checked below.
#include "scrobbling/LastFMPolicy.h"
#include "scrobbling/ListenBrainzPolicy.h"
#include "scrobbling/ScrobbleQueue.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace larkspin;

namespace {

void check(bool promise)
{
    if (!promise) {
        std::abort();
    }
}

void queueFile(const QByteArray& bytes, const QueueFileFormat& format)
{
    const auto entries = ScrobbleQueuePolicy::decode(bytes, format);
    if (!entries) {
        return;
    }
    // What was read writes back to what reads the same.
    check(ScrobbleQueuePolicy::decode(ScrobbleQueuePolicy::encode(*entries, format), format) == entries);
}

void lastfmReply(const QByteArray& bytes, int status)
{
    const auto reply = LastFMPolicy::parseReply(status, bytes);
    if (reply) {
        check(status >= 200 && status <= 299);
        const int accepted = LastFMPolicy::acceptedCount(*reply, 50);
        check(accepted >= 0 && accepted <= 50);
    }
}

void listenbrainzValidation(const QByteArray& bytes, int status)
{
    const auto name = ListenBrainzPolicy::parseValidation(status, bytes);
    check(!name || (status == 200 && !name->isEmpty()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    const int status = 100 + data[0] * 2;
    switch (data[0] % 4) {
    case 0:
        queueFile(bytes, {QStringLiteral("timestamp"), QStringLiteral("duration")});
        break;
    case 1:
        queueFile(bytes, {QStringLiteral("listenedAt"), QStringLiteral("durationMs")});
        break;
    case 2:
        lastfmReply(bytes, status);
        break;
    default:
        listenbrainzValidation(bytes, status);
        break;
    }
    return 0;
}
