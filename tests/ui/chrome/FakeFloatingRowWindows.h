/*
 * Supplies a parent that a test drives and a window that records what a controller does to it. The
 * parent's moveTo and setShown store the new value and then emit the matching signal; writing its
 * fields directly changes what it answers but emits nothing. The window emits nothing of its own.
 */
#pragma once

// The floating row's parent and window as the row's controller sees them,
// without a window system: frames, visibility and the parent link are plain
// values the test sets and reads.

#include "ui/chrome/FloatingRowWindow.h"

namespace larkspin::test {

class FakeRowParent final : public FloatingRowParent {
public:
    FrameRect frameValue{500, 400, 300, 200};
    bool visible = true;
    int levelValue = 25;
    std::optional<FrameRect> screen = FrameRect{0, 0, 1440, 876};
    bool composited = true;

    FrameRect frame() const override { return frameValue; }
    bool isVisible() const override { return visible; }
    int level() const override { return levelValue; }
    std::optional<FrameRect> screenVisibleFrame() const override { return screen; }
    bool isComposited() const override { return composited; }

    void moveTo(const FrameRect& frame)
    {
        // Stored before the signal, because a directly connected slot may call frame() while it is
        // being emitted.
        frameValue = frame;
        emit frameChanged();
    }
    void setShown(bool shown)
    {
        visible = shown;
        emit visibilityChanged();
    }
};

class FakeRowWindow final : public FloatingRowWindow {
public:
    FrameRect frameValue;
    bool visible = false;
    int level = 0;
    // Only refers to the parent; nothing here deletes it.
    FloatingRowParent* parent = nullptr;
    // Counts calls, not changes: setting the same frame twice adds two.
    int framesSet = 0;

    FrameRect frame() const override { return frameValue; }
    void setFrame(const FrameRect& frame) override
    {
        frameValue = frame;
        ++framesSet;
    }
    bool isVisible() const override { return visible; }
    void setLevel(int value) override { level = value; }
    const FloatingRowParent* parentWindow() const override { return parent; }
    void setParentWindow(FloatingRowParent* value) override { parent = value; }
    void orderFront() override { visible = true; }
    void orderOut() override { visible = false; }
};

} // namespace larkspin::test
