/*
 * Mirrors the source choice out of the player's inputs into cached values, and turns taps and menu
 * choices into a write to the settings or, when no source can be chosen, a request to open them. A
 * choice does not touch the cached values: they change when the player's inputs next report a
 * different source and follow() runs.
 */
#include "ui/panel/PanelSourceSwitching.h"

#include "logging/LogService.h"
#include "settings/SettingsStore.h"
#include "ui/chrome/SourceTilePolicy.h"
#include "ui/panel/MiniPlayerModel.h"
#include "ui/panel/SourceSwitchPolicy.h"

namespace larkspin {

namespace Switch = SourceSwitchPolicy;

PanelSourceSwitching::PanelSourceSwitching(MiniPlayerModel& player, SettingsStore& settings, QObject* parent)
    : QObject(parent), player_(player), settings_(settings)
{
    connect(&player_, &MiniPlayerModel::inputsChanged, this, &PanelSourceSwitching::follow);
    follow();
}

void PanelSourceSwitching::follow()
{
    const PanelInputs& in = player_.inputs();
    offered_ = Switch::pickerSourceOptions(in);
    QVariantList options;
    for (const SourceSwitcherOption& option : offered_) {
        options.append(SourceTilePolicy::toVariant(option));
    }
    QString current = toString(in.selectedSource);
    QString icon = Switch::playbackSourceIcon(in);
    const bool nudgeDot = Switch::showsSpotifyNudgeDot(in);
    // offered_ is already replaced here and takes no part in the comparison; the signal depends on
    // the four values behind the properties.
    if (current == current_ && options == options_ && icon == icon_ && nudgeDot == nudgeDot_) {
        return;
    }
    current_ = std::move(current);
    options_ = std::move(options);
    icon_ = std::move(icon);
    nudgeDot_ = nudgeDot;
    emit changed();
}

void PanelSourceSwitching::togglePlaybackSource()
{
    if (const std::optional<PlaybackSource> target = Switch::tapTarget(player_.inputs())) {
        settings_.setPlaybackSource(*target);
    } else {
        openSettings();
    }
}

void PanelSourceSwitching::selectPlaybackSource(const QString& source)
{
    if (const std::optional<PlaybackSource> known = playbackSourceFromString(source)) {
        selectPlaybackSource(*known);
    } else {
        refuse(QStringLiteral("source select blocked source=%1 reason=not-available").arg(source));
    }
}

void PanelSourceSwitching::selectPlaybackSource(PlaybackSource source)
{
    const Switch::Selection selection = Switch::selectPlaybackSource(player_.inputs(), source);
    if (selection.select) {
        settings_.setPlaybackSource(*selection.select);
    } else {
        // The policy must supply a log line whenever it selects nothing, since blockedLog is
        // dereferenced unchecked.
        refuse(*selection.blockedLog);
    }
}

void PanelSourceSwitching::refuse(const QString& logLine)
{
    const QString category = QStringLiteral("source");
    // A log function set in the seams takes the line in place of the shared service, not as well
    // as it.
    if (player_.seams().log) {
        player_.seams().log(logLine, category);
    } else {
        LogService::shared().log(logLine, category);
    }
    openSettings();
}

void PanelSourceSwitching::openSettings()
{
    // With no openSettings seam set, a refusal leaves just its log line and a tap without a target
    // does nothing.
    if (player_.seams().openSettings) {
        player_.seams().openSettings();
    }
}

} // namespace larkspin
