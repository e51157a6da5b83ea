#include "app/shell/DesktopOffer.h"

#include "ui/desktoplyrics/X11DesktopStageFactory.h"
#include "ui/notch/WaylandNotchWindowFactory.h"

namespace larkspin {

QSet<SetupSection> DesktopOffer::unfilledSettingsPages(bool ownSubsonicPlayer, const Screens& screens)
{
    QSet<SetupSection> unfilled = SetupSectionPolicy::unfilledOnThisSystem();
    // An environment that brings its own Subsonic player has no store for
    // the Server page to drive (see makeSettingsPages).
    if (ownSubsonicPlayer) {
        unfilled.insert(SetupSection::server);
    }
    // Desktop lyrics need a desktop that can show a stage (X11 with a
    // compositor); elsewhere their page and shortcut are not offered.
    if (desktopStagesUnavailableReason(screens).isEmpty()) {
        unfilled.remove(SetupSection::desktop);
    }
    // The notch hangs under the top panel where a window can be placed there
    // (X11, or Wayland with the desktop's layers).
    if (notchUnavailableReason().isEmpty()) {
        unfilled.remove(SetupSection::notch);
    }
    return unfilled;
}

QSet<HotKeyAction> DesktopOffer::shortcutsNotOffered(const QSet<SetupSection>& unfilled, bool songRecognition)
{
    QSet<HotKeyAction> notOffered = SetupSectionPolicy::shortcutsWithoutAPage(unfilled);
    // Without a song matcher the shortcut could only say so.
    if (!songRecognition) {
        notOffered.insert(HotKeyAction::recogniseSong);
    }
    return notOffered;
}

} // namespace larkspin
