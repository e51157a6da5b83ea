#pragma once

#include "lyrics/DesktopLyricsPlayerButton.h"

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

// The words in which the desktop-lyrics controller states what each display's
// stage does and what the player's button shows; the hidden reasons and the
// button themselves live with the lyrics engine, which the panel reads. Pure.
namespace larkspin::DesktopLyricsPolicy {

const std::array<HiddenReason, 13>& allHiddenReasons();
// The case name, as log lines print it after " reason=".
QString toString(HiddenReason reason);
// Exactly the case names (case matters); anything else is no reason.
std::optional<HiddenReason> hiddenReasonFromString(QStringView text);
// A live stage fades out before its window goes for these; for the others
// (the display itself changed) it goes at once.
bool isFading(HiddenReason reason);

// What one display's stage does: hidden for a reason, or showing, dimmed while
// playback has been paused a while and covered while other windows hide its text.
class Presentation {
public:
    static Presentation hidden(HiddenReason reason) { return Presentation(reason, false, false); }
    static Presentation showing(bool dimmed, bool covered) { return Presentation(std::nullopt, dimmed, covered); }

    bool isShowing() const { return !m_reason; }
    std::optional<HiddenReason> hiddenReason() const { return m_reason; }
    bool dimmed() const { return m_dimmed; }
    bool covered() const { return m_covered; }

    bool operator==(const Presentation&) const = default;

private:
    Presentation(std::optional<HiddenReason> reason, bool dimmed, bool covered)
        : m_reason(reason), m_dimmed(dimmed), m_covered(covered)
    {
    }

    std::optional<HiddenReason> m_reason;
    bool m_dimmed = false;
    bool m_covered = false;
};

// The hidden reasons the button shows as onHidden rather than plain on.
const std::array<HiddenReason, 2>& buttonExplainsReasons();

// The playback facts the controller plans with.
struct Playback {
    bool hasSong = false;
    bool lyricsReady = false; // the lyrics engine has lyrics for this song
    bool syncedLyrics = false;
    bool isPlaying = false;
    bool isAdvert = false;
    double pausedFor = 0; // seconds

    bool operator==(const Playback&) const = default;
};

// The button's help text; none when there is no button.
std::optional<QString> playerButtonHelp(const PlayerButton& button);

} // namespace larkspin::DesktopLyricsPolicy
