/*
 * Pushes the player model's state into the floating row's model and sends the row's clicks back to
 * the player. Two paths run side by side: syncFloatingControls() rewrites the row's values and
 * attaches or detaches it, while followPointer() shows it or schedules its fading. The first runs
 * on new inputs, on a change of reduced motion and on a new window, the second on hover changes.
 * Both act on the row only in the artwork layout, apart from the detaching.
 */
#include "ui/panel/FloatingControlsSync.h"

#include "ui/chrome/FloatingControlsWindowController.h"
#include "ui/chrome/FloatingRowWindow.h"
#include "ui/panel/ArtworkLayoutModel.h"
#include "ui/panel/MiniPlayerModel.h"
#include "ui/panel/PanelSourceSwitching.h"
#include "ui/panel/PanelTransport.h"
#include "ui/panel/SeasonalLayersPolicy.h"
#include "ui/panel/TransportPolicy.h"

namespace larkspin {

FloatingControlsSync::FloatingControlsSync(MiniPlayerModel& player, FloatingControlsWindowController& row,
                                           QObject* parent)
    : QObject(parent)
    , player_(player)
    , row_(row)
{
    // A new reading covers the display state, its settled play state, the
    // selected source, the page, the layout and the search pane.
    connect(&player_, &MiniPlayerModel::inputsChanged, this, &FloatingControlsSync::syncFloatingControls);
    connect(&player_, &MiniPlayerModel::reduceMotionChanged, this, &FloatingControlsSync::syncFloatingControls);
    ArtworkLayoutModel& artwork = player_.artworkLayout();
    artwork.setFloatingControls(&row_.model());
    // Starts from where the pointer is now, so the first hover signal counts as a crossing only if
    // the pointer has really moved in or out since.
    pointerInside_ = artwork.pointerInsidePanel();
    connect(&artwork, &ArtworkLayoutModel::hoverChanged, this, &FloatingControlsSync::followPointer);

    FloatingControlsModel& model = row_.model();
    // The row's model keeps these callbacks, so they hold a weak pointer to the player: a click
    // after the player is destroyed does nothing.
    const QPointer<MiniPlayerModel> shown(&player_);
    model.onPrevious = [shown] {
        if (shown) {
            shown->transport().previous();
        }
    };
    model.onNext = [shown] {
        if (shown) {
            shown->transport().next();
        }
    };
    model.onPlayPause = [shown] {
        if (shown) {
            shown->transport().performPlayPause();
        }
    };
    model.onTapSource = [shown] {
        if (shown) {
            shown->sources().togglePlaybackSource();
        }
    };
    // The fan offers unavailable sources too ("select to see how"): the
    // choice is checked like every other, so one of those opens the settings
    // instead of switching to a source that cannot play.
    model.onSelectSource = [shown](PlaybackSource source) {
        if (shown) {
            shown->sources().selectPlaybackSource(source);
        }
    };
    syncFloatingControls();
}

void FloatingControlsSync::setPlayerWindow(FloatingRowParent* window)
{
    if (playerWindow_ != window) {
        playerWindow_ = window;
        syncFloatingControls();
    }
}

void FloatingControlsSync::syncFloatingControls()
{
    const PanelInputs& in = player_.inputs();
    // Detaching comes before any value is set, so the row's model keeps its last values while the
    // row is away and is filled again before it is next attached.
    if (in.layout != PlayerLayout::artwork || in.mode != PanelState::Mode::player || in.searchPaneOpen) {
        row_.detach();
        return;
    }
    FloatingControlsModel& model = row_.model();
    model.setTransportDisabled(player_.transportDisabled());
    model.setPlaying(TransportPolicy::settledTransportState(in, player_.stableTransportState())
                     == QLatin1String("playing"));
    const PanelSourceSwitching& sources = player_.sources();
    model.setCurrent(in.selectedSource);
    model.setCurrentIcon(sources.playbackSourceIcon());
    model.setSourceOptions(sources.pickerSourceOptions());
    model.setShowsNudgeDot(sources.showsSpotifyNudgeDot());
    // The plan may be empty; both flags then turn false, which also clears a tree left from an
    // earlier reading.
    const auto plan = SeasonalLayersPolicy::panelPlan(in, player_.reduceMotion());
    model.setChristmasTree(plan && plan->tree);
    model.setSeasonalRunning(plan && plan->animates);
    if (playerWindow_) {
        row_.attach(*playerWindow_);
    }
}

void FloatingControlsSync::followPointer()
{
    ArtworkLayoutModel& artwork = player_.artworkLayout();
    const bool inside = artwork.pointerInsidePanel();
    if (inside == pointerInside_) {
        return;
    }
    // Recorded before the layout is checked, so crossings in the other layouts count too. A
    // pointer that entered in the compact layout and is still inside when the artwork layout comes
    // is no new crossing, and the row waits for the next one.
    pointerInside_ = inside;
    if (player_.inputs().layout != PlayerLayout::artwork) {
        return;
    }
    artwork.setFloatingControlsVisible(inside);
    if (inside) {
        row_.show();
    } else {
        row_.scheduleHide(hideAfterLeaving);
    }
}

} // namespace larkspin
