#pragma once

#include "ui/seasonal/SeasonalTimeline.h"

#include <QMetaObject>
#include <QPointer>
#include <QQuickItem>

namespace larkspin {

// A decoration's helper that draws nothing but waits on the clock (the
// candle's flicker steps, the ghosts' 31-second peek): it takes the clock
// of its engine's SeasonalTimeline and knows whether it is on screen, so
// its timer runs only while shown. Without a timeline it never waits.
class SeasonalClockItem : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(bool onScreen READ onScreen NOTIFY onScreenChanged)

public:
    explicit SeasonalClockItem(QQuickItem* parent = nullptr);

    // The timeline is the engine's by default; tests hand one in.
    void setTimeline(SeasonalTimeline* timeline);
    bool onScreen() const { return onScreen_; }

signals:
    void onScreenChanged();

protected:
    Clock* clock() const { return timeline_ ? &timeline_->clock() : nullptr; }
    // Called when the item comes on screen or leaves it.
    virtual void presenceChanged() = 0;
    // Called when the clock comes or goes: timers start again on the new one.
    virtual void clockChanged() = 0;

    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void refresh();

    bool onScreen_ = false;
    QPointer<SeasonalTimeline> timeline_;
    QMetaObject::Connection retiring_;
    QMetaObject::Connection windowVisible_;
};

} // namespace larkspin
