/*
 * Writes a stage's resting state straight into the presence layer's model and lays short
 * animations over it, so the model already holds the end of the movement. The two directions
 * mirror each other: the entrance starts from the offset at which the leaving ends. A null current
 * line only skips the focus or blur.
 */
#include "desktoplyrics/DesktopLyricsCinemaPresence.h"

#include "desktoplyrics/DesktopLyricsCinemaMotion.h"
#include "desktoplyrics/DesktopLyricsLineMotion.h"

namespace larkspin::DesktopLyricsCinemaPresence {

using namespace DesktopLyricsCinemaMotion;

void enter(LayerNode& presence, DesktopLyricsLineLayer* current, const DesktopLyricsScene& scene, double designScale,
           double now)
{
    const double duration = scene.movement.kind() == Movement::crossfade ? 0.2 : 0.35;
    // A leave before this may have left opacity 0 and a shifted transform in the model, so both
    // are written afresh.
    presence.model.opacity = scene.covered ? 0 : 1;
    presence.model.transform = LayerTransform{};
    if (scene.covered) {
        return;
    }
    presence.addAnimation(QStringLiteral("opacity"),
                          basic(LayerProperty::opacity, 0, 1, now, duration, TimingCurve::easeOut()));
    if (!hasMotion(scene)) {
        return;
    }
    presence.addAnimation(QStringLiteral("transform.translation.y"),
                          basic(LayerProperty::translationY, -6 * designScale, 0, now, duration, TimingCurve::easeOut()));
    if (current) {
        DesktopLyricsLineMotion::sharpenIn(*current, std::nullopt, now, duration, TimingCurve::easeOut(),
                                           Rate::standard());
    }
}

double leave(LayerNode& presence, DesktopLyricsLineLayer* current, bool motion, double designScale, double now)
{
    // Starts from the opacity on screen, so leaving during an entrance, at 0.4 say, fades from 0.4
    // and not from 1.
    const double shown = presented(presence, u"opacity", now).value_or(presence.model.opacity);
    if (shown <= 0.01) {
        return 0;
    }
    const double sink = -6 * designScale;
    presence.model.opacity = 0;
    presence.addAnimation(QStringLiteral("opacity"),
                          basic(LayerProperty::opacity, shown, 0, now, 0.25, TimingCurve::easeIn()));
    if (motion) {
        presence.model.transform = LayerTransform{};
        presence.model.transform.translationY = sink;
        presence.addAnimation(QStringLiteral("transform.translation.y"),
                              basic(LayerProperty::translationY, 0, sink, now, 0.25, TimingCurve::easeIn()));
        if (current) {
            DesktopLyricsLineMotion::Shown line = DesktopLyricsLineMotion::shownAt(*current, now);
            // The presence layer already fades the whole stage, so the line's own opacity is taken
            // out of the blur's starting state.
            line.opacity.reset();
            DesktopLyricsLineMotion::blurOut(*current, line, now, 0.25, TimingCurve::easeIn(), Rate::standard());
        }
    }
    return 0.25;
}

} // namespace larkspin::DesktopLyricsCinemaPresence
