#pragma once

#include <QString>

namespace larkspin {

// The user-defaults flag "larkspin.spotify.detectedOnce": the one-shot hint
// that the Spotify app was found has been shown for this account.
class SpotifyFlagStore {
public:
    static constexpr char detectedOnceKey[] = "larkspin.spotify.detectedOnce";

    virtual ~SpotifyFlagStore() = default;
    virtual bool detectedOnce() const = 0;
    virtual void setDetectedOnce() = 0;
};

// The application's own flag store: QSettings under the key above.
class SettingsSpotifyFlagStore final : public SpotifyFlagStore {
public:
    bool detectedOnce() const override;
    void setDetectedOnce() override;
};

} // namespace larkspin
