#pragma once

#include "ui/seasonal/SeasonalTimeline.h"

#include <QObject>
#include <QPointer>

namespace larkspin {

// The frames a scrolling line may take its steps on: its engine's seasonal
// timeline's while decorations run there. Their 15 frames a second are
// drawn anyway, and a line stepping between them would draw as many again.
// One per QML engine (the MarqueePacer singleton).
class MarqueePacer : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool ticking READ ticking NOTIFY tickingChanged)
public:
    explicit MarqueePacer(SeasonalTimeline* timeline, QObject* parent = nullptr);
    bool ticking() const { return timeline_ && timeline_->hasSubscribers(); }

signals:
    void tickingChanged();
    void frame();

private:
    QPointer<SeasonalTimeline> timeline_;
};

} // namespace larkspin
