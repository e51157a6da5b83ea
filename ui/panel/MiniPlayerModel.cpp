/*
 * Keeps one snapshot of the panel's inputs and answers the view's property reads from it through
 * stateless policy functions. The reader reports changes by two routes: refreshInputs replaces the
 * whole snapshot, while followPosition patches in only the position and its stamp. Writes to the
 * snapshot after construction run inside groups_.change, which lets the change signals follow from
 * what differs. State that must agree with the snapshot, such as the Up Next clock and the steady
 * transport state, is updated in the same step. Helper objects built in the constructor take the
 * model itself and are handed out as plain QObjects.
 */
#include "ui/panel/MiniPlayerModel.h"

#include "settings/SettingsStore.h"
#include "nowplaying/NowPlayingService.h"
#include "ui/panel/ArtworkExpandHint.h"
#include "ui/panel/ArtworkLayoutModel.h"
#include "ui/chrome/MarqueeFont.h"
#include "ui/panel/CompactLayoutPolicy.h"
#include "ui/panel/PanelAccent.h"
#include "ui/panel/PanelInputsReader.h"
#include "ui/panel/PanelPresentationPolicy.h"
#include "ui/panel/PanelSeasons.h"
#include "ui/panel/SeasonalLayersPolicy.h"
#include "ui/panel/PanelSourceSwitching.h"
#include "ui/panel/PanelStatusLine.h"
#include "ui/panel/PanelTimeFormat.h"
#include "ui/panel/PanelTransport.h"
#include "ui/panel/PlayerViewPolicy.h"
#include "ui/panel/PopoverModel.h"
#include "ui/panel/TransportPolicy.h"

#include <cmath>

namespace larkspin {

namespace Presentation = PanelPresentationPolicy;

// The time zone callbacks read seams_ when they are called, not now, so a zone supplied later
// through setSeams takes effect without rebuilding the reader or the seasons.
MiniPlayerModel::MiniPlayerModel(NowPlayingService& nowPlaying, SettingsStore& settings, PanelState& panelState,
                                 LyricsEngine& lyrics, Clock& clock,
                                 UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , nowPlaying_(nowPlaying)
    , settings_(settings)
    , panelState_(panelState)
    , clock_(clock)
    , reader_(std::make_unique<PanelInputsReader>(nowPlaying, settings, panelState, seams_, clock,
                                                   [this] { return seasonalZone(seams_.timeZone); }))
    , upNextClock_(clock.now())
    , groups_(*this, {
          QMetaMethod::fromSignal(&MiniPlayerModel::trackChanged),
          QMetaMethod::fromSignal(&MiniPlayerModel::transportChanged),
          QMetaMethod::fromSignal(&MiniPlayerModel::positionChanged),
          QMetaMethod::fromSignal(&MiniPlayerModel::statusChanged),
          QMetaMethod::fromSignal(&MiniPlayerModel::layoutChanged),
      })
{
    connect(reader_.get(), &PanelInputsReader::changed, this, &MiniPlayerModel::refreshInputs);
    connect(reader_.get(), &PanelInputsReader::positionMoved, this, [this] { followPosition(); });
    seasons_ = new PanelSeasons(*this, clock, [this] { return seasonalZone(seams_.timeZone); }, this);
    // The artwork's aspect comes from setLoadedArtAspect, not from the reader, so it is passed in
    // on each read to survive the replacement of the snapshot.
    inputs_ = reader_->read(inputs_.loadedArtAspect);
    seasons_->update();
    // Needs the snapshot read just above, since it copies the play state out of it.
    settleTransportState();
    // The helpers from here on receive the model in their constructors, so they are made once the
    // snapshot is filled. Those parented to `this` are deleted by QObject's destructor, after
    // members such as reader_ and popover_ are gone; their destructors must not reach back into
    // the model.
    sources_ = new PanelSourceSwitching(*this, settings_, this);
    popover_ = std::make_unique<PopoverModel>(*this, [this] {
        // Looked up at the time of the call: without the seam the request does nothing, and one
        // set later is used.
        if (seams_.showYouTubeTabForSkip) {
            seams_.showYouTubeTabForSkip();
        }
    });
    artwork_ = new ArtworkLayoutModel(*this, this);
    expandHint_ = new ArtworkExpandHint(clock, defaults, this);
    status_ = new PanelStatusLine(*this, nowPlaying_, this);
    accent_ = new PanelAccent(*this, settings_, this);
    transport_ = new PanelTransport(*this, nowPlaying_, lyrics, *reader_, this);
}

// Defined here, where the types held by unique_ptr are complete and can be deleted.
MiniPlayerModel::~MiniPlayerModel() = default;

QObject* MiniPlayerModel::expandHintObject() const
{
    return expandHint_;
}

QObject* MiniPlayerModel::statusObject() const
{
    return status_;
}

QObject* MiniPlayerModel::sourcesObject() const
{
    return sources_;
}

QObject* MiniPlayerModel::seasonsObject() const
{
    return seasons_;
}

QObject* MiniPlayerModel::accentObject() const
{
    return accent_;
}

QObject* MiniPlayerModel::transportObject() const
{
    return transport_;
}

// Owned through unique_ptr, unlike the parented helpers above, so callers must not delete it.
QObject* MiniPlayerModel::popover() const
{
    return popover_.get();
}

void MiniPlayerModel::setSeams(Seams seams)
{
    // The new seams go in first, because the steps after it have to work from them: the sources
    // are followed again, the date is read again, and only then is the snapshot rebuilt from the
    // result.
    seams_ = std::move(seams);
    reader_->followSources();
    rereadDate();
    refreshInputs();
}

void MiniPlayerModel::rereadDate()
{
    reader_->rereadDate();
}

void MiniPlayerModel::setHeart(QObject* heart)
{
    // Setting the same object again stays silent, so bindings are not woken for nothing. The
    // lyrics coordinator and pane setters below keep the same rule.
    if (heart_ != heart) {
        heart_ = heart;
        emit heartChanged();
    }
}

QObject* MiniPlayerModel::artwork() const
{
    return artwork_;
}

void MiniPlayerModel::setLyricsCoordinator(QObject* coordinator)
{
    if (lyricsCoordinator_ != coordinator) {
        lyricsCoordinator_ = coordinator;
        emit lyricsCoordinatorChanged();
    }
}

void MiniPlayerModel::setLyricsPane(QObject* pane)
{
    if (lyricsPane_ != pane) {
        lyricsPane_ = pane;
        emit lyricsPaneChanged();
    }
}

void MiniPlayerModel::refreshInputs()
{
    PanelInputs next = reader_->read(inputs_.loadedArtAspect);
    // An equal snapshot ends here: no signal goes out and the Up Next clock stays where it was.
    if (next == inputs_) {
        return;
    }
    status_->follow([&] {
        // All the state the getters depend on is written inside this callback; a write outside it
        // would escape the comparison that decides which signals go out.
        groups_.change(allGroups, [&] {
            inputs_ = std::move(next);
            // Up Next is worked out for this stored moment, not for the time of each read, so its
            // texts hold still between updates.
            upNextClock_ = clock_.now();
            // Marks a full refresh; followPosition sets it to true for an ordinary tick.
            seekbarCreeping_ = false;
            // Comes after the snapshot is replaced, otherwise it would keep the previous play
            // state.
            settleTransportState();
        });
    });
    // Sent last, so listeners find the new snapshot and the settled play state. Position ticks and
    // artwork aspect changes do not send it.
    emit inputsChanged();
}

void MiniPlayerModel::followPosition()
{
    const PlayerState& shown = reader_->display();
    // The stamp is compared as well: a report of the same position at a later time still counts as
    // news.
    if (shown.position == inputs_.display.position && shown.updated == inputs_.display.updated) {
        return;
    }
    // Four ticks a second would wake every binding of the position four
    // times for texts that turn once a second and a bar that moves by points.
    if (!PlayerViewPolicy::takesPositionTick(inputs_.display.position, shown.position, inputs_.display.duration)) {
        // The snapshot keeps its old position here, so the next tick is measured from the last one
        // taken and small moves add up until one passes.
        return;
    }
    // The Up Next line appears as the song nears its end, so the track's
    // group is read as well; it is emitted only when that line changes.
    groups_.change(positionGroup | trackGroup, [&] {
        // Position and stamp are copied as a pair, so the snapshot never joins a new position to
        // an old report time. Other fields of the player state wait for refreshInputs.
        inputs_.display.position = shown.position;
        inputs_.display.updated = shown.updated;
        upNextClock_ = clock_.now();
        seekbarCreeping_ = true;
    });
}

// The play state the transport row shows holds still while a YouTube track
// change loads, so the glyph does not flicker through the interim states.
void MiniPlayerModel::settleTransportState()
{
    // While loading lasts, the last settled state simply stays; the first snapshot after it brings
    // the current one in.
    if (!Presentation::showsHardYouTubeLoading(inputs_)) {
        stableTransportState_ = inputs_.display.state;
    }
}

// ---- layout and motion

QString MiniPlayerModel::playerLayout() const
{
    return toString(inputs_.layout);
}

void MiniPlayerModel::setReduceMotion(bool value)
{
    if (reduceMotion_ != value) {
        reduceMotion_ = value;
        emit reduceMotionChanged();
    }
}

// ---- presentation

QString MiniPlayerModel::titleText() const
{
    return Presentation::titleText(inputs_);
}

QString MiniPlayerModel::subtitleText() const
{
    return Presentation::subtitleText(inputs_);
}

bool MiniPlayerModel::marqueeActive() const
{
    return Presentation::marqueeActive(inputs_);
}

QString MiniPlayerModel::effectiveArtPath() const
{
    // Path and URL come from the same choice over the same snapshot, so the two getters cannot
    // describe different artworks.
    return Presentation::effectiveArt(inputs_).path;
}

QString MiniPlayerModel::effectiveArtURL() const
{
    return Presentation::effectiveArt(inputs_).url;
}

QString MiniPlayerModel::derivedYouTubeThumb() const
{
    return Presentation::derivedYouTubeThumb(inputs_);
}

bool MiniPlayerModel::artworkNeedsFitTreatment() const
{
    return Presentation::artworkNeedsFitTreatment(inputs_);
}

bool MiniPlayerModel::youtubeHasNoTab() const
{
    return Presentation::youtubeHasNoTab(inputs_);
}

bool MiniPlayerModel::showsHardYouTubeLoading() const
{
    return Presentation::showsHardYouTubeLoading(inputs_);
}

bool MiniPlayerModel::showsYouTubeArtworkSyncing() const
{
    return Presentation::showsYouTubeArtworkSyncing(inputs_);
}

bool MiniPlayerModel::showsMusicSyncing() const
{
    return Presentation::showsMusicSyncing(inputs_);
}

void MiniPlayerModel::setLoadedArtAspect(double aspect)
{
    // An image without a usable size counts as square.
    const double value = std::isfinite(aspect) && aspect > 0 ? aspect : 1.0;
    // Compared after the clean-up: a raw NaN differs from everything, itself included, and would
    // signal on each call. 1.5 is kept, while 0 and NaN both become 1.0.
    if (value != inputs_.loadedArtAspect) {
        // Written straight into the snapshot without a new read; refreshInputs hands the value
        // back to the reader, so it lasts.
        status_->follow([&] { groups_.change(allGroups, [&] { inputs_.loadedArtAspect = value; }); });
    }
}

bool MiniPlayerModel::showAppleLink() const
{
    return Presentation::showAppleLink(inputs_);
}

bool MiniPlayerModel::applePillShows(double maxWidth)
{
    // Depends on the given width alone, not on the snapshot.
    return Presentation::applePillShows(maxWidth);
}

// ---- transport

bool MiniPlayerModel::showShuffle() const
{
    return TransportPolicy::transportState(inputs_).showShuffle;
}

bool MiniPlayerModel::showRepeat() const
{
    return TransportPolicy::transportState(inputs_).showRepeat;
}

bool MiniPlayerModel::shuffleOn() const
{
    // Takes both the snapshot and the transport state derived from it; deriving it afresh means
    // there is no cached copy to go stale.
    return TransportPolicy::shuffleOn(inputs_, TransportPolicy::transportState(inputs_));
}

bool MiniPlayerModel::transportDisabled() const
{
    return TransportPolicy::transportDisabled(TransportPolicy::transportState(inputs_));
}

bool MiniPlayerModel::transportDimmed() const
{
    return TransportPolicy::transportDimmed(TransportPolicy::transportState(inputs_));
}

QString MiniPlayerModel::playIcon() const
{
    // Uses the steady play state, so during a hard YouTube load the icon can differ from
    // isPlaying, which reads the current one.
    return TransportPolicy::playIcon(inputs_, stableTransportState_);
}

QString MiniPlayerModel::repeatMode() const
{
    return toString(inputs_.repeatMode);
}

QString MiniPlayerModel::repeatSymbol() const
{
    return TransportPolicy::repeatSymbol(inputs_.repeatMode);
}

double MiniPlayerModel::repeatControlOpacity() const
{
    return TransportPolicy::repeatControlOpacity(inputs_.repeatMode);
}

QString MiniPlayerModel::repeatAccessibilityValue() const
{
    return TransportPolicy::repeatAccessibilityValue(inputs_.repeatMode);
}

// ---- seek bar

double MiniPlayerModel::seekbarProgress() const
{
    // The drag's place is held beside the snapshot, so a refresh in the middle of a scrub does not
    // overwrite it.
    return TransportPolicy::seekbarProgress(inputs_, seekDragProgress_);
}

bool MiniPlayerModel::isSeekbarInteractive() const
{
    return TransportPolicy::isSeekbarInteractive(inputs_);
}

bool MiniPlayerModel::isSeekbarBlockedByYouTubeAd() const
{
    return TransportPolicy::isSeekbarBlockedByYouTubeAd(inputs_);
}

bool MiniPlayerModel::isPlaying() const
{
    return inputs_.display.state == QLatin1String("playing");
}

// The seek bar's rider at Christmas, its gold fill at New Year.
QString MiniPlayerModel::seekbarSeason() const
{
    // There may be no plan at all. The reindeer is asked first and wins if both are set; with
    // neither the result is empty.
    const auto plan = SeasonalLayersPolicy::panelPlan(inputs_, reduceMotion_);
    if (plan && plan->reindeer) {
        return QStringLiteral("christmas");
    }
    if (plan && plan->goldSeekBar) {
        return QStringLiteral("newYear");
    }
    return {};
}

double MiniPlayerModel::riderHeight() const
{
    return TransportPolicy::riderHeight(inputs_);
}

// ---- compact layout

QString MiniPlayerModel::artworkTrackIdentity() const
{
    return CompactLayoutPolicy::artworkTrackIdentity(inputs_);
}

QString MiniPlayerModel::heartDriftTrigger() const
{
    return CompactLayoutPolicy::heartDriftTrigger(inputs_);
}

bool MiniPlayerModel::canExpandArt() const
{
    return CompactLayoutPolicy::canExpandArt(inputs_);
}

double MiniPlayerModel::playlistModeArtBoost() const
{
    return CompactLayoutPolicy::playlistModeArtBoost(inputs_);
}

double MiniPlayerModel::artSide() const
{
    return CompactLayoutPolicy::artSide(inputs_);
}

double MiniPlayerModel::compactLeftColumnTopPadding() const
{
    return CompactLayoutPolicy::compactLeftColumnTopPadding(inputs_);
}

double MiniPlayerModel::expandedFavoriteBottomPadding() const
{
    return CompactLayoutPolicy::expandedFavoriteBottomPadding(inputs_);
}

std::optional<double> MiniPlayerModel::interpolatedRemaining(Clock::TimePoint now) const
{
    // Passes the bare tick count, in the unit of Clock::TimePoint; a change of that unit would
    // change the number the policy receives.
    return PlayerViewPolicy::interpolatedRemaining(inputs_.display, now.time_since_epoch().count());
}

QString MiniPlayerModel::upNextPreview() const
{
    // Uses the stored clock, as the text and symbol below do, so all three describe the same
    // moment. No preview reads as an empty string.
    return CompactLayoutPolicy::upNextPreview(inputs_, interpolatedRemaining(upNextClock_)).value_or(QString());
}

QString MiniPlayerModel::upNextText() const
{
    // Hands over the optional itself, not upNextPreview()'s string, so the policy can still tell
    // no preview from an empty one.
    return CompactLayoutPolicy::upNextText(inputs_,
                                           CompactLayoutPolicy::upNextPreview(inputs_, interpolatedRemaining(upNextClock_)));
}

QString MiniPlayerModel::upNextSymbol() const
{
    return CompactLayoutPolicy::upNextSymbol(
        CompactLayoutPolicy::upNextPreview(inputs_, interpolatedRemaining(upNextClock_)));
}

QString MiniPlayerModel::exitButtonHelp() const
{
    return CompactLayoutPolicy::exitButtonHelp(inputs_);
}

QString MiniPlayerModel::playlistsHelp() const
{
    return CompactLayoutPolicy::playlistsHelp(inputs_);
}

QString MiniPlayerModel::pinHelp() const
{
    return CompactLayoutPolicy::pinHelp(inputs_.isPinned);
}

QString MiniPlayerModel::expandButtonHelp() const
{
    return CompactLayoutPolicy::expandButtonHelp(inputs_.isArtExpanded);
}

// ---- search pane

bool MiniPlayerModel::searchPaneShowing() const
{
    return PlayerViewPolicy::searchPaneShowing(inputs_);
}

QString MiniPlayerModel::searchGlassPlacement() const
{
    return PlayerViewPolicy::toString(PlayerViewPolicy::searchGlassPlacement(
        inputs_.layout, inputs_.quickSearchEnabled, inputs_.showSpeedControl, inputs_.selectedSource));
}

// ---- statics

QString MiniPlayerModel::timeLabel(double seconds)
{
    return PanelTimeFormat::timeLabel(seconds);
}

double MiniPlayerModel::fittedWidth(const QString& text, double size, const QString& weight, const QString& design,
                                    double available)
{
    // The temporary MarqueeFont lives until the whole return expression is done, so its font stays
    // valid throughout the measuring.
    return PanelTimeFormat::fittedWidth(text, MarqueeFont(size, weight, design).font(), available);
}

} // namespace larkspin
