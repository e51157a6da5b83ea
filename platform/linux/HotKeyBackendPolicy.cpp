/*
 * Decides from the given facts alone, without asking the system; X11 grabs that work win over a
 * portal that is there as well.
 */
#include "platform/linux/HotKeyBackendPolicy.h"

namespace larkspin::HotKeyBackendPolicy {

namespace {

bool grabsWork(const Facts& facts)
{
    return facts.platformName == QLatin1String("xcb") && !facts.waylandSession && facts.x11Connection;
}

} // namespace

Backend choose(const Facts& facts)
{
    if (grabsWork(facts)) {
        return Backend::x11Grabs;
    }
    return facts.portalVersion ? Backend::portal : Backend::none;
}

bool needsPortal(const Facts& facts)
{
    // choose() ignores portalVersion when grabs work, so it may stay unset then.
    return !grabsWork(facts);
}

bool isWaylandSession(const QString& sessionType, const QString& waylandDisplay)
{
    return sessionType.compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0 || !waylandDisplay.isEmpty();
}

} // namespace larkspin::HotKeyBackendPolicy
