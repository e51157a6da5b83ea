#include "desktoplyrics/DesktopLyricsTimeline.h"

#include <algorithm>

namespace larkspin::DesktopLyricsTimeline {

double lineEnd(const QList<LyricLine>& lines, qsizetype index)
{
    if (index < 0 || index >= lines.size()) {
        return 0;
    }
    const LyricLine& line = lines[index];
    if (index + 1 < lines.size()) {
        return std::max(lines[index + 1].timeSeconds, line.timeSeconds);
    }
    if (line.singingEndSeconds && *line.singingEndSeconds > line.timeSeconds) {
        return *line.singingEndSeconds;
    }
    return line.timeSeconds + 5;
}

} // namespace larkspin::DesktopLyricsTimeline
