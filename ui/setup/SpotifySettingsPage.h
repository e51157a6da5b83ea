#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

namespace larkspin {

class SettingsStore;
class SettingsSwitches;
class SpotifyAppControl;

// The Spotify page: the source switch with a line on what the Spotify app
// is doing, and, while the source is on, the silent-launch switch and the
// place of the library pane. No state of its own.
class SpotifySettingsPage : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* switches READ switches CONSTANT)
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY changed)
public:
    // app: none when the Spotify app is not watched in this run.
    SpotifySettingsPage(SettingsStore& settings, SpotifyAppControl* app, QObject* parent = nullptr);

    QObject* switches() const;
    bool enabled() const;
    QString statusLine() const;

signals:
    void changed();

private:
    SettingsStore& settings_;
    QPointer<SpotifyAppControl> app_;
    SettingsSwitches* switches_ = nullptr;
};

} // namespace larkspin
