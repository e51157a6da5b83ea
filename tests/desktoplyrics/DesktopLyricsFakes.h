/*
 * Test doubles that let a test drive desktop lyrics without real windows, screens or power
 * readings. The factory builds a window and a renderer for a display and points both at one
 * StageRecord, so what happens to either half ends up in the same place. Facts flow the other way
 * through public fields, which a test sets and the fakes return as they stand. Only setOccluded
 * emits a signal; a change to another field is seen when the code under test next asks.
 */
#pragma once

#include "desktoplyrics/DesktopLyricsEnergyReading.h"
#include "desktoplyrics/DesktopScreen.h"
#include "desktoplyrics/DesktopStageWatching.h"
#include "desktoplyrics/DesktopStageWindow.h"
#include "desktoplyrics/DesktopWallpaperSampling.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <memory>

namespace larkspin::test {

// Everything a stage did, by display, kept after the stage is gone.
struct StageRecord {
    int shows = 0;
    int layouts = 0;
    int clears = 0;
    int fadeOuts = 0;
    int ordersFront = 0;
    int ordersOut = 0;
    int places = 0;
    // Counts the places that asked for a glide, so it can't exceed places.
    int glides = 0;
    bool closed = false;
    bool front = false;
    // The last scene shown. Clearing the renderer leaves it set, so a scene here doesn't mean that
    // it is still on screen; compare shows and clears for that.
    std::optional<DesktopLyricsScene> scene;
    QList<FrameRect> cutOuts;
};

// Keeps just enough state to answer fadeOut and animationCount; the rest goes to the shared
// record. It holds that record by reference and doesn't own it.
class FakeRenderer final : public DesktopLyricsRendering {
public:
    FakeRenderer(StageRecord& record, double fadeLength) : record_(record), fadeLength_(fadeLength) {}

    void layout(const DesktopLyricsLayout::Metrics&, double) override { ++record_.layouts; }
    void show(const DesktopLyricsScene& scene) override
    {
        ++record_.shows;
        record_.scene = scene;
        visible_ = true;
    }
    void clear() override
    {
        ++record_.clears;
        visible_ = false;
        fading_ = false;
    }
    double fadeOut() override
    {
        ++record_.fadeOuts;
        // A fade takes time only if something was shown. The renderer stays visible and reports
        // one animation until clear is called, as no timer ends the fade here.
        fading_ = visible_;
        return visible_ ? fadeLength_ : 0;
    }
    std::optional<QRectF> textBounds() const override { return std::nullopt; }
    int animationCount() const override { return fading_ ? 1 : 0; }

private:
    StageRecord& record_;
    double fadeLength_;
    bool visible_ = false;
    bool fading_ = false;
};

class FakeStageWindow final : public DesktopStageWindow {
public:
    FakeStageWindow(std::uint32_t id, const FrameRect& frame, StageRecord& record)
        : id_(id), frame_(frame), record_(record)
    {
    }

    std::uint32_t displayID() const override { return id_; }
    FrameRect frame() const override { return frame_; }
    void place(const FrameRect& frame, double, bool glide) override
    {
        frame_ = frame;
        ++record_.places;
        record_.glides += glide ? 1 : 0;
    }
    void orderFrontRegardless() override
    {
        ++record_.ordersFront;
        record_.front = true;
    }
    void orderOut() override
    {
        ++record_.ordersOut;
        record_.front = false;
    }
    void close() override { record_.closed = true; }
    // Derived from the display, so a test can predict it: display 2 has window number 102.
    quint64 windowNumber() const override { return 100 + id_; }
    QString level() const override { return QStringLiteral("above-all"); }
    void setCutOuts(const QList<FrameRect>& frames) override { record_.cutOuts = frames; }
    bool isOccluded() const override { return occluded; }

    void setOccluded(bool value)
    {
        // Stored before the signal goes out, so a slot that calls isOccluded reads the new value.
        // The signal is sent even if the value is unchanged, while writing the field directly
        // sends none.
        occluded = value;
        emit occlusionChanged();
    }

    bool occluded = false;

private:
    std::uint32_t id_;
    FrameRect frame_;
    StageRecord& record_;
};

class FakeStageFactory final : public DesktopStageFactory {
public:
    QString unavailableReason() const override { return unavailable; }
    Stage make(std::uint32_t displayID, const FrameRect& frame, double) override
    {
        StageRecord& record = records[displayID];
        // A second stage on the same display starts from zero, so the record describes the latest
        // one. The made count runs on across all displays.
        record = StageRecord{};
        ++made;
        auto window = std::make_unique<FakeStageWindow>(displayID, frame, record);
        // Taken before the move below, which empties the local pointer. The stage owns the window,
        // so this plain pointer is valid only as long as that stage keeps it.
        windows[displayID] = window.get();
        return {std::move(window), std::make_unique<FakeRenderer>(record, fadeLength)};
    }

    QString unavailable;
    double fadeLength = 0.25;
    int made = 0;
    QHash<std::uint32_t, StageRecord> records;
    QHash<std::uint32_t, FakeStageWindow*> windows; // the latest window of each display
};

class FakeScreenList final : public DesktopScreenList {
public:
    QList<DesktopScreen> screens() const override { return list; }
    QList<DesktopScreen> list;
};

class FakeWatcher final : public DesktopStageWatching {
public:
    void start() override { ++starts, running = true; }
    void stop() override { ++stops, running = false; }
    DesktopLyricsStageRules::SessionFacts sessionFacts() const override { return session; }
    // A display the test hasn't described gets default-built facts.
    DisplayFacts displayFacts(std::uint32_t id) const override { return facts.value(id); }
    bool reconfiguring() const override { return isReconfiguring; }
    void look() override { ++looks; }

    bool running = false;
    int starts = 0;
    int stops = 0;
    int looks = 0;
    bool isReconfiguring = false;
    DesktopLyricsStageRules::SessionFacts session{true, false};
    QHash<std::uint32_t, DisplayFacts> facts;
};

class FakeGovernor final : public DesktopLyricsEnergyReading {
public:
    DesktopLyricsEnergyPolicy::Conditions conditions() const override { return now; }
    void start() override { running = true; }
    void stop() override { running = false; }

    DesktopLyricsEnergyPolicy::Conditions now;
    bool running = false;
};

class FakeWallpaper final : public DesktopWallpaperSampling {
public:
    void start() override { running = true; }
    void stop() override { running = false; }
    std::optional<DesktopLyricsColour> colour(std::uint32_t id, const DesktopScreen&, const FrameRect&) override
    {
        // A display with no entry gives an empty optional, the same answer as an entry stored
        // without a colour.
        return colours.value(id);
    }

    bool running = false;
    QHash<std::uint32_t, std::optional<DesktopLyricsColour>> colours;
};

} // namespace larkspin::test
