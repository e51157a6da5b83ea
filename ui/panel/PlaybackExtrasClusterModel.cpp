/*
 * Feeds the panel's speed button from the settings and the playback extras. Nothing is cached:
 * each getter asks SpeedLabelPolicy afresh, and the one changed() signal makes QML read all three
 * properties again, whichever of them moved.
 */
#include "ui/panel/PlaybackExtrasClusterModel.h"

#include "nowplaying/extras/PlaybackExtrasController.h"
#include "settings/SettingsStore.h"
#include "ui/panel/SpeedLabelPolicy.h"

namespace larkspin {

PlaybackExtrasClusterModel::PlaybackExtrasClusterModel(SettingsStore& settings, PlaybackExtrasController& extras,
                                                       QObject* parent)
    : QObject(parent)
    , settings_(settings)
    , extras_(extras)
{
    connect(&extras_, &PlaybackExtrasController::playbackRateChanged, this, &PlaybackExtrasClusterModel::changed);
    connect(&settings_, &SettingsStore::showSpeedControlChanged, this, &PlaybackExtrasClusterModel::changed);
    // The refresh is asked for with the source the signal carries, before changed() is emitted. A
    // rate that changes later announces itself through playbackRateChanged.
    connect(&settings_, &SettingsStore::playbackSourceChanged, this, [this](PlaybackSource source) {
        extras_.requestRefresh(source);
        emit changed();
    });
}

bool PlaybackExtrasClusterModel::showsSpeed() const
{
    return SpeedLabelPolicy::showsSpeed(settings_.showSpeedControl(), settings_.playbackSource());
}

QString PlaybackExtrasClusterModel::speedLabel() const
{
    return SpeedLabelPolicy::speedLabel(extras_.playbackRate());
}

QString PlaybackExtrasClusterModel::speedHelp() const
{
    return SpeedLabelPolicy::speedHelp(extras_.playbackRate());
}

void PlaybackExtrasClusterModel::cycleRate()
{
    // The step starts from the rate the extras hold now, so there is no separate position in the
    // cycle to keep in step.
    extras_.setRate(SpeedLabelPolicy::nextRate(extras_.playbackRate()), settings_.playbackSource());
}

void PlaybackExtrasClusterModel::clusterShown()
{
    extras_.requestRefresh(settings_.playbackSource());
}

} // namespace larkspin
