#pragma once

#include "nowplaying/RepeatModeState.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace larkspin {

class SystemNowPlaying;

// Keeps the desktop's media controls on the shuffle, repeat and volume of the
// source that plays, and hands their changes to that source. Each mode is
// asked of the source at every refresh; one the source does not have now is
// published as absent, so the controls cannot change it. Main thread.
class SystemNowPlayingModes final : public QObject {
    Q_OBJECT
public:
    struct Seams {
        // None where the selected source has no shuffle now (no playlist in play).
        std::function<std::optional<bool>()> shuffle;
        std::function<void(bool on)> setShuffle;
        // None where the selected source keeps no repeat mode.
        std::function<std::optional<RepeatModeState>()> repeatMode;
        std::function<void(RepeatModeState mode)> setRepeatMode;
        // 0 ... 1; none where the selected source's player has no volume.
        std::function<std::optional<double>()> volume;
        std::function<void(double level)> setVolume;
    };

    SystemNowPlayingModes(SystemNowPlaying& target, Seams seams, QObject* parent = nullptr);

    // Publishes what the seams answer now; call it whenever one may have changed.
    void refresh();

private:
    void shuffleRequested(bool on);
    void repeatRequested(RepeatModeState mode);
    void volumeRequested(double level);

    QPointer<SystemNowPlaying> target_;
    Seams seams_;
};

} // namespace larkspin
