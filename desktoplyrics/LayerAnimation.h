#pragma once

#include "desktoplyrics/DesktopLyricsCinema.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace larkspin {

class Clock;

// The layer values an animation can change, by the key paths the stage
// uses. The scale is uniform: "transform.scale.x" reads the same value.
enum class LayerProperty {
    opacity,
    positionX,
    positionY,
    zPosition,
    translationX,
    translationY,
    translationZ,
    rotationX,
    scale,
    gradientColours,
};

std::optional<LayerProperty> layerProperty(QStringView keyPath);

// A timing curve: a cubic Bézier from (0, 0) to (1, 1) through two control
// points, mapping the share of time elapsed to the share of change.
struct TimingCurve {
    double x1 = 0;
    double y1 = 0;
    double x2 = 1;
    double y2 = 1;

    static constexpr TimingCurve linear() { return {0, 0, 1, 1}; }
    static constexpr TimingCurve easeIn() { return {0.42, 0, 1, 1}; }
    static constexpr TimingCurve easeOut() { return {0, 0, 0.58, 1}; }
    static constexpr TimingCurve easeInEaseOut() { return {0.42, 0, 0.58, 1}; }

    // u clamped to 0…1; a control x outside 0…1 is clamped to it.
    double operator()(double u) const;
    bool operator==(const TimingCurve&) const = default;
};

struct Animation {
    enum class Kind { basic, keyframes, spring, fade };
    // Called once: finished when the animation ran to its end, not when it
    // was removed or replaced first.
    using Completion = std::function<void(bool finished)>;

    Kind kind = Kind::basic;
    LayerProperty property = LayerProperty::opacity;
    double from = 0;
    double to = 0;
    QList<QColor> fromColours;
    QList<QColor> toColours;
    // Keyframes: the values and their times as shares of the duration. Key
    // times that do not rise from 0…1 in step with the values are not
    // usable; the values are then spread evenly.
    std::vector<double> values;
    std::vector<double> keyTimes;
    // A spring runs along its step response from its begin; its duration
    // only cuts it off.
    DesktopLyricsCinema::Spring physics = DesktopLyricsCinema::lineSpring;
    TimingCurve curve = TimingCurve::linear();
    double begin = 0; // media time
    double duration = 0.25;
    // Before it begins the animation shows its start value, not the model.
    bool fillBackwards = false;
    DesktopLyricsCinema::FrameRate frameRate = DesktopLyricsCinema::FrameRate::standard();
    Completion completion;

    static Animation basic(LayerProperty property, double from, double to);
    static Animation colours(QList<QColor> from, QList<QColor> to);
    static Animation keyframes(LayerProperty property, std::vector<double> values, std::vector<double> keyTimes);
    static Animation spring(LayerProperty property, double from, double to,
                            const DesktopLyricsCinema::Spring& physics);
    // A fade between what the layer showed and what it shows now.
    static Animation fade();

    // Not a running animation: its begin or duration is not a finite
    // number, the duration is not above 0, keyframes without values or a
    // spring without positive stiffness and mass. Such an animation never
    // shows and ends at once.
    bool isVoid() const;
    bool hasEnded(double mediaTime) const;
    // Whether it decides the value at t: while it runs, and before it
    // begins when it fills backwards.
    bool appliesAt(double mediaTime) const;
    // The share of its duration elapsed at t, before the timing curve, in 0…1.
    double elapsedShare(double mediaTime) const;
    double valueAt(double mediaTime) const;
    // While it runs: the time until which its value stays what it is at t
    // (a hold between equal keyframes, an animation from a value to the
    // same), so no frame is needed before then; none while it changes.
    std::optional<double> steadyUntil(double mediaTime) const;
    QList<QColor> coloursAt(double mediaTime) const;
};

// Media time in seconds, read from the injected clock from the moment the
// clock was handed over, so animation times stay small and exact.
class MediaClock {
public:
    explicit MediaClock(const Clock& clock);
    double now() const;

private:
    const Clock& clock_;
    std::int64_t originMs_;
};

} // namespace larkspin
