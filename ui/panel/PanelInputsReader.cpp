/*
 * Collects what the panel needs into one PanelInputs value and signals when a fresh read could
 * differ. The display state and repeat mode are cached from signal payloads, while settings, panel
 * flags, seasons and seams are asked anew inside read(). Handlers store the payload before they
 * emit `changed`, so a listener may call read() straight from the signal. The constructor does not
 * connect the sources' stores: the owner has to call followSources() for that, and once more after
 * replacing the seams.
 */
#include "ui/panel/PanelInputsReader.h"

#include "nowplaying/NowPlayingService.h"
#include "settings/SettingsStore.h"

#include <QMetaMethod>
#include <QMetaProperty>

namespace larkspin {

// `seams` is kept by reference and consulted on each read(), so seams replaced in place are read
// at once; just their change notifications wait for followSources().
PanelInputsReader::PanelInputsReader(NowPlayingService& nowPlaying, SettingsStore& settings, PanelState& panelState,
                                     const MiniPlayerModel::Seams& seams, Clock& clock, SeasonalZone zone,
                                     QObject* parent)
    : QObject(parent)
    , nowPlaying_(nowPlaying)
    , settings_(settings)
    , panelState_(panelState)
    , seams_(seams)
    , display_(nowPlaying.displayState())
    , repeatMode_(nowPlaying.repeatMode())
    , calendar_(clock, std::move(zone))
{
    connect(&calendar_, &SeasonalCalendar::changed, this, &PanelInputsReader::changed);
    connect(&nowPlaying_, &NowPlayingService::displayStateChanged, this, [this](const PlayerState& state) {
        display_ = state;
        emit changed();
    });
    connect(&nowPlaying_, &NowPlayingService::repeatModeChanged, this, [this](RepeatModeState mode) {
        repeatMode_ = mode;
        emit changed();
    });
    // Made before the panel's own following of the ticks, so the tick is
    // taken here before the panel is told of it. The tick's signal carries
    // the seconds alone; its time stamp is the coordinator's.
    connect(&nowPlaying_, &NowPlayingService::positionChanged, this, [this](double seconds) {
        // The cached position moves without emitting `changed`, also while the panel is hidden.
        // Listeners hear of a tick through positionMoved, which has its own connection.
        display_.position = seconds;
        display_.updated = nowPlaying_.displayState().updated;
    });
    connect(&nowPlaying_, &NowPlayingService::statusInputsChanged, this, &PanelInputsReader::changed);
    connect(&nowPlaying_, &NowPlayingService::transientStatusChanged, this, &PanelInputsReader::changed);
    connectNotifySignals(&settings_);
    connectNotifySignals(&panelState_);
    connect(&panelState_, &PanelState::isPanelVisibleChanged, this, [this] { followPanelVisibility(); });
    // A panel already visible at construction sends no change signal, so its state is picked up
    // here.
    followPanelVisibility();
}

// Every published property of the object changes the reading, so a setting
// or panel flag added later needs no new wiring here.
void PanelInputsReader::connectNotifySignals(QObject* source)
{
    const QMetaMethod changedSignal = QMetaMethod::fromSignal(&PanelInputsReader::changed);
    const QMetaObject* meta = source->metaObject();
    // Starting at index 0 includes properties inherited from base classes.
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (property.hasNotifySignal()) {
            // Several properties may share one notify signal. Without UniqueConnection, one
            // emission of it would raise `changed` once per property.
            connect(source, property.notifySignal(), this, changedSignal, Qt::UniqueConnection);
        }
    }
}

void PanelInputsReader::followSources()
{
    // A store may tell of a change through several signals. They are all
    // connected in one context, whose replacement drops every connection
    // made for the seams before.
    sourceContext_ = std::make_unique<QObject>();
    // A source without a `follow` hook gets no connection, yet read() still takes its facts.
    for (const auto& [source, seam] : seams_.sources) {
        if (seam.follow) {
            seam.follow(sourceContext_.get(), [this] { emit changed(); });
        }
    }
}

void PanelInputsReader::followPanelVisibility()
{
    const bool follow = panelState_.isPanelVisible();
    // The connection doubles as the record of whether ticks are being followed. Returning when
    // nothing differs prevents a second connection, which would emit positionMoved twice per tick.
    if (follow == static_cast<bool>(positionConnection_)) {
        return;
    }
    if (follow) {
        positionConnection_ = connect(&nowPlaying_, &NowPlayingService::positionChanged, this,
                                      &PanelInputsReader::positionMoved);
        // Ticks that passed while the panel was hidden were not announced, so listeners are told
        // at once instead of waiting for the next one.
        emit positionMoved();
    } else {
        disconnect(positionConnection_);
        positionConnection_ = {};
    }
}

PanelInputs PanelInputsReader::read(double loadedArtAspect) const
{
    PanelInputs in;
    in.selectedSource = settings_.playbackSource();
    in.layout = settings_.effectivePlayerLayout();
    in.showShuffleRepeatControls = settings_.showShuffleRepeatControls();
    in.showMiniSeekbar = settings_.showMiniSeekbar();
    in.quickSearchEnabled = settings_.quickSearchEnabled();
    in.showSpeedControl = settings_.showSpeedControl();
    in.sourceMRU = settings_.sourceMRU();

    // The cached copy keeps this reading in step with the signal that prompted it. The
    // coordinator's source below is asked live and can differ from `selectedSource` during a
    // switch.
    in.display = display_;
    in.coordinatorSource = nowPlaying_.playbackSource();
    in.repeatMode = repeatMode_;
    in.statusDisplay = nowPlaying_.statusDisplay();

    in.mode = panelState_.mode();
    in.isArtExpanded = panelState_.isArtExpanded();
    in.isPanelVisible = panelState_.isPanelVisible();
    in.searchPaneOpen = panelState_.searchPaneOpen();
    in.isMouseOver = panelState_.isMouseOver();
    in.isPinned = panelState_.isPinned();

    const bool seasonal = settings_.seasonalTouchesEnabled();
    in.spooky = seasonal && calendar_.halloweenWeek();
    in.winterSeason = seasonal ? calendar_.season() : std::nullopt;

    in.loadedArtAspect = loadedArtAspect;

    for (const auto& [source, seam] : seams_.sources) {
        // A source without a `facts` hook leaves no entry in `in.sources`.
        if (seam.facts) {
            in.sources[source] = seam.facts();
        }
    }
    // The hooks run last, so they receive `in` with the fields above filled in. The shared hook
    // comes first and the selected source's hook second; keep that order when both handle the same
    // field.
    if (seams_.storeInputs) {
        seams_.storeInputs(in);
    }
    if (const MiniPlayerModel::SourceSeam* seam = selectedSourceSeam(); seam && seam->storeInputs) {
        seam->storeInputs(in);
    }
    return in;
}

// The result points into the seams' map, so it must not be held across a replacement of the seams.
const MiniPlayerModel::SourceSeam* PanelInputsReader::selectedSourceSeam() const
{
    const auto found = seams_.sources.find(settings_.playbackSource());
    return found == seams_.sources.end() ? nullptr : &found->second;
}

} // namespace larkspin
