#pragma once

namespace larkspin {

// The music framework's library authorisation.
enum class MusicAccessStatus { notDetermined, denied, restricted, authorized, unavailable };

// The consent to control the music app through Apple Events.
struct MusicAutomationStatus {
    enum class Kind { unavailable, granted, needsPrompt, denied };
    Kind kind = Kind::unavailable;
    // The Apple Events error code of an unavailable answer (−600: the app
    // is not running).
    int code = 0;
    bool operator==(const MusicAutomationStatus&) const = default;

    // What the system's answer to "may this app send the Music app an
    // event" means: 0 granted, -1744 not asked yet (asking would prompt),
    // -1743 refused; any other code is unavailable and carried along.
    static constexpr MusicAutomationStatus fromProbeCode(int code)
    {
        switch (code) {
        case 0:
            return {Kind::granted, 0};
        case -1744:
            return {Kind::needsPrompt, 0};
        case -1743:
            return {Kind::denied, 0};
        default:
            return {Kind::unavailable, code};
        }
    }
};

// Reading and asking for the two music permissions. Reads never prompt;
// only the two request functions may show the system's dialogs.
class MusicPermissions {
public:
    virtual ~MusicPermissions() = default;

    virtual MusicAccessStatus musicAccessStatus() const = 0;
    // Asks for library access; answers the status once the question is settled.
    virtual MusicAccessStatus requestMusicAccess() = 0;
    virtual MusicAutomationStatus automationStatus() const = 0;
    virtual void promptForAutomation() = 0;
};

} // namespace larkspin
