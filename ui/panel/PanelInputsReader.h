#pragma once

#include <QObject>

#include "ui/chrome/SeasonalCalendar.h"
#include "ui/panel/MiniPlayerModel.h"

#include <memory>

namespace larkspin {

class NowPlayingService;
class SettingsStore;

// Reads the coordinator (its display state and repeat mode as its signals
// carry them), the settings, the panel state, the sources (through the
// panel's seams) and today's seasons (read again at every local midnight,
// none with "Seasonal touches" off) into one PanelInputs reading, and tells
// when a reading may differ: `changed` for any input, `positionMoved` for a
// position tick, which is followed only while the panel is on screen.
// Main thread; every collaborator outlives it.
class PanelInputsReader : public QObject {
    Q_OBJECT
public:
    PanelInputsReader(NowPlayingService& nowPlaying, SettingsStore& settings, PanelState& panelState,
                      const MiniPlayerModel::Seams& seams, Clock& clock, SeasonalZone zone,
                      QObject* parent = nullptr);

    // Follows the sources' stores of the seams, again after they were replaced.
    void followSources();
    // The zone may have changed: today's seasons are read again.
    void rereadDate() { calendar_.reread(); }
    // A reading; the art aspect is the view's, not read from anyone.
    PanelInputs read(double loadedArtAspect) const;
    // The coordinator's display state as its signals last carried it, with
    // the position ticker's last tick.
    const PlayerState& display() const { return display_; }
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
    const MiniPlayerModel::Seams& seams_;
    PlayerState display_;
    RepeatModeState repeatMode_;
    SeasonalCalendar calendar_;
    // What the seams connect in; replaced with the seams.
    std::unique_ptr<QObject> sourceContext_;
    QMetaObject::Connection positionConnection_;
};

} // namespace larkspin
