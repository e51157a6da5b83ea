/*
 * Stands in for the notch's windows, their factory and the pill, recording what the code under
 * test does to them. The factory owns the placement lists and alive flags and lends them by
 * reference to the windows it makes, so a test can still read them after a window is gone.
 * Ordinary and seasonal windows report to separate sets. The pill stores its inputs and passes on
 * the state changes that the test triggers.
 */
#pragma once

#include "ui/notch/NotchPillView.h"
#include "ui/notch/NotchWindow.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace larkspin::test {

// Every frame a notch window was given, and whether it was to ease there.
using NotchPlacements = std::vector<std::pair<QRectF, bool>>;

// A notch window that only remembers what it was told.
class FakeNotchWindow final : public NotchWindow {
public:
    // The list and the flag must outlive the window, whose destructor still writes the flag. The
    // initial frame is not added to the placements, which hold only later setFrame calls.
    FakeNotchWindow(QRectF initial, NotchPlacements& placements, bool& alive)
        : frame_(initial)
        , placements_(placements)
        , alive_(alive)
    {
        alive_ = true;
    }
    ~FakeNotchWindow() override { alive_ = false; }

    QRectF frame() const override { return frame_; }
    bool isVisible() const override { return visible_; }
    void setFrame(const QRectF& frame, bool animated) override
    {
        frame_ = frame;
        // Repeated frames are recorded too, so the list's size is the number of setFrame calls.
        placements_.push_back({frame, animated});
    }
    void orderFront() override { visible_ = true; }
    void setInputRegion(const QRectF& region) override { inputRegion = region; }
    bool owns(const QWindow*) const override { return false; }

    QRectF inputRegion;

private:
    QRectF frame_;
    bool visible_ = false;
    NotchPlacements& placements_;
    bool& alive_;
};

// Hands ownership of each window to the caller and keeps only a raw pointer to the latest of each
// kind.
class FakeNotchWindowFactory final : public NotchWindowFactory {
public:
    bool available() const override { return canShow; }
    std::unique_ptr<NotchWindow> make(QObject*, const QRectF& initial) override
    {
        // Does not consult canShow, which only sets what available() answers.
        ++made;
        auto window = std::make_unique<FakeNotchWindow>(initial, placements, alive);
        last = window.get();
        return window;
    }

    std::unique_ptr<NotchWindow> makeSeasonal(QObject* host, const QRectF& initial) override
    {
        // A refused request returns null before anything is recorded, so the count, host and last
        // pointer keep their earlier values.
        if (!canShowSeasonal) {
            return nullptr;
        }
        ++seasonalMade;
        seasonalHost = host;
        auto window = std::make_unique<FakeNotchWindow>(initial, seasonalPlacements, seasonalAlive);
        lastSeasonal = window.get();
        return window;
    }

    bool canShow = true;
    int made = 0;
    // Not cleared when the window is destroyed, so check the alive flag before using it.
    FakeNotchWindow* last = nullptr;
    bool alive = false;
    // Keeps growing across successive windows, as making a new one does not clear it.
    NotchPlacements placements;

    bool canShowSeasonal = true;
    int seasonalMade = 0;
    QObject* seasonalHost = nullptr;
    FakeNotchWindow* lastSeasonal = nullptr;
    bool seasonalAlive = false;
    NotchPlacements seasonalPlacements;
};

// A pill that keeps what it is given and changes state when told to, telling
// its controller first as the real one does.
class FakeNotchPill final : public NotchPillView {
public:
    void setInputs(const NotchViewInputs& inputs) override { in = inputs; }
    void setDisplayState(const PlayerState& state) override { displayed = state; }
    NotchState state() const override { return state_; }
    void setOnStateChange(std::function<void(NotchState)> f) override { onStateChange = std::move(f); }
    void shown() override { ++shownCount; }
    QObject* qmlModel() override { return model; }

    void go(NotchState state)
    {
        // During the callback state() still gives the old value: on a first go to another state,
        // it reads collapsed. Going to the current state notifies as well.
        if (onStateChange) {
            onStateChange(state);
        }
        state_ = state;
    }

    // What a window's view is given as its model.
    QObject* model = nullptr;
    NotchViewInputs in;
    PlayerState displayed;
    std::function<void(NotchState)> onStateChange;
    int shownCount = 0;

private:
    NotchState state_ = NotchState::collapsed;
};

} // namespace larkspin::test
