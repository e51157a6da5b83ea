#pragma once

#include "desktoplyrics/DesktopLyricsCinemaMotion.h"
#include "desktoplyrics/DesktopLyricsLayout.h"
#include "desktoplyrics/DesktopLyricsTimeline.h"
#include "desktoplyrics/LayerNode.h"
#include "lyrics/LyricLine.h"

#include <QList>

#include <array>
#include <optional>

// What a stage does while nothing is sung: three dots that light one after
// another through a long gap and go out just before the next line, and the
// fade that takes the stage away some seconds after the last line.
namespace larkspin::DesktopLyricsCinemaWaiting {

// The dots for `window` (none: hidden), under a current line of heldRows
// rows, or where the first line will be before it (no rows); lit in step
// with the clock while it runs, else a still frame at `lyric`.
void scheduleDots(const std::array<LayerPtr, 3>& dots, const std::optional<DesktopLyricsTimeline::TimeWindow>& window,
                  std::optional<int> heldRows, double lyric, const DesktopLyricsCinemaMotion::LyricClock& clock,
                  const std::optional<DesktopLyricsLayout::Metrics>& metrics, double scale);

// Holds `layer` shown until 10 s after the shown line ends (15 s after the
// last line, 10 s after the first line's start before it), in media time at
// the clock's rate, or 310 s while the clock stands; then fades it out over
// half a second.
void scheduleExpiry(LayerNode& layer, const QList<LyricLine>& lines, qint64 shown,
                    const DesktopLyricsCinemaMotion::LyricClock& clock, double now);

} // namespace larkspin::DesktopLyricsCinemaWaiting
