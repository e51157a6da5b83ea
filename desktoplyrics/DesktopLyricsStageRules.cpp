/*
 * Picks the hidden reason for the player's button from the main display's presentation, once no
 * display is showing.
 */
#include "desktoplyrics/DesktopLyricsStageRules.h"

#include <algorithm>

namespace larkspin::DesktopLyricsStageRules {

using DesktopLyricsPolicy::HiddenReason;
using DesktopLyricsPolicy::Presentation;

std::optional<HiddenReason> buttonHiddenReason(const QList<Presentation>& presentations,
                                               std::optional<qsizetype> mainIndex)
{
    if (std::ranges::any_of(presentations, &Presentation::isShowing))
        return std::nullopt;
    // at() needs an index inside the list; with an empty list every index ends here.
    if (!mainIndex || *mainIndex < 0 || *mainIndex >= presentations.size())
        return std::nullopt;
    return presentations.at(*mainIndex).hiddenReason();
}

} // namespace larkspin::DesktopLyricsStageRules
