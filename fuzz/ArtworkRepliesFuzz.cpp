// libFuzzer target: any bytes as a reply of the iTunes Search API, of the
// MusicBrainz web service (recording and release searches) or of the Cover
// Art Archive. Each parser answers a value or a coded error without a crash
// or a hang, and what it answers can be used by the next step.
#include "artwork/ItunesSearchPolicy.h"
#include "artwork/MusicBrainzPolicy.h"

#include <QByteArray>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void checkAnswer(const larkspin::Result<std::optional<QString>>& answer)
{
    if (!answer && answer.error().code.isEmpty()) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace larkspin;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    const auto items = ItunesSearchPolicy::parseResponse(bytes);
    if (!items && items.error().code.isEmpty()) {
        std::abort();
    }
    if (items) {
        // Whatever came back can be scored and turned into links.
        const auto best = ItunesSearchPolicy::bestMatch(*items, QStringLiteral("Song"), QStringLiteral("Artist"));
        if (best && (best->index < 0 || best->index >= items->size())) {
            std::abort();
        }
        for (const auto& item : *items) {
            (void)ItunesSearchPolicy::buildMatch(item, QStringLiteral("us"), QStringLiteral("https://music.test/"));
        }
    }
    checkAnswer(MusicBrainzPolicy::parseRecordingReply(bytes));
    checkAnswer(MusicBrainzPolicy::parseReleaseReply(bytes));
    checkAnswer(MusicBrainzPolicy::parseCoverArtReply(bytes));
    return 0;
}
