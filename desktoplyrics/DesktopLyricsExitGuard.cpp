#include "desktoplyrics/DesktopLyricsExitGuard.h"

#include "core/UserDefaults.h"
#include "core/async/NumberPolicy.h"

#include <QtNumeric>

#include <cmath>
#include <limits>

namespace larkspin {

namespace {

// A stage that went live this long before the next launch at most counts as
// having taken the last run down with it.
constexpr double uncleanWindow = 600;
constexpr int uncleanExitsToSwitchOff = 2;

} // namespace

DesktopLyricsExitGuard::DesktopLyricsExitGuard(UserDefaults& defaults, std::function<double()> now,
                                               std::function<void(const QString&)> log)
    : defaults_(defaults), now_(std::move(now)), log_(std::move(log))
{
}

bool DesktopLyricsExitGuard::lastExitCallsForSwitchOff()
{
    const QString liveKey = QString::fromLatin1(stageLiveKey);
    const QString sinceKey = QString::fromLatin1(stageLiveSinceKey);
    const QString countKey = QString::fromLatin1(uncleanExitsKey);
    if (!defaults_.boolValue(liveKey, false)) {
        return false;
    }
    const double since = defaults_.contains(sinceKey) ? defaults_.doubleValue(sinceKey, qQNaN()) : qQNaN();
    // The count comes from a file anyone can edit: a value that is not a
    // whole count in range reads as 0 (and is overwritten below).
    const double storedValue = defaults_.doubleValue(countKey, 0);
    const std::optional<qint64> storedCount =
        NumberPolicy::rounded(storedValue, 0, std::numeric_limits<int>::max() - 1);
    const int stored = storedCount ? int(*storedCount) : 0;
    const double now = now_();
    int count = 0;
    bool switchOff = false;
    if (std::isfinite(since) && since <= now && now - since <= uncleanWindow) {
        count = stored + 1;
        if (count >= uncleanExitsToSwitchOff) {
            switchOff = true;
            count = 0;
        }
    }
    defaults_.setBool(liveKey, false);
    if (count != stored || double(stored) != storedValue) {
        defaults_.setDouble(countKey, count);
    }
    defaults_.sync();
    log_(QStringLiteral("desktop: last run ended with a stage live, unclean exits=%1").arg(count));
    return switchOff;
}

void DesktopLyricsExitGuard::markStageLive(bool live)
{
    if (live == stageLive_) {
        return;
    }
    stageLive_ = live;
    if (live) {
        defaults_.setDouble(QString::fromLatin1(stageLiveSinceKey), now_());
    }
    defaults_.setBool(QString::fromLatin1(stageLiveKey), live);
    defaults_.sync();
}

void DesktopLyricsExitGuard::recordCleanExit()
{
    defaults_.setBool(QString::fromLatin1(stageLiveKey), false);
    defaults_.setDouble(QString::fromLatin1(uncleanExitsKey), 0);
    defaults_.sync();
}

} // namespace larkspin
