#pragma once

#include "sources/localfiles/LocalFilesPlayback.h"
#include "sources/subsonic/SubsonicPlayback.h"

#include <QString>
#include <QStringList>

namespace larkspin::test {

// The Subsonic player as the coordinator drives it: a scripted snapshot and a
// record of every call.
class FakeSubsonicPlayback final : public SubsonicPlayback {
public:
    PlayerState snapshot;
    bool playing = false;
    bool itemFailed = false;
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
    bool isPlaying() const override { return playing; }
    void pause() override { calls << QStringLiteral("pause"); playing = false; }
    void play() override { calls << QStringLiteral("play"); playing = true; }
    bool currentItemFailed() const override { return itemFailed; }
    void playCurrentTrack(std::optional<double> resumeAt) override
    {
        calls << (resumeAt ? QStringLiteral("playCurrentTrack:%1").arg(*resumeAt)
                           : QStringLiteral("playCurrentTrack:nil"));
    }
    void scheduleHealthCheck(const QString& reason, bool force) override
    {
        calls << QStringLiteral("healthCheck:%1:%2")
                     .arg(reason, force ? QStringLiteral("forced") : QStringLiteral("normal"));
    }
    void publishStateChange(const QString& reason) override { calls << QStringLiteral("publish:") + reason; }
    void seek(double seconds) override { calls << QStringLiteral("seek:%1").arg(seconds); }
    std::optional<QString> activeTrackId() const override { return std::nullopt; }
};

// The local-files player, scripted the same way.
class FakeLocalFilesPlayback final : public LocalFilesPlayback {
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
};

} // namespace larkspin::test
