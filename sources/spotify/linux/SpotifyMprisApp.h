#pragma once

#include "core/async/SerialQueue.h"
#include "sources/spotify/SpotifyAppPlatform.h"
#include "sources/spotify/linux/SpotifyInstallPolicy.h"

#include <QDBusConnection>
#include <QString>

namespace larkspin {

// The Spotify desktop client on Linux. It publishes a media-player object
// under a bus name of its own; the app runs while that name has an owner.
// Installed means a "spotify" program on the search path or one of the
// client's desktop entries (distribution package, Flatpak, snap).
class SpotifyMprisApp final : public SpotifyAppPlatform {
    Q_OBJECT
public:
    static constexpr char busName[] = "org.mpris.MediaPlayer2.spotify";
    // The client's short process name, as the kernel's process table shows it.
    static constexpr char processName[] = "spotify";

    struct Options {
        SpotifyInstallPolicy::Environment environment;
        // Where the kernel's process table is read; tests point elsewhere.
        QString procRoot = QStringLiteral("/proc");
        // The longest a bus call may take before it counts as unanswered.
        int callTimeoutMs = 2000;
    };

    // The session's own places, from this process's environment.
    static SpotifyInstallPolicy::Environment systemEnvironment();

    SpotifyMprisApp(QDBusConnection bus, Options options, QObject* parent = nullptr);
    ~SpotifyMprisApp() override;

    QCoro::Task<SpotifyAppProbe> probe(bool checkInstalled) override;
    bool processAlive(qint64 pid) const override;

    // Whether any of the places holds the client (blocking file checks).
    static bool installedAt(const SpotifyInstallPolicy::Places& places);

    // The kernel check for any name, so that it can be tried on processes
    // of other programs.
    static bool processAlive(const QString& procRoot, qint64 pid, const QString& expectedName);

private:
    QDBusConnection bus_;
    Options options_;
    SerialQueue files_;
};

} // namespace larkspin
