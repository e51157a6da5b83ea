#pragma once

#include "core/async/SerialQueue.h"
#include "sources/spotify/SpotifyAppPlatform.h"
#include "sources/spotify/linux/SpotifyInstallPolicy.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class QDBusServiceWatcher;

namespace larkspin {

class FolderWatcher;

// The Spotify desktop client on Linux. It publishes a media-player object
// under a bus name of its own; the app runs while that name has an owner.
// Installed means a "spotify" program on the search path or one of the
// client's desktop entries (distribution package, Flatpak, snap). The bus
// tells when the name changes hands and when the player's state or track
// changes; a folder watch tells when an install place changes.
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
        // The longest a bus call may take before it counts as unanswered:
        // the script limits of the other road (3 s, 5 s for a track).
        int callTimeoutMs = 3000;
    };

    // The session's own places, from this process's environment.
    static SpotifyInstallPolicy::Environment systemEnvironment();

    SpotifyMprisApp(QDBusConnection bus, Options options, QObject* parent = nullptr);
    ~SpotifyMprisApp() override;

    QCoro::Task<SpotifyAppProbe> probe(bool checkInstalled) override;
    bool processAlive(qint64 pid) const override;
    bool runningNow() const override { return hasOwner_; }
    QCoro::Task<std::optional<SpotifyAppNowPlaying>> readNowPlaying() override;
    QCoro::Task<void> transport(SpotifyTransportVerb verb) override;
    QCoro::Task<void> setPosition(double seconds) override;
    QCoro::Task<void> playTrack(const QString& uri) override;
    QCoro::Task<void> openPlaylist(const QString& uri) override;
    QCoro::Task<std::optional<QString>> soundVolume() override;
    QCoro::Task<void> setSoundVolume(int level) override;
    bool launchHidden() override;
    bool openInFront() override;
    bool announcesChanges() const override { return true; }

    // Whether any of the places holds the client (blocking file checks).
    static bool installedAt(const SpotifyInstallPolicy::Places& places);

    // The kernel check for any name, so that it can be tried on processes
    // of other programs.
    static bool processAlive(const QString& procRoot, qint64 pid, const QString& expectedName);

private slots:
    void onPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);
    void onSeeked();

private:
    // One call to the player object, answered or failed within the time-out.
    static QCoro::Task<QDBusMessage> call(QDBusConnection bus, int timeoutMs, QDBusMessage message);
    void watchInstallPlaces();
    QDBusMessage playerCall(const QString& method) const;
    QDBusMessage propertiesCall(const QString& method) const;
    // A copy of the player's properties, none when it does not answer.
    static QCoro::Task<std::optional<QVariantMap>> playerProperties(QDBusConnection bus, int timeoutMs,
                                                                    QDBusMessage getAll);

    QDBusConnection bus_;
    Options options_;
    SerialQueue files_;
    QDBusServiceWatcher* watcher_ = nullptr;
    FolderWatcher* installWatch_ = nullptr;
    bool hasOwner_ = false;
};

} // namespace larkspin
