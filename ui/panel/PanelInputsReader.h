#pragma once

#include <QObject>

#include "ui/panel/MiniPlayerModel.h"

#include <memory>

namespace larkspin {

class NowPlayingService;
class SettingsStore;
class SpotifyAppControl;

// Reads the coordinator, the settings, the panel state and the sources'
// stores (through the panel's seams) into one PanelInputs reading, and tells
// when a reading may differ: `changed` for any input, `positionMoved` for a
// position tick, which is followed only while the panel is on screen.
// Main thread; every collaborator outlives it.
class PanelInputsReader : public QObject {
    Q_OBJECT
public:
    PanelInputsReader(NowPlayingService& nowPlaying, SettingsStore& settings, PanelState& panelState,
                      SpotifyAppControl& spotify, const MiniPlayerModel::Seams& seams, QObject* parent = nullptr);

    // Follows the sources' stores of the seams, again after they were replaced.
    void followSources();
    // A reading; the art aspect is the view's, not read from anyone.
    PanelInputs read(double loadedArtAspect) const;
    // The selected source's seam; none when it has no playlist store.
    const MiniPlayerModel::SourceSeam* selectedSourceSeam() const;

signals:
    void changed();
    void positionMoved();

private:
    void connectNotifySignals(QObject* source);
    void followPanelVisibility();

    NowPlayingService& nowPlaying_;
    SettingsStore& settings_;
    PanelState& panelState_;
    SpotifyAppControl& spotify_;
    const MiniPlayerModel::Seams& seams_;
    // What the seams connect in; replaced with the seams.
    std::unique_ptr<QObject> sourceContext_;
    QMetaObject::Connection positionConnection_;
};

} // namespace larkspin
