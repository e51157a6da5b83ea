// libFuzzer target: any bytes, read as UTF-8 path data, must parse without a
// crash or a hang into a path of finite coordinates only (a number too large
// for a double, such as 1e999, reads as 0).
#include "ui/seasonal/SeasonalSVG.h"

#include <QPainterPath>
#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QPainterPath path = larkspin::SeasonalSVG::path(text);
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (!std::isfinite(e.x) || !std::isfinite(e.y)) {
            std::abort();
        }
    }
    // Every number token is one element at most: the parse is linear.
    if (path.elementCount() > 3 * text.size() + 3) {
        std::abort();
    }
    return 0;
}
