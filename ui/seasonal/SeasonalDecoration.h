#pragma once

#include "ui/seasonal/SeasonalTimeline.h"

#include <QMetaObject>
#include <QPointer>
#include <QQuickPaintedItem>

#include <optional>

namespace larkspin {

// What every drawn decoration shares. `running`: whether time moves for it
// (callers fold in reduce motion and their own visibility). While it moves
// and is on screen it takes frames from its engine's SeasonalTimeline and
// draws at the frame's decoration time; otherwise it draws its still picture
// of t = 0, whatever the clock says. Without a timeline (none installed on
// the engine) it always draws the still picture. A size that is not
// positive, or not a number, draws nothing. No pointer events.
class SeasonalDecoration : public QQuickPaintedItem, public SeasonalTimeline::Client {
    Q_OBJECT
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
    // The decoration time of the picture shown (0 while still); for tests.
    Q_PROPERTY(double time READ time NOTIFY timeChanged)

public:
    explicit SeasonalDecoration(QQuickItem* parent = nullptr);
    ~SeasonalDecoration() override;

    bool running() const { return running_; }
    void setRunning(bool running);
    double time() const { return t_; }

    // The timeline is the engine's by default; tests hand one in.
    void setTimeline(SeasonalTimeline* timeline);
    SeasonalTimeline* timeline() const { return timeline_; }
    bool isTicking() const { return subscribed_; }

    void paint(QPainter* painter) final;
    // Draws the current picture into a painter of the given size, as paint()
    // does; for offscreen pictures and the benchmark.
    void drawInto(QPainter& painter, QSizeF size);

    static bool drawableSize(QSizeF size);

signals:
    void runningChanged();
    void timeChanged();

protected:
    // The picture at decoration time t (0 while still) in a size that passed
    // drawableSize.
    virtual void draw(QPainter& painter, QSizeF size, double t) = 0;
    // Whether frames are wanted now: running by default; a burst only while
    // it blooms.
    virtual bool wantsFrames() const { return running_; }
    // Called when the item comes on screen or leaves it.
    virtual void screenPresenceChanged(bool onScreen) { Q_UNUSED(onScreen); }
    // Re-reads wantsFrames() and the presence on screen; call after any
    // change wantsFrames() depends on.
    void refreshFrames();
    // The clock's decoration time now, if a timeline is there.
    std::optional<double> clockNow() const;
    bool isOnScreen() const;

    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void timelineFrame(double t) override;

private:
    void adoptEngineTimeline();
    void watchWindow();

    bool running_ = false;
    bool subscribed_ = false;
    bool onScreen_ = false;
    double t_ = 0;
    QPointer<SeasonalTimeline> timeline_;
    QMetaObject::Connection retiring_;
    QMetaObject::Connection windowVisible_;
};

} // namespace larkspin
