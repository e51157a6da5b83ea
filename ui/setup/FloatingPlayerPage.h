#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

#include "core/PlaybackSource.h"
#include "ui/setup/SetupGate.h"

namespace larkspin {

class LocalFilesStore;
class MusicFolderChoice;
class PlaybackExtrasController;
class RecentHistoryStore;
class SettingsStore;
class SettingsSwitches;
class SetupModel;
class SpotifyAppControl;

// The Floating player page of the settings window: what its cards show and
// what their controls do. The page keeps no state of its own; it reads and
// writes the settings, the local-files store and the folder chooser.
class FloatingPlayerPage : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool showsCards READ showsCards NOTIFY changed)
    Q_PROPERTY(QString placement READ placement NOTIFY changed)
    Q_PROPERTY(QString placementFooter READ placementFooter NOTIFY changed)
    Q_PROPERTY(QString layout READ layout NOTIFY changed)
    Q_PROPERTY(QString playerLayoutFooter READ playerLayoutFooter NOTIFY changed)
    Q_PROPERTY(bool showsExpandArtwork READ showsExpandArtwork NOTIFY changed)
    Q_PROPERTY(QVariantList sourceOptions READ sourceOptions NOTIFY changed)
    Q_PROPERTY(QString source READ source NOTIFY changed)
    Q_PROPERTY(bool showsFolderRow READ showsFolderRow NOTIFY changed)
    Q_PROPERTY(QString folderTitle READ folderTitle NOTIFY changed)
    Q_PROPERTY(QString folderSubtitle READ folderSubtitle NOTIFY changed)
    Q_PROPERTY(QString folderButton READ folderButton NOTIFY changed)
    Q_PROPERTY(bool showsArtworkSourceRow READ showsArtworkSourceRow NOTIFY changed)
    Q_PROPERTY(QString artworkSource READ artworkSource NOTIFY changed)
    Q_PROPERTY(bool showsKeepSpeedRow READ showsKeepSpeedRow NOTIFY changed)
    Q_PROPERTY(bool keepSpeed READ keepSpeed NOTIFY changed)
    Q_PROPERTY(QObject* switches READ switches CONSTANT)
    Q_PROPERTY(bool canClearHistory READ canClearHistory NOTIFY changed)

public:
    struct Services {
        SettingsStore& settings;
        SetupModel& model;
        LocalFilesStore& localFiles;
        MusicFolderChoice& folderChoice;
        // The Spotify app's running state; not running when null.
        SpotifyAppControl* spotifyApp = nullptr;
        // The recent history the "Clear History" row empties; the row stays
        // disabled without one.
        RecentHistoryStore* recents = nullptr;
        SetupGate gate = SetupGate::untilSetupDone;
        // Whose pinned speed "Keep playback speed between tracks" turns;
        // the row does not show without one.
        PlaybackExtrasController* playbackExtras = nullptr;
    };

    explicit FloatingPlayerPage(Services services, QObject* parent = nullptr);

    bool showsCards() const;
    QString placement() const;
    QString placementFooter() const;
    QString layout() const;
    QString playerLayoutFooter() const;
    bool showsExpandArtwork() const;
    QList<PlaybackSource> availablePlaybackSources() const;
    QVariantList sourceOptions() const;
    QString source() const;
    bool showsFolderRow() const;
    QString folderTitle() const;
    QString folderSubtitle() const;
    QString folderButton() const;
    bool showsArtworkSourceRow() const;
    QString artworkSource() const;
    bool showsKeepSpeedRow() const;
    bool keepSpeed() const;
    QObject* switches() const;
    // There is a history to clear.
    bool canClearHistory() const;

    Q_INVOKABLE void setPlacement(const QString& value);
    Q_INVOKABLE void setLayout(const QString& value);
    Q_INVOKABLE void setArtworkSource(const QString& value);
    Q_INVOKABLE void setKeepSpeed(bool keep);
    // A click on a source card.
    Q_INVOKABLE void pickSource(const QString& value);
    // "Choose Folder…" / "Change…".
    Q_INVOKABLE void chooseFolder();
    // The page's cards came on screen / went away: the source watch runs
    // only while they show.
    Q_INVOKABLE void setOnScreen(bool onScreen);
    // "Clear History": empties the recent history and its file.
    Q_INVOKABLE void clearHistory();

signals:
    void changed();

private:
    void sourceDidChange(PlaybackSource source);

    Services services_;
    SettingsSwitches* switches_ = nullptr;
    bool onScreen_ = false;
};

} // namespace larkspin
