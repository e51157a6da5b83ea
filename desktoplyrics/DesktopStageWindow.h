#pragma once

#include "core/FrameRect.h"
#include "desktoplyrics/DesktopLyricsRendering.h"
#include "desktoplyrics/DesktopScreen.h"

#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace larkspin {

// The window of one display's stage: borderless, transparent, click-through,
// never focused, showing what lies under ordinary windows. Main thread only.
class DesktopStageWindow : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~DesktopStageWindow() override = default;

    virtual std::uint32_t displayID() const = 0;
    // Bottom-left coordinates.
    virtual FrameRect frame() const = 0;
    // Moves to the frame; glides there when asked and only the position
    // changes. Then sets the drawing's scale and fits it to the window.
    virtual void place(const FrameRect& frame, double scale, bool glide) = 0;
    virtual void orderFrontRegardless() = 0;
    virtual void orderOut() = 0;
    virtual void close() = 0;
    // The window system's number and the stacking level, for log lines.
    virtual quint64 windowNumber() const = 0;
    virtual QString level() const = 0;
    // Leaves these frames (bottom-left coordinates) of other windows
    // uncovered; empty covers nothing. A stage that lies below the other
    // windows needs none and lets them be.
    virtual void setCutOuts(const QList<FrameRect>& frames) = 0;
    // Ordered in, but the window system shows none of it.
    virtual bool isOccluded() const = 0;

signals:
    void occlusionChanged();
};

// Makes each stage's window with its renderer's drawing inside, or answers
// that no stage can be made on this desktop.
class DesktopStageFactory {
public:
    struct Stage {
        std::unique_ptr<DesktopStageWindow> window;
        std::unique_ptr<DesktopLyricsRendering> renderer;
    };

    virtual ~DesktopStageFactory() = default;

    // Empty when stages can be made, else why not (one log line's worth).
    virtual QString unavailableReason() const = 0;
    bool isAvailable() const { return unavailableReason().isEmpty(); }
    // The window is made at the frame, laid out with nothing shown yet.
    virtual Stage make(std::uint32_t displayID, const FrameRect& frame, double scale) = 0;
};

} // namespace larkspin
