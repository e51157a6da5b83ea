#pragma once

#include "desktoplyrics/DesktopLyricsColour.h"
#include "desktoplyrics/DesktopLyricsEnergyPolicy.h"
#include "lyrics/LyricLine.h"
#include "lyrics/LyricsClockAnchor.h"
#include "settings/DesktopLyricsSettings.h"

#include <QList>
#include <QString>

#include <optional>

namespace larkspin {

// What one stage shows at one moment. The controller hands a renderer a
// scene only when it differs from the last one, field by field (a NaN never
// equals itself, so a scene carrying one always counts as changed).
struct DesktopLyricsScene {
    QString songKey;
    QList<LyricLine> lines;
    qint64 activeIndex = -1; // negative before the first line
    LyricsClockAnchor anchor;
    DesktopLyricsEnergyPolicy::EffectiveMovement movement = DesktopLyricsEnergyPolicy::EffectiveMovement::still();
    int transitionMaxFPS = 0;
    bool dimmed = false;
    bool covered = false;
    std::optional<DesktopLyricsColour> accent;
    double scrimStrength = 0.46;
    std::optional<DesktopLyricsColour> wallpaper;
    DesktopLyricsTextColour textColour = DesktopLyricsTextColour::cover;
    // The movement the user chose; `movement` is the one energy allows.
    DesktopLyricsMovement layout = DesktopLyricsMovement::flow;
    double playbackRate = 1;

    bool operator==(const DesktopLyricsScene&) const = default;
};

} // namespace larkspin
