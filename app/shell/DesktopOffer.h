#pragma once

#include "shortcuts/HotKeyAction.h"
#include "ui/setup/SetupSectionPolicy.h"

#include <QSet>

namespace larkspin {

class Screens;

// What this desktop offers of the settings pages and the global shortcuts: a
// page whose feature cannot run here stays unfilled, and a shortcut without
// its page or its engine is not offered. Apart from the composition root
// because it asks the platform's factories, not the objects it wires.
namespace DesktopOffer {

// The pages left out: those of unfilledOnThisSystem, and the Server page
// when the environment brings its own Subsonic player.
QSet<SetupSection> unfilledSettingsPages(bool ownSubsonicPlayer, const Screens& screens);
QSet<HotKeyAction> shortcutsNotOffered(const QSet<SetupSection>& unfilled, bool songRecognition);

} // namespace DesktopOffer

} // namespace larkspin
