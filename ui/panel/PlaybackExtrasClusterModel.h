#pragma once

#include <QObject>
#include <QString>

namespace larkspin {

class PlaybackExtrasController;
class SettingsStore;

// What the panel's playback extras cluster shows (the speed button, its
// label and tip) and what it asks of the playback extras: a refresh for the
// chosen source when a cluster comes on screen or becomes visible and when
// the chosen source changes, and the next speed on a click. One per panel,
// shared by the layouts' clusters. Main thread.
class PlaybackExtrasClusterModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool showsSpeed READ showsSpeed NOTIFY changed)
    Q_PROPERTY(QString speedLabel READ speedLabel NOTIFY changed)
    Q_PROPERTY(QString speedHelp READ speedHelp NOTIFY changed)
public:
    PlaybackExtrasClusterModel(SettingsStore& settings, PlaybackExtrasController& extras, QObject* parent = nullptr);

    bool showsSpeed() const;
    QString speedLabel() const;
    QString speedHelp() const;

    // The speed button's click: the next offered speed for the chosen source.
    Q_INVOKABLE void cycleRate();
    // A cluster came on screen, or became visible again.
    Q_INVOKABLE void clusterShown();

signals:
    void changed();

private:
    SettingsStore& settings_;
    PlaybackExtrasController& extras_;
};

} // namespace larkspin
