/*
 * Turns readings of the player model into the values the popover binds to, and signals only when
 * one of them differs. follow() rebuilds the source menu and the ad presentation, compares them
 * with the stored copies and emits changed(); on both of its paths it ends in followSeek(), which
 * treats the seek row the same way. The ad has to be stored before the seek row is worked out,
 * because seekRests() reads ad_. A menu choice runs the other way, through chooseSource() to the
 * player's source switching.
 */
#include "ui/panel/PopoverModel.h"

#include "ui/panel/MiniPlayerModel.h"
#include "ui/panel/PanelSourceSwitching.h"
#include "ui/panel/PopoverLayoutPolicy.h"
#include "ui/chrome/SourceTilePolicy.h"
#include "ui/panel/SourceSwitchPolicy.h"

namespace larkspin {

namespace Layout = PopoverLayoutPolicy;
namespace Switch = SourceSwitchPolicy;

PopoverModel::PopoverModel(MiniPlayerModel& player, std::function<void()> openYouTube)
    : QObject(&player), player_(player), adCover_(std::move(openYouTube))
{
    connect(&player_, &MiniPlayerModel::inputsChanged, this, &PopoverModel::follow);
    // A position tick or a drag moves the bar without a new reading; of the
    // rest only an ad's countdown moves with the position.
    connect(&player_, &MiniPlayerModel::positionChanged, this, [this] {
        if (player_.inputs().adPlaying()) {
            follow();
        } else {
            followSeek();
        }
    });
    // No signal has come yet, so the first reading is taken by hand; without it the menu would
    // stay empty until the player next reports a change.
    follow();
}

double PopoverModel::contentWidth() const
{
    return Layout::contentWidth;
}

double PopoverModel::coverSide() const
{
    return Layout::coverSide;
}

double PopoverModel::volumeTopInset() const
{
    return Layout::volumeTopInset(Layout::coverSide);
}

double PopoverModel::applePillMaxWidth() const
{
    return Layout::applePillMaxWidth(Layout::coverSide);
}

void PopoverModel::follow()
{
    // The source menu is the source switching's, which follows the same
    // readings first (it is made before this model).
    const PanelInputs& in = player_.inputs();
    const PanelSourceSwitching& switching = player_.sources();
    QVariantList options;
    for (const SourceSwitcherOption& option : switching.offered()) {
        options.append(QVariantMap{
            {QStringLiteral("source"), toString(option.source)},
            {QStringLiteral("label"), Switch::menuLabel(option)},
            {QStringLiteral("icon"), option.icon},
            {QStringLiteral("checked"), option.source == in.selectedSource},
        });
    }
    const QString chipIcon = switching.playbackSourceIcon();
    const QString chipHelp = Switch::chipHelp(in.selectedSource);
    const QString sourceName = SourceTilePolicy::tileName(in.selectedSource);
    const bool nudgeDot = switching.showsSpotifyNudgeDot();
    std::optional<AdCountdownPolicy::Presentation> ad = Layout::popoverAd(in);
    // Set before changed() goes out, so whoever sees adUp turn true finds the cover already
    // filled. When the ad ends the cover is left as it was.
    if (ad) {
        adCover_.setPresentation(*ad);
    }
    // Equal values end here without changed(), but the seek row is still followed: the duration or
    // progress may have moved while none of these did.
    if (options == sourceOptions_ && chipIcon == chipIcon_ && chipHelp == chipHelp_ && sourceName == sourceName_ && nudgeDot == nudgeDot_
        && ad == ad_) {
        followSeek();
        return;
    }
    sourceOptions_ = std::move(options);
    chipIcon_ = chipIcon;
    chipHelp_ = chipHelp;
    sourceName_ = sourceName;
    nudgeDot_ = nudgeDot;
    ad_ = std::move(ad);
    emit changed();
    followSeek();
}

void PopoverModel::followSeek()
{
    SeekRowPolicy::SeekRow seek = SeekRowPolicy::seekRow(player_.duration(), player_.seekbarProgress(),
                                                         Layout::contentWidth, seekRests());
    if (seek != seek_) {
        seek_ = std::move(seek);
        emit seekChanged();
    }
}

void PopoverModel::chooseSource(const QString& sourceName)
{
    const std::optional<PlaybackSource> source = playbackSourceFromString(sourceName);
    // An unknown name is dropped along with the ticked source, ahead of the haptic, so neither is
    // felt as a choice.
    if (!source || *source == player_.inputs().selectedSource) {
        return;
    }
    player_.hapticFeedback();
    player_.sources().selectPlaybackSource(*source);
}

} // namespace larkspin

#include "moc_PopoverModel.cpp"
