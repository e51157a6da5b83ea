/*
 * Shows the hint at most once, recording that in the defaults first and leaving a clock timer to
 * take it down.
 */
#include "ui/panel/ArtworkExpandHint.h"

#include "core/UserDefaults.h"

namespace larkspin {

ArtworkExpandHint::ArtworkExpandHint(Clock& clock, UserDefaults& defaults, QObject* parent)
    : QObject(parent), clock_(clock), defaults_(defaults)
{
}

void ArtworkExpandHint::maybeShow(bool coverCanExpand)
{
    const QString key = QLatin1String(shownKey);
    // A cover that cannot expand returns before the flag is set, so a later call with one that can
    // still shows the hint.
    if (!coverCanExpand || defaults_.boolValue(key)) {
        return;
    }
    // Stored before it shows: the hint appears once per user, restarts included.
    defaults_.setBool(key, true);
    defaults_.sync();
    setShown(true);
    timer_ = clock_.after(duration, [this] { setShown(false); });
}

void ArtworkExpandHint::setShown(bool value)
{
    if (shown_ != value) {
        shown_ = value;
        emit shownChanged();
    }
}

} // namespace larkspin
