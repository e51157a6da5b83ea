/*
 * Sits between the player model and the artwork layout. Player and motion signals lead to
 * follow(), which compares a fresh snapshot with the last one and starts a luminance measurement,
 * a motion lookup or a drift decision only for the parts that differ. These reactions run between
 * appear() and disappear(); outside that span only the snapshot moves on. Texts and seek values
 * are computed from the player on each read, so their signals merely tell QML to read again.
 */
#include "ui/panel/ArtworkLayoutModel.h"

#include "ui/chrome/FloatingControlsModel.h"
#include "ui/panel/ArtworkLayoutPolicy.h"
#include "ui/panel/CompactLayoutPolicy.h"
#include "ui/panel/MiniPlayerModel.h"
#include "ui/panel/PanelPresentationPolicy.h"
#include "ui/panel/SeekRowPolicy.h"

#include <cmath>

namespace larkspin {

namespace ArtworkPolicy = ArtworkLayoutPolicy;

ArtworkLayoutModel::ArtworkLayoutModel(MiniPlayerModel& player, QObject* parent)
    : QObject(parent)
    , player_(player)
{
    connect(&player_, &MiniPlayerModel::trackChanged, this, [this] {
        emit textChanged();
        emit seekChanged();
        emit attributionChanged();
        follow();
    });
    connect(&player_, &MiniPlayerModel::statusChanged, this, &ArtworkLayoutModel::textChanged);
    connect(&player_, &MiniPlayerModel::positionChanged, this, &ArtworkLayoutModel::seekChanged);
    connect(&player_, &MiniPlayerModel::transportChanged, this, &ArtworkLayoutModel::follow);
    connect(&player_, &MiniPlayerModel::layoutChanged, this, &ArtworkLayoutModel::follow);
    connect(&player_, &MiniPlayerModel::reduceMotionChanged, this, &ArtworkLayoutModel::follow);
    setMotionArtwork(noMotion_);
}

ArtworkLayoutModel::~ArtworkLayoutModel() = default;

void ArtworkLayoutModel::setSeams(Seams seams)
{
    seams_ = std::move(seams);
}

void ArtworkLayoutModel::setMotionArtwork(MotionArtwork& motion)
{
    // Without this a replaced motion source would go on driving follow() and the attribution.
    disconnect(motionChanged_);
    motion_ = &motion;
    motionChanged_ = connect(motion_, &MotionArtwork::changed, this, [this] {
        emit attributionChanged();
        follow();
    });
    // Taking the snapshot here makes the swap itself count as no change; only later differences
    // start a reaction.
    last_ = followed();
}

void ArtworkLayoutModel::setPointerInsidePanel(bool inside)
{
    if (pointerInside_ != inside) {
        pointerInside_ = inside;
        emit hoverChanged();
        // textVisible() takes controlsVisible() as an input, so a hover change has to refresh the
        // text as well.
        emit textChanged();
    }
}

bool ArtworkLayoutModel::controlsVisible() const
{
    // Any one of the three reasons is enough. The row is held by a QPointer, so a destroyed one
    // reads as null and drops out.
    return floatingControlsVisible_ || (floatingRow_ && floatingRow_->visible()) || pointerInside_;
}

void ArtworkLayoutModel::setFloatingControlsVisible(bool visible)
{
    if (floatingControlsVisible_ != visible) {
        floatingControlsVisible_ = visible;
        emit hoverChanged();
        emit textChanged();
    }
}

void ArtworkLayoutModel::setFloatingControls(FloatingControlsModel* row)
{
    disconnect(floatingRowChanged_);
    floatingRow_ = row;
    if (row) {
        floatingRowChanged_ = connect(row, &FloatingControlsModel::visibleChanged, this, [this] {
            emit hoverChanged();
            emit textChanged();
        });
    }
    // Sent without comparing, since the new row may already be visible or the old one may have
    // been holding the controls up.
    emit hoverChanged();
    emit textChanged();
}

bool ArtworkLayoutModel::textVisible() const
{
    return ArtworkPolicy::textVisible(player_.inputs(), controlsVisible());
}

bool ArtworkLayoutModel::showsLoadingStatus() const
{
    return ArtworkPolicy::showsLoadingStatus(player_.inputs());
}

// No ad cover rests the bar here: the ad cover shows only in the popover.
bool ArtworkLayoutModel::seekLive() const
{
    // The row width is passed as 0 because only the live flag is taken from the result;
    // seekBarWidth() does the reverse and passes no times.
    return SeekRowPolicy::seekRow(player_.duration(), player_.seekbarProgress(), 0, false).live;
}

QString ArtworkLayoutModel::elapsedText() const
{
    return SeekRowPolicy::seekRow(player_.duration(), player_.seekbarProgress(), 0, false).elapsed;
}

QString ArtworkLayoutModel::remainingText() const
{
    return SeekRowPolicy::seekRow(player_.duration(), player_.seekbarProgress(), 0, false).remaining;
}

double ArtworkLayoutModel::lyricsDim() const
{
    return ArtworkPolicy::lyricsDim(luma_);
}

QString ArtworkLayoutModel::attributionURL() const
{
    return ArtworkPolicy::attributionURL(player_.inputs(), motion_->isRendering(), motion_->attributionURL());
}

double ArtworkLayoutModel::seekBarWidth(double rowWidth)
{
    return SeekRowPolicy::seekRow(0, 0, rowWidth, false).barWidth;
}

double ArtworkLayoutModel::toolOpacity(bool controlsVisible, bool lyricsMode)
{
    return ArtworkPolicy::toolOpacity(controlsVisible, lyricsMode);
}

double ArtworkLayoutModel::playlistsOpacity(bool controlsVisible, bool lyricsMode)
{
    return ArtworkPolicy::playlistsOpacity(controlsVisible, lyricsMode);
}

double ArtworkLayoutModel::closeOpacity(bool controlsVisible, bool lyricsMode)
{
    return ArtworkPolicy::closeOpacity(controlsVisible, lyricsMode);
}

double ArtworkLayoutModel::attributionLimit(double layoutWidth)
{
    return ArtworkPolicy::attributionLimit(layoutWidth);
}

bool ArtworkLayoutModel::attributionShows(double limit)
{
    return PanelPresentationPolicy::applePillShows(limit);
}

// ---- reactions

ArtworkLayoutModel::Followed ArtworkLayoutModel::followed() const
{
    const PanelInputs& in = player_.inputs();
    return Followed{
        .refreshURL = in.display.refreshURL,
        .lumaKey = ArtworkPolicy::lumaKey(in),
        .source = in.selectedSource,
        .trackIdentity = CompactLayoutPolicy::artworkTrackIdentity(in),
        .state = in.display.state,
        .motionEnabled = motion_->isEnabled(),
        .motionRendering = motion_->isRendering(),
        .reduceMotion = player_.reduceMotion(),
    };
}

void ArtworkLayoutModel::appear()
{
    shown_ = true;
    // The snapshot is current before the refreshes run, so a signal raised by one of them is
    // compared with this state. They are called directly because follow() would find no difference
    // here.
    last_ = followed();
    refreshArtworkLuma();
    refreshMotionArtwork();
    refreshArtworkDrift(player_.isPlaying());
}

void ArtworkLayoutModel::disappear()
{
    // Lowered before the video is cleared, so a change reported by clear() reaches follow()
    // without starting new work.
    shown_ = false;
    motion_->clear();
}

// Each change the layout reacts to while it shows, in the order it attaches them.
void ArtworkLayoutModel::follow()
{
    const Followed before = last_;
    // Moves on even while hidden, since appear() refreshes everything anyway. It is also replaced
    // before the reactions below, so a nested call set off by one of them does not repeat the same
    // difference.
    last_ = followed();
    if (!shown_) {
        return;
    }
    // A cover that arrives after its song (a local file's, read from the
    // folder a moment later) is measured too: its key differs.
    if (last_.refreshURL != before.refreshURL || last_.source != before.source || last_.lumaKey != before.lumaKey) {
        refreshArtworkLuma();
    }
    // Switching motion on or off asks again for the same song, not just a new track.
    if (last_.trackIdentity != before.trackIdentity || last_.motionEnabled != before.motionEnabled) {
        refreshMotionArtwork();
    }
    // Drift depends on playback, on a video covering the still image and on reduced motion, so a
    // change in any of them decides it anew.
    if (last_.state != before.state || last_.motionRendering != before.motionRendering
        || last_.reduceMotion != before.reduceMotion) {
        refreshArtworkDrift(player_.isPlaying());
    }
}

void ArtworkLayoutModel::refreshMotionArtwork()
{
    const PanelInputs& in = player_.inputs();
    motion_->update(in.selectedSource, in.layout, in.display.track, in.display.artist, in.display.album,
                    in.display.refreshURL);
}

void ArtworkLayoutModel::refreshArtworkLuma()
{
    const PanelInputs& in = player_.inputs();
    // In another layout, or with no way to measure, the last brightness stays and so does the
    // lyrics dim.
    if (in.layout != PlayerLayout::artwork || !seams_.averageLuminance) {
        return;
    }
    const PanelPresentationPolicy::EffectiveArt art = PanelPresentationPolicy::effectiveArt(in);
    // measure() takes its strings by value, so the coroutine's frame keeps them while it waits,
    // after `art` and this function are gone.
    lumaTask_.replace([this, key = ArtworkPolicy::lumaKey(in), art](std::stop_token stop) {
        return measure(key, art.path, art.url, stop);
    });
}

// An answer is kept only while it is still about the cover shown: a slow
// measurement of the previous song must not set the dim of the next one.
QCoro::Task<> ArtworkLayoutModel::measure(QString key, QString artPath, QString artURL, std::stop_token stop)
{
    const std::optional<double> luma = co_await seams_.averageLuminance(key, artPath, artURL);
    // The stop check comes first, so a cancelled run does not go on to read the player. An
    // unreadable image or a non-finite answer leaves the old brightness in place.
    if (stop.stop_requested() || !luma || !std::isfinite(*luma) || key != ArtworkPolicy::lumaKey(player_.inputs())) {
        co_return;
    }
    if (*luma != luma_) {
        luma_ = *luma;
        emit lumaChanged();
    }
}

void ArtworkLayoutModel::refreshArtworkDrift(bool playing)
{
    const std::optional<bool> wanted =
        ArtworkPolicy::driftWanted(player_.inputs(), motion_->isRendering(), playing, player_.reduceMotion());
    // No answer means the layout is not the artwork one, and the drift stays as it was. A playing
    // song with no video rendering and motion not reduced gives true.
    if (wanted && *wanted != driftActive_) {
        driftActive_ = *wanted;
        emit driftChanged();
    }
}

// ---- actions

void ArtworkLayoutModel::motionFailed()
{
    // The track identity is unchanged by this, so follow() sees no new song to look up.
    motion_->clear();
}

void ArtworkLayoutModel::openAttribution()
{
    // An address that yields no link is dropped without opening anything.
    if (const std::optional<QUrl> url = PanelPresentationPolicy::appleLinkURL(attributionURL())) {
        player_.openWebAddress(*url);
    }
}

void ArtworkLayoutModel::logArtworkLayout(double width)
{
    if (seams_.log) {
        seams_.log(ArtworkPolicy::layoutLogLine(player_.inputs(), width, controlsVisible()), QStringLiteral("artwork"));
    }
}

} // namespace larkspin
