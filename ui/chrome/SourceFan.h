#pragma once

#include "core/PlaybackSource.h"
#include "ui/chrome/SourceSwitcherOption.h"

#include <QPointF>
#include <QRectF>

#include <functional>
#include <optional>
#include <vector>

class QWindow;

namespace larkspin {

class SourcePickerModel;

// The source fan as the source button uses it: a window of round source
// tiles hanging below the button, outside the button's own window.
// Positions are Qt's global screen coordinates (top-left origin).
class SourceFan {
public:
    virtual ~SourceFan() = default;
    // Lays the tiles out below the button and shows them attached to
    // `parent`; false when it declines (no tiles, no window, no screen, no
    // room below), and then nothing has changed. A choice made in the fan goes to
    // `onSelect`, replacing the previous showing's.
    virtual bool show(const std::vector<SourceSwitcherOption>& options, PlaybackSource current,
                      const QRectF& buttonOnScreen, QWindow* parent,
                      std::function<void(PlaybackSource)> onSelect) = 0;
    // Takes the fan off screen; safe at any time.
    virtual void hide() = 0;
    virtual SourcePickerModel& model() = 0;
    // The tile under a global screen point, if any.
    virtual std::optional<PlaybackSource> sourceAt(QPointF globalPoint) const = 0;
};

} // namespace larkspin
