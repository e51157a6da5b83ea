#pragma once

#include "desktoplyrics/DesktopLyricsPolicy.h"

#include <QList>
#include <QString>

#include <optional>

// The facts fed to the desktop-lyrics controller from playback and the login
// session, and what its plan tells the player's button. Pure.
namespace larkspin::DesktopLyricsStageRules {

struct PlaybackInputs {
    std::optional<QString> songKey; // the lyrics track context's song key
    bool isPlaying = false;
    bool isAdvert = false;

    bool operator==(const PlaybackInputs&) const = default;
};

struct SessionFacts {
    bool onConsole = false; // the user's session owns the console
    bool screenLocked = false;

    bool operator==(const SessionFacts&) const = default;
};

// Why the main display's stage is hidden, only while no display shows; none
// too when there is no main display in the list (mainIndex none or outside).
std::optional<DesktopLyricsPolicy::HiddenReason>
buttonHiddenReason(const QList<DesktopLyricsPolicy::Presentation>& presentations, std::optional<qsizetype> mainIndex);

} // namespace larkspin::DesktopLyricsStageRules
