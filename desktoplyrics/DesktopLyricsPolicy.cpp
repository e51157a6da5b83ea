/*
 * Turns hidden reasons into names and back, sorts them by how a stage leaves the screen, and picks
 * the help text of the player's button. Reading a name back has no table of its own: it walks the
 * reason list and compares each entry's name, so a new reason needs an entry in the list and a
 * case in the name switch.
 */
#include "desktoplyrics/DesktopLyricsPolicy.h"

namespace larkspin::DesktopLyricsPolicy {

const std::array<HiddenReason, 13>& allHiddenReasons()
{
    // Built once, on the first call, so the reference handed out stays good for the rest of the
    // program.
    static const std::array<HiddenReason, 13> reasons = {
        HiddenReason::switchedOff,    HiddenReason::reconfiguring,    HiddenReason::sessionInactive,
        HiddenReason::displayAsleep,  HiddenReason::displayNotChosen, HiddenReason::mirrored,
        HiddenReason::onBattery,      HiddenReason::fullScreen,       HiddenReason::nothingPlaying,
        HiddenReason::advert,         HiddenReason::noSyncedLyrics,   HiddenReason::awaitingPosition,
        HiddenReason::pausedLong,
    };
    return reasons;
}

QString toString(HiddenReason reason)
{
    switch (reason) {
    case HiddenReason::switchedOff:
        return QStringLiteral("switchedOff");
    case HiddenReason::reconfiguring:
        return QStringLiteral("reconfiguring");
    case HiddenReason::sessionInactive:
        return QStringLiteral("sessionInactive");
    case HiddenReason::displayAsleep:
        return QStringLiteral("displayAsleep");
    case HiddenReason::displayNotChosen:
        return QStringLiteral("displayNotChosen");
    case HiddenReason::mirrored:
        return QStringLiteral("mirrored");
    case HiddenReason::onBattery:
        return QStringLiteral("onBattery");
    case HiddenReason::fullScreen:
        return QStringLiteral("fullScreen");
    case HiddenReason::nothingPlaying:
        return QStringLiteral("nothingPlaying");
    case HiddenReason::advert:
        return QStringLiteral("advert");
    case HiddenReason::noSyncedLyrics:
        return QStringLiteral("noSyncedLyrics");
    case HiddenReason::awaitingPosition:
        return QStringLiteral("awaitingPosition");
    case HiddenReason::pausedLong:
        return QStringLiteral("pausedLong");
    }
    // Reached only by a value without a case above; leaving out a default label lets the compiler
    // warn about a forgotten one.
    return {};
}

std::optional<HiddenReason> hiddenReasonFromString(QStringView text)
{
    for (HiddenReason reason : allHiddenReasons()) {
        // An empty text matches nothing here, because each listed reason has a name.
        if (text == toString(reason))
            return reason;
    }
    return std::nullopt;
}

bool isFading(HiddenReason reason)
{
    switch (reason) {
    case HiddenReason::switchedOff:
    case HiddenReason::nothingPlaying:
    case HiddenReason::advert:
    case HiddenReason::noSyncedLyrics:
    case HiddenReason::pausedLong:
        return true;
    // A reason added later lands here and goes at once unless it is listed above.
    default:
        return false;
    }
}

const std::array<HiddenReason, 2>& buttonExplainsReasons()
{
    static const std::array<HiddenReason, 2> reasons = {HiddenReason::mirrored, HiddenReason::onBattery};
    return reasons;
}

std::optional<QString> playerButtonHelp(const PlayerButton& button)
{
    switch (button.kind) {
    case PlayerButton::Kind::absent:
        return std::nullopt;
    case PlayerButton::Kind::off:
        return QStringLiteral("Show lyrics on your desktop");
    case PlayerButton::Kind::on:
        break;
    case PlayerButton::Kind::onHidden:
        // These two tests and buttonExplainsReasons name the same reasons and must change
        // together; any other reason falls through to the plain hide text.
        if (button.reason == HiddenReason::mirrored)
            return QStringLiteral("Hidden while a display is mirrored");
        if (button.reason == HiddenReason::onBattery)
            return QStringLiteral("Paused on battery");
        break;
    }
    return QStringLiteral("Hide lyrics from your desktop");
}

} // namespace larkspin::DesktopLyricsPolicy
