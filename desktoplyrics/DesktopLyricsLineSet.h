#pragma once

#include "desktoplyrics/DesktopLyricsCinema.h"
#include "desktoplyrics/DesktopLyricsLineLayer.h"
#include "desktoplyrics/DesktopLyricsLineMotion.h"
#include "desktoplyrics/DesktopLyricsScene.h"

#include <QString>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>

// The line layers a stage shows, by line index: how a new song's lines
// rise in, and how lines leave the stack, at once or retired after a delay
// by an animation whose end takes the line off the stack. Main thread.
namespace larkspin::DesktopLyricsLineSet {

using LinePtr = std::shared_ptr<DesktopLyricsLineLayer>;
using Lines = std::map<qint64, LinePtr>;

// A new song's lines rise into their slots from one gap lower, slightly
// smaller and with the depth of the slot below their own, 0.15 s after the
// old ones began to leave; only the visible slots.
void riseAll(Lines& lines, const std::map<qint64, DesktopLyricsCinema::Slot>& assigned, double gap,
             const DesktopLyricsLineMotion::MoveGeometry& geometry, double now,
             const DesktopLyricsCinema::FrameRate& rate);

// Takes the line of `index` out of `lines` and off the stack, its
// animations gone.
void remove(Lines& lines, qint64 index);
void removeAll(Lines& lines);
// Removes every line `keep` does not want.
void removeUnless(Lines& lines, const std::function<bool(qint64 index)>& keep);

// Every line leaves: blurred and faded over 0.3 s, then retired, when
// `depart`; else off the stack at once. `lines` is empty afterwards.
void leaveAll(Lines& lines, bool depart, double now, const DesktopLyricsCinema::FrameRate& rate);

// Forgets the line (unless a newer layer took its index) and takes it off
// the stack `after` seconds from now.
void retire(Lines& lines, const LinePtr& line, double after, double now);

// Every layer of the stack but the dots, retiring lines too.
void sweep(LayerNode& stack, const std::array<LayerPtr, 3>& dots);

// "desktop: line N late=Nms" for the scene's current line at lyric time
// `lyric`; "late=unknown" when the lateness is not a finite whole number of
// milliseconds; none for an index outside the lines.
std::optional<QString> lateLine(const DesktopLyricsScene& scene, double lyric);

} // namespace larkspin::DesktopLyricsLineSet
