/*
 * Answers the panel's status questions straight from the player's current inputs and keeps no copy
 * of them. The choice of case and its wording come from the presentation policy; the stack's
 * message, detail and action come from the optional status display, reading as empty text or false
 * when there is none. The action itself is passed on to the now-playing service.
 */
#include "ui/panel/PanelStatusLine.h"

#include "nowplaying/NowPlayingService.h"
#include "ui/panel/MiniPlayerModel.h"
#include "ui/panel/PanelPresentationPolicy.h"

namespace larkspin {

namespace Presentation = PanelPresentationPolicy;

PanelStatusLine::PanelStatusLine(const MiniPlayerModel& player, NowPlayingService& nowPlaying, QObject* parent)
    : QObject(parent)
    , player_(player)
    , nowPlaying_(nowPlaying)
    , groups_(*this, {QMetaMethod::fromSignal(&PanelStatusLine::changed)})
{
}

QString PanelStatusLine::statusCase() const
{
    return Presentation::toString(Presentation::statusCase(player_.inputs()));
}

QString PanelStatusLine::statusLineText() const
{
    return Presentation::statusLineText(player_.inputs());
}

bool PanelStatusLine::markBesideSong() const
{
    return Presentation::statusMarkBesideSong(player_.inputs());
}

bool PanelStatusLine::hasStatusDisplay() const
{
    return player_.inputs().statusDisplay.has_value();
}

QString PanelStatusLine::statusPrimary() const
{
    const auto& display = player_.inputs().statusDisplay;
    return display ? display->primary : QString();
}

QString PanelStatusLine::statusSecondary() const
{
    const auto& display = player_.inputs().statusDisplay;
    // No display and a display without a detail both read as empty text.
    return display ? display->secondary.value_or(QString()) : QString();
}

bool PanelStatusLine::statusIsIdle() const
{
    const auto& display = player_.inputs().statusDisplay;
    return display && display->isIdle;
}

QString PanelStatusLine::statusActionTitle() const
{
    const auto& display = player_.inputs().statusDisplay;
    return display && display->action ? Presentation::actionTitle(*display->action) : QString();
}

QString PanelStatusLine::statusActionHelp() const
{
    const auto& display = player_.inputs().statusDisplay;
    return display && display->action ? Presentation::actionHelp(*display->action) : QString();
}

bool PanelStatusLine::statusShowsSecondary(int layoutIndex) const
{
    const auto& display = player_.inputs().statusDisplay;
    // The index is a plain int from the caller, so it is checked before the cast to StatusLayout:
    // 2 becomes popover, while 3 or -1 gives false.
    if (!display || layoutIndex < 0 || layoutIndex > 2) {
        return false;
    }
    return Presentation::showsSecondary(*display, Presentation::StatusLayout(layoutIndex));
}

void PanelStatusLine::performStatusAction()
{
    const auto& display = player_.inputs().statusDisplay;
    // Checked again at the moment of the call, as the display may have gone or lost its action
    // since its title was read.
    if (display && display->action) {
        nowPlaying_.performStatusAction(*display->action);
    }
}

} // namespace larkspin
