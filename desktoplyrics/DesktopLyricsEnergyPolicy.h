#pragma once

#include "settings/DesktopLyricsSettings.h"

#include <QString>

#include <optional>

// How much the desktop-lyrics stages may move, given the user's settings, the
// machine's energy situation and whether a stage's text is covered. Pure.
namespace larkspin::DesktopLyricsEnergyPolicy {

// Ordered: a later case is hotter.
enum class Thermal { nominal = 0, fair = 1, serious = 2, critical = 3 };

// Only 0 to 3 are thermal states.
std::optional<Thermal> thermalFromInt(int value);
// What the energy reader makes of the system's thermal level: a level above
// the known four is at least serious; a negative one carries no heat.
Thermal thermalFromReading(int level);
// The case name, as the energy log line prints it.
QString toString(Thermal thermal);

struct Conditions {
    bool onBattery = false;
    bool lowPowerMode = false;
    bool reduceMotion = false;
    Thermal thermal = Thermal::nominal;

    bool operator==(const Conditions&) const = default;
};

// How the current line's fill advances: a continuous sweep at no more than
// maxFPS frames a second, or in steps.
class Fill {
public:
    static Fill sweep(int maxFPS) { return Fill(maxFPS); }
    static Fill stepped() { return Fill(std::nullopt); }

    bool isSweep() const { return m_sweepFPS.has_value(); }
    // Only for a sweep.
    std::optional<int> maxFPS() const { return m_sweepFPS; }

    bool operator==(const Fill&) const = default;

private:
    explicit Fill(std::optional<int> sweepFPS) : m_sweepFPS(sweepFPS) {}

    std::optional<int> m_sweepFPS;
};

// The motion a stage may actually use. flow, focus and still are the user's
// movements of the same name; crossfade only ever stands in for them.
class EffectiveMovement {
public:
    enum class Kind { flow, focus, still, crossfade };

    static EffectiveMovement flow(Fill fill) { return EffectiveMovement(Kind::flow, fill); }
    static EffectiveMovement focus() { return EffectiveMovement(Kind::focus, std::nullopt); }
    static EffectiveMovement still() { return EffectiveMovement(Kind::still, std::nullopt); }
    static EffectiveMovement crossfade() { return EffectiveMovement(Kind::crossfade, std::nullopt); }

    Kind kind() const { return m_kind; }
    // Only for flow.
    std::optional<Fill> fill() const { return m_fill; }

    bool operator==(const EffectiveMovement&) const = default;

private:
    EffectiveMovement(Kind kind, std::optional<Fill> fill) : m_kind(kind), m_fill(fill) {}

    Kind m_kind;
    std::optional<Fill> m_fill;
};

struct Decision {
    // The user pauses on battery and the machine runs on it: the stages hide.
    bool paused = false;
    EffectiveMovement movement = EffectiveMovement::still();
    // Line-change transitions: 60 whenever anything moves, 0 when still.
    int transitionMaxFPS = 0;

    bool operator==(const Decision&) const = default;
};

// The first matching rule wins: pausing, critical heat, saving energy under
// Low Power Mode or serious heat, and a covered text all still the stage;
// reduced motion turns any movement into a crossfade; otherwise the chosen
// movement, eased on battery or in fair heat when the user saves energy.
Decision decision(const DesktopLyricsSettings& settings, const Conditions& conditions, bool covered);

} // namespace larkspin::DesktopLyricsEnergyPolicy
