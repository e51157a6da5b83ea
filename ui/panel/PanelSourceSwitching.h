#pragma once

#include "core/PlaybackSource.h"

#include <QObject>
#include <QString>
#include <QVariantList>

#include "ui/chrome/SourceSwitcherOption.h"

#include <vector>

namespace larkspin {

class MiniPlayerModel;
class SettingsStore;

// The panel's side of changing the playback source, shared by the source
// button, the popover's source menu and the floating controls row: the
// offered sources, the selected one's symbol, the Spotify nudge dot, the
// plain tap and the explicit choice. Read from the player model's inputs;
// `changed` goes out when one of its values reads differently. Choosing only
// writes the settings' playback source; the settings and the coordinator
// react to that write. The player model's `sources`; main thread.
class PanelSourceSwitching : public QObject {
    Q_OBJECT
    // The selected source's stored text ("local_files").
    Q_PROPERTY(QString current READ current NOTIFY changed)
    // The offered sources in fan order: {source, icon, isAvailable, name, tooltip}.
    Q_PROPERTY(QVariantList pickerSourceOptions READ pickerSourceOptions NOTIFY changed)
    Q_PROPERTY(QString playbackSourceIcon READ playbackSourceIcon NOTIFY changed)
    Q_PROPERTY(bool showsSpotifyNudgeDot READ showsSpotifyNudgeDot NOTIFY changed)

public:
    PanelSourceSwitching(MiniPlayerModel& player, SettingsStore& settings, QObject* parent);

    QString current() const { return current_; }
    QVariantList pickerSourceOptions() const { return options_; }
    QString playbackSourceIcon() const { return icon_; }
    bool showsSpotifyNudgeDot() const { return nudgeDot_; }
    // The offered sources as the rules give them, for the other menus that
    // show them.
    const std::vector<SourceSwitcherOption>& offered() const { return offered_; }

    // The plain tap: to Spotify while the nudge dot shows, else back to the
    // most recently used other source that can be used now. With no other
    // source to use, the settings open, where one is set up.
    Q_INVOKABLE void togglePlaybackSource();
    // An explicit choice: stored when offered and available, else refused
    // with a log line and the settings opened. A text that names no source
    // is refused the same way.
    Q_INVOKABLE void selectPlaybackSource(const QString& source);
    void selectPlaybackSource(PlaybackSource source);

signals:
    void changed();

private:
    void follow();
    void refuse(const QString& logLine);
    void openSettings();

    MiniPlayerModel& player_;
    SettingsStore& settings_;
    QString current_;
    std::vector<SourceSwitcherOption> offered_;
    QVariantList options_;
    QString icon_;
    bool nudgeDot_ = false;
};

} // namespace larkspin
