#pragma once

#include <QList>

namespace larkspin::LevelBarsPolicy {

// The status line's dancing bars: new levels every kTickMs, and an ease to
// them in kEaseSteps whole-point steps over kEaseMs.
inline constexpr int kTickMs = 280;
inline constexpr int kEaseMs = 250;
inline constexpr int kEaseSteps = 2;
// How long past a due tick the bars' own timer waits for the step beside
// them that takes it: more than a scrolling title's 67 ms between steps.
inline constexpr int kPacedSlackMs = 100;

// A level from 0.2 to 1.0, both ends included, from `unit` in [0, 1).
double level(double unit);

// The heights drawn `t` of the way (0 to 1, slow at both ends) from `from`
// to `levels` of a bar `maxHeight` tall, in whole points. A bar `from` does
// not name starts at 0.
QList<int> eased(const QList<int>& from, const QList<qreal>& levels, double maxHeight, double t);

// The ease's steps due `elapsedMs` into it: 0 to kEaseSteps.
int dueEaseSteps(double elapsedMs);

// When the tick after one taken at `now` is due: on the beat from `due`,
// unless that fell more than a tick behind.
double nextTick(double due, double now);

} // namespace larkspin::LevelBarsPolicy
