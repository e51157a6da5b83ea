#pragma once

#include "core/FrameRect.h"
#include "desktoplyrics/DesktopLyricsLayout.h"
#include "desktoplyrics/DesktopLyricsScene.h"

#include <QRectF>

#include <optional>

namespace larkspin {

// What draws one stage's lyrics. The stage factory puts the renderer's
// drawing into its stage window when it makes the pair, so the controller
// only lays it out, hands it scenes and takes it away. Main thread only.
class DesktopLyricsRendering {
public:
    virtual ~DesktopLyricsRendering() = default;

    // The stage's geometry and the display's device pixels per point. A scene
    // shown before the first layout waits for it.
    virtual void layout(const DesktopLyricsLayout::Metrics& metrics, double scale) = 0;
    virtual void show(const DesktopLyricsScene& scene) = 0;
    // Everything gone at once, without animation; the scene is forgotten.
    virtual void clear() = 0;
    // Starts the leaving fade; its length in seconds, 0 when nothing visible
    // was shown.
    virtual double fadeOut() = 0;
    // Where the current line's text lies (the next line's before the first),
    // in stage points from the stage's top left, y down; none without content.
    virtual std::optional<QRectF> textBounds() const = 0;
    // Animations running in the drawing now, for the hidden log line.
    virtual int animationCount() const = 0;
};

} // namespace larkspin
