#pragma once

#include "core/FrameRect.h"

#include <QList>
#include <QPointF>
#include <Qt>

#include <optional>

// Where the quick-search panel sits and what its keys do. Pure: the frames
// are in bottom-left coordinates, the keys are Qt's.
namespace larkspin::QuickSearchPanelPolicy {

inline constexpr double kWidth = 560;
inline constexpr double kCornerRadius = 18;
// The top edge sits this share of the visible height below its top.
inline constexpr double kTopInset = 0.22;

// The top edge while shown: fixed, so the panel grows and shrinks downwards.
double anchorTop(const std::optional<FrameRect>& visible);

// Centred, 560 wide, the top at anchorTop; it stops growing downwards at the
// bottom of the visible area and grows upwards from there.
FrameRect targetFrame(double height, const std::optional<FrameRect>& visible, double anchorTop);

// The first screen whose full frame holds the point (its maximum edges are
// outside); none when no screen does.
std::optional<qsizetype> screenUnder(const QList<FrameRect>& screens, QPointF point);

enum class Mode { search, recognising };

struct KeyAction {
    enum class Kind { passOn, consume, switchSource, submit, escape, moveHighlight };
    Kind kind = Kind::passOn;
    int value = 0; // the source number (1-5) or the highlight step

    bool operator==(const KeyAction&) const = default;
};

// The key table. `command` is the modifier that stands for Command (Ctrl on
// Linux); `preedit` is true while an input method composes in the field.
KeyAction keyAction(int key, Qt::KeyboardModifiers modifiers, bool preedit, Mode mode,
                    Qt::KeyboardModifier command = Qt::ControlModifier);

} // namespace larkspin::QuickSearchPanelPolicy
