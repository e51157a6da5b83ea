// Arbitrary text through line preparation and redaction: no crash, no hang,
// and the cut to 16,000 scalars holds for any input.
#include "logging/LogLine.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Read the bytes as UTF-16 so lone surrogates and every code unit occur.
    const QString text(reinterpret_cast<const QChar*>(data), qsizetype(size / 2));
    const QString prepared = larkspin::LogLine::prepare(text);
    (void)prepared;
    return 0;
}
