#pragma once

#include <QString>

// The seek row under a layout's titles: elapsed time, bar, remaining time.
// Pure.
namespace larkspin::SeekRowPolicy {

struct SeekRow {
    bool live = false;
    QString elapsed;
    QString remaining;
    double barWidth = 0;
    bool operator==(const SeekRow&) const = default;
};

// `progress` is the bar's fraction (the drag's while one runs); a duration
// or width that is not a finite number counts as 0. A resting row (an ad
// holds the song) is never live.
SeekRow seekRow(double duration, double progress, double width, bool rests);

} // namespace larkspin::SeekRowPolicy
