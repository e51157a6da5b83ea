#include "net/HttpRequestHead.h"

#include <cstddef>
#include <cstdint>

// Any bytes a local peer may send to a loopback server: never a crash, and a
// head is only ever read from within the cap.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace larkspin::HttpRequestHead;
    const QByteArray buffer(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const bool readLinesWithinCap : {false, true}) {
        const Limits limits{256, readLinesWithinCap};
        const Verdict verdict = parse(buffer, limits);
        if (const Head* head = std::get_if<Head>(&verdict)) {
            qsizetype used = head->method.size() + head->target.size() + head->version.size();
            for (const auto& [name, value] : head->headers) {
                used += name.size() + value.size();
            }
            if (used > limits.maxHeadBytes || head->method.isEmpty() || head->target.isEmpty()) {
                __builtin_trap();
            }
        }
    }
    return 0;
}
