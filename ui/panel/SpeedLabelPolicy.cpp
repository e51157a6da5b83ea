/*
 * Formats a playback rate for the speed button and picks the rate a click leads to. speedHelp()
 * embeds speedLabel(), so tooltip and button round alike.
 */
#include "ui/panel/SpeedLabelPolicy.h"

#include "sources/profile/SourceProfile.h"
#include "nowplaying/extras/PlaybackExtrasPolicy.h"

#include <cmath>

namespace larkspin::SpeedLabelPolicy {

namespace Extras = PlaybackExtrasPolicy;

QString speedLabel(double rate)
{
    // NaN or infinity reads as normal speed.
    const double shown = std::isfinite(rate) ? std::round(rate * 100) / 100 : Extras::kNormalRate;
    const double whole = std::round(shown);
    if (std::abs(shown - whole) <= 0.001) {
        return QString::number(qint64(whole)) + QLatin1Char('x');
    }
    // Whole rates have returned above, so 0.5 prints "0.50x" and loses one zero, while "1.05x"
    // holds no "0x" and stays.
    return QString::asprintf("%.2fx", shown).replace(QStringLiteral("0x"), QStringLiteral("x"));
}

QString speedHelp(double rate)
{
    return QStringLiteral("Playback speed, now ") + speedLabel(rate) + QStringLiteral(". Click to change.");
}

double nextRate(double current)
{
    const auto& rates = Extras::kSelectableRates;
    // The inner dereference relies on kNormalRate being among kSelectableRates.
    const std::size_t index = Extras::selectableIndex(current).value_or(*Extras::selectableIndex(Extras::kNormalRate));
    return rates[(index + 1) % rates.size()];
}

bool showsSpeed(bool showSpeedControl, PlaybackSource source)
{
    return showSpeedControl && profileOf(source).speedControl;
}

} // namespace larkspin::SpeedLabelPolicy
