#pragma once

// QObject first: moc cannot read <concepts> (pulled in by Clock.h) before Qt's own headers.
#include <QObject>

#include "core/async/SerialQueue.h"
#include "sources/spotify/SpotifyAppPlatform.h"
#include "sources/spotify/mac/SpotifyScriptRunner.h"

namespace larkspin {

class Workspace;

// The Spotify app on the Mac: every reading and command is a script through
// the script runner, and whether it is installed and running comes from the
// workspace (off the main thread) and the kernel's process table.
class SpotifyScriptApp final : public SpotifyAppPlatform {
    Q_OBJECT
public:
    static constexpr char bundleID[] = "com.spotify.client";
    static constexpr char processName[] = "Spotify";
    static constexpr Clock::Duration scriptLimit{3000};
    static constexpr Clock::Duration trackScriptLimit{5000};

    // Both must outlive this object.
    SpotifyScriptApp(SpotifyScriptRunner& runner, Workspace& workspace, QObject* parent = nullptr);
    ~SpotifyScriptApp() override;

    // Every script's frame: run only while Spotify runs, so that a script
    // never starts it.
    static QString envelope(const QString& body);
    // The now-playing script; its reply is read by SpotifyAppPolicy::parseNowPlaying.
    static QString nowPlayingScript();

    QCoro::Task<SpotifyAppProbe> probe(bool checkInstalled) override;
    bool processAlive(qint64 pid) const override;
    bool runningNow() const override;
    QCoro::Task<std::optional<SpotifyAppNowPlaying>> readNowPlaying() override;
    QCoro::Task<void> transport(SpotifyTransportVerb verb) override;
    QCoro::Task<void> setPosition(double seconds) override;
    QCoro::Task<void> playTrack(const QString& uri) override;
    QCoro::Task<void> openPlaylist(const QString& uri) override;
    QCoro::Task<std::optional<QString>> soundVolume() override;
    QCoro::Task<void> setSoundVolume(int level) override;
    bool launchHidden() override;
    bool openInFront() override;
    bool automationDenied() const override { return runner_.automationDenied(); }
    bool asksBeforeControl() const override { return true; }

private:
    QCoro::Task<void> runCommand(QString body, Clock::Duration limit);

    SpotifyScriptRunner& runner_;
    Workspace& workspace_;
    SerialQueue probes_;
};

} // namespace larkspin
