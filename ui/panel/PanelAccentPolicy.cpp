/*
 * Chooses the cover address for the accent and builds the key that tells one cover from another.
 */
#include "ui/panel/PanelAccentPolicy.h"

#include "ui/panel/PanelPresentationPolicy.h"

namespace larkspin::PanelAccentPolicy {

QString accentArtworkAddress(const PlayerState& display)
{
    if (!display.artURL.isEmpty()) {
        return display.artURL;
    }
    return PanelPresentationPolicy::youtubeThumbnail(display.url);
}

QString accentKey(const PanelInputs& in)
{
    const QChar bar = QLatin1Char('|');
    // Uses the chosen address, so a thumbnail fallback counts too.
    return in.display.refreshURL + bar + in.display.artPath + bar + accentArtworkAddress(in.display) + bar
        + toString(in.selectedSource);
}

} // namespace larkspin::PanelAccentPolicy
