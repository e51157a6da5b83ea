// libFuzzer target: any bytes, read as UTF-8 LRC text, must parse without a
// crash or a hang, into lines that keep the parser's promises.
#include "lyrics/LRCParser.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<larkspin::LyricLine> lines = larkspin::LRCParser::parse(text);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const larkspin::LyricLine& line = lines[i];
        if (line.text.isEmpty() || line.timeSeconds < 0 || (i > 0 && lines[i - 1].timeSeconds > line.timeSeconds)) {
            std::abort();
        }
        if (line.words) {
            if (line.words->size() < 2 || line.words->front().charEnd < 1) {
                std::abort();
            }
            for (qsizetype w = 1; w < line.words->size(); ++w) {
                if ((*line.words)[w].charEnd <= (*line.words)[w - 1].charEnd) {
                    std::abort();
                }
            }
        }
        if (line.singingEndSeconds && *line.singingEndSeconds <= line.timeSeconds) {
            std::abort();
        }
    }
    return 0;
}
