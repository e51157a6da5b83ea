/*
 * Runs the panel's user actions: artwork expansion, leaving a playlist, opening playlists, pinning
 * and links. Most of them write to the shared panel state or call an optional seam, and an empty
 * seam is skipped or, for links, replaced by the desktop's opener. The seek drag alone changes the
 * model's own fields.
 */
#include "ui/panel/MiniPlayerModel.h"

#include "settings/SettingsStore.h"
#include "nowplaying/NowPlayingService.h"
#include "ui/panel/ArtworkExpandHint.h"
#include "ui/panel/CompactLayoutPolicy.h"
#include "ui/panel/PanelInputsReader.h"
#include "ui/panel/PanelPresentationPolicy.h"

#include <QDesktopServices>

namespace larkspin {

namespace {
const QString kManualExit = QStringLiteral("manual-exit");
}

void MiniPlayerModel::hapticFeedback()
{
    if (settings_.hapticsEnabled() && seams_.hapticFeedback) {
        seams_.hapticFeedback();
    }
}

// ---- seek bar

void MiniPlayerModel::setSeekDragProgress(std::optional<double> value)
{
    // Both fields change inside the group's callback so that positionChanged is sent only if a
    // position property then reads differently.
    groups_.change(positionGroup, [&] {
        seekDragProgress_ = value;
        seekbarCreeping_ = false;
    });
}

// ---- link

void MiniPlayerModel::openAppleLink()
{
    const std::optional<QUrl> url = PanelPresentationPolicy::appleLinkURL(nowPlaying_.displayState().appleURL);
    if (url) {
        openWebAddress(*url);
    }
}

void MiniPlayerModel::openWebAddress(const QUrl& url)
{
    // The seam's result is ignored, so a false from it does not fall back to the desktop opener.
    if (seams_.openUrl) {
        seams_.openUrl(url);
    } else {
        QDesktopServices::openUrl(url);
    }
}

// ---- compact layout

void MiniPlayerModel::toggleArtworkExpansion()
{
    // Returning here also leaves the remembered wish untouched.
    if (!canExpandArt()) {
        return;
    }
    const bool expanded = !panelState_.isArtExpanded();
    // The wish is remembered so the choice survives songs and layout changes.
    panelState_.setWantsArtExpanded(expanded);
    panelState_.setArtExpanded(expanded);
}

void MiniPlayerModel::maybeShowArtworkExpandHint()
{
    expandHint_->maybeShow(canExpandArt());
}

void MiniPlayerModel::exitActivePlaylistContext()
{
    // A source without an exit action still gets the panel reset below.
    if (const SourceSeam* seam = reader_->selectedSourceSeam(); seam && seam->exitPlaylist) {
        seam->exitPlaylist(kManualExit);
    }
    if (panelState_.mode() == PanelState::Mode::playlist) {
        panelState_.showPlayer(true);
    }
    // Takes the expansion back from the remembered wish, not from its current value.
    panelState_.setArtExpanded(panelState_.wantsArtExpanded());
    panelState_.setLayoutRevision(panelState_.layoutRevision() + 1);
    panelState_.endLocalLoading();
}

void MiniPlayerModel::openPlaylists()
{
    // What blocks the source may be the automation consent its app asks for.
    if (inputs_.selectedFacts().blockingMessage && seams_.requestMusicAutomationPrompt) {
        seams_.requestMusicAutomationPrompt();
    }
    // Runs whether or not the prompt was requested.
    panelState_.togglePlaylists();
}

void MiniPlayerModel::togglePin()
{
    panelState_.setPinned(!panelState_.isPinned());
    hapticFeedback();
}

} // namespace larkspin
