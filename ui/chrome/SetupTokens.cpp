/*
 * Builds a dark and a light palette once each and picks between them by the current appearance.
 * SetupTokens holds that appearance and announces changes, and its palette getter looks the
 * palette up again on each read. The palettes themselves never change after construction, so a
 * change of look means switching palettes rather than editing one.
 */
#include "ui/chrome/SetupTokens.h"

namespace larkspin {

namespace {

// Most colours are translucent white or black, so what lies behind them shows through and affects
// the final contrast.
QColor white(float alpha) { return QColor::fromRgbF(1, 1, 1, alpha); }
QColor black(float alpha) { return QColor::fromRgbF(0, 0, 0, alpha); }
QColor rgb(float r, float g, float b, float alpha = 1) { return QColor::fromRgbF(r, g, b, alpha); }

// Every colour has to be set here and in makeLight alike: a field left out stays an invalid
// QColor, and nothing reports it.
SetupPalette makeDark()
{
    SetupPalette p;
    p.textPrimary = white(0.92f);
    p.textSecondary = white(0.64f);
    p.textTertiary = white(0.5f);
    p.fillRest = white(0.06f);
    p.fillHover = white(0.09f);
    p.fillSelected = white(0.1f);
    p.hairline = white(0.1f);
    p.strokeSelected = white(0.85f);
    p.primaryFill = white(0.92f);
    p.primaryFillHover = white(1);
    // Near-black, because it sits on the almost white primaryFill; the light palette reverses the
    // pair.
    p.primaryLabel = rgb(0.114f, 0.114f, 0.122f);
    p.dotCurrent = white(0.92f);
    p.dotOther = white(0.24f);
    p.success = rgb(0.188f, 0.82f, 0.345f);
    p.warning = rgb(1.0f, 0.624f, 0.039f);
    p.strip = white(0.07f);
    p.stripHairline = white(0.12f);
    p.inkStrong = white(0.55f);
    p.inkQuiet = white(0.3f);
    p.playerSheen = {white(0.2f), white(0.07f), white(0.03f)};
    p.playerTint = rgb(0.078f, 0.078f, 0.094f, 0.38f);
    p.playerRim = white(0.42f);
    p.playerInk = white(1);
    p.playerInkQuiet = white(0.62f);
    p.playerDisc = white(0.18f);
    p.playerShadow = black(0.45f);
    p.artwork = {rgb(0.451f, 0.467f, 0.494f), rgb(0.231f, 0.239f, 0.259f)};
    p.sheet = rgb(0.173f, 0.173f, 0.188f, 0.92f);
    p.isDark = true;
    return p;
}

SetupPalette makeLight()
{
    SetupPalette p;
    p.textPrimary = black(0.86f);
    p.textSecondary = black(0.62f);
    p.textTertiary = black(0.54f);
    p.fillRest = black(0.035f);
    p.fillHover = black(0.055f);
    p.fillSelected = black(0.065f);
    p.hairline = black(0.1f);
    p.strokeSelected = black(0.78f);
    p.primaryFill = black(0.86f);
    p.primaryFillHover = black(1);
    p.primaryLabel = white(1);
    p.dotCurrent = black(0.8f);
    p.dotOther = black(0.18f);
    p.success = rgb(0.114f, 0.541f, 0.227f);
    p.warning = rgb(0.769f, 0.333f, 0.0f);
    p.strip = white(0.55f);
    p.stripHairline = black(0.1f);
    p.inkStrong = black(0.5f);
    p.inkQuiet = black(0.24f);
    // The sheen stays white in the light palette too, only much stronger, while the ink on the
    // player turns dark.
    p.playerSheen = {white(0.72f), white(0.48f), white(0.4f)};
    p.playerTint = white(0.3f);
    p.playerRim = white(0.85f);
    p.playerInk = black(0.88f);
    p.playerInkQuiet = black(0.56f);
    p.playerDisc = black(0.08f);
    p.playerShadow = rgb(0.118f, 0.157f, 0.235f, 0.3f);
    p.artwork = {rgb(0.655f, 0.671f, 0.694f), rgb(0.424f, 0.435f, 0.459f)};
    p.sheet = rgb(0.98f, 0.98f, 0.988f, 0.94f);
    p.isDark = false;
    return p;
}

} // namespace

const SetupPalette& SetupPalette::dark()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const SetupPalette palette = makeDark();
    return palette;
}

const SetupPalette& SetupPalette::light()
{
    static const SetupPalette palette = makeLight();
    return palette;
}

const SetupPalette& SetupPalettePolicy::pick(std::optional<Appearance> appearance)
{
    // An empty optional never equals a value, so it takes the dark branch without a separate test.
    return appearance == Appearance::light ? SetupPalette::light() : SetupPalette::dark();
}

SetupTokens::SetupTokens(QObject* parent) : QObject(parent) {}

SetupTokens& SetupTokens::shared()
{
    static SetupTokens instance;
    return instance;
}

void SetupTokens::setAppearance(Appearance appearance)
{
    // Setting the same look again sends no signal, which spares QML from re-evaluating its colour
    // bindings.
    if (appearance_ == appearance) {
        return;
    }
    // Stored before the signal goes out, because handlers read palette and isDark back during the
    // emit.
    appearance_ = appearance;
    emit appearanceChanged();
}

} // namespace larkspin
