#pragma once

// QObject first: moc cannot read <concepts> (pulled in by Clock.h) before Qt's own headers.
#include <QObject>

#include "core/async/Clock.h"

namespace larkspin {

class UserDefaults;

// The one-time hint on the compact cover that it can be enlarged. It shows
// once per user: the flag is stored before it shows, so a restart never
// brings it back; it hides after its time on the clock. Main thread; the
// clock and the defaults outlive it.
class ArtworkExpandHint : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
public:
    static constexpr char shownKey[] = "larkspin.artwork.expandHintShown";
    static constexpr Clock::Duration duration{2200};

    ArtworkExpandHint(Clock& clock, UserDefaults& defaults, QObject* parent = nullptr);

    bool shown() const { return shown_; }
    // Shows the hint unless the cover cannot grow or the user has seen it.
    void maybeShow(bool coverCanExpand);

signals:
    void shownChanged();

private:
    void setShown(bool value);

    Clock& clock_;
    UserDefaults& defaults_;
    bool shown_ = false;
    Clock::TimerHandle timer_;
};

} // namespace larkspin
