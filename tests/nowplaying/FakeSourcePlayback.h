#pragma once

#include "playback/InAppPlayback.h"

#include <QString>
#include <QStringList>

namespace larkspin::test {

// An in-app player (local files, Subsonic) as the coordinator drives it: a
// scripted snapshot and a record of every call.
class FakeInAppPlayback final : public InAppPlayback {
public:
    PlayerState snapshot;
    bool playing = false;
    std::optional<QString> trackId;
    QStringList calls;

    mutable int snapshotReads = 0;

    PlayerState snapshotPlayerState() const override
    {
        ++snapshotReads;
        return snapshot;
    }
    void previous() override { calls << QStringLiteral("previous"); }
    void togglePlayPause() override { calls << QStringLiteral("togglePlayPause"); }
    void next() override { calls << QStringLiteral("next"); }
    void resume() override { calls << QStringLiteral("resume"); }
    void seek(double seconds) override { calls << QStringLiteral("seek:%1").arg(seconds); }
    bool isPlaying() const override { return playing; }
    void pause() override { calls << QStringLiteral("pause"); playing = false; }
    void publishStateChange(const QString& reason) override { calls << QStringLiteral("publish:") + reason; }
    std::optional<QString> activeTrackId() const override { return trackId; }
    std::optional<QString> stoppedMessage() const override { return stopped; }
    void sourceSelected() override { calls << QStringLiteral("sourceSelected"); }
    void restoreSong(const PlayerState& state) override { restored = state; }

    // The store's report of a change, carrying the scripted snapshot.
    void push(const QString& reason = {}) { reportState(reason, snapshot); }

    std::optional<QString> stopped;

    // The song of the state file the driver handed over.
    std::optional<PlayerState> restored;
};

} // namespace larkspin::test
