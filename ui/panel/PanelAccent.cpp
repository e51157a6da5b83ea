/*
 * Keeps accentColor_ in step with the cover. Changes to the setting or the player's inputs lead to
 * refreshDynamicAccent(), which starts resolve() only for a key other than accentKey_.
 */
#include "ui/panel/PanelAccent.h"

#include "settings/SettingsStore.h"
#include "ui/panel/MiniPlayerModel.h"
#include "ui/panel/PanelAccentPolicy.h"

namespace larkspin {

PanelAccent::PanelAccent(MiniPlayerModel& player, SettingsStore& settings, QObject* parent)
    : QObject(parent)
    , player_(player)
    , settings_(settings)
{
    connect(&settings_, &SettingsStore::enableDynamicAccentFromArtworkChanged, this, [this] {
        emit enabledChanged();
        refreshDynamicAccent();
    });
    connect(&player_, &MiniPlayerModel::inputsChanged, this, &PanelAccent::refreshDynamicAccent);
    refreshDynamicAccent();
}

void PanelAccent::setResolve(Resolve resolve)
{
    resolve_ = std::move(resolve);
    // The key may have been recorded while no resolver was set; clearing it makes the refresh ask
    // again for the same cover.
    accentKey_.clear();
    refreshDynamicAccent();
}

bool PanelAccent::enabled() const
{
    return settings_.enableDynamicAccentFromArtwork();
}

void PanelAccent::refreshDynamicAccent()
{
    if (!enabled()) {
        accentTask_.cancel();
        setAccentColor(Qt::transparent);
        // Switching the setting on again must look like a new cover, or the early return below
        // would leave the accent clear.
        accentKey_.clear();
        return;
    }
    const PanelInputs& in = player_.inputs();
    const QString key = PanelAccentPolicy::accentKey(in);
    if (key == accentKey_) {
        return;
    }
    // Recorded before the task starts, because resolve() compares its key with it. The previous
    // colour stays until the answer arrives.
    accentKey_ = key;
    accentTask_.replace([this, key, artPath = in.display.artPath,
                         artURL = PanelAccentPolicy::accentArtworkAddress(in.display)](std::stop_token stop) {
        return resolve(key, artPath, artURL, stop);
    });
}

QCoro::Task<> PanelAccent::resolve(QString key, QString artPath, QString artURL, std::stop_token stop)
{
    if (!resolve_) {
        co_return;
    }
    const std::optional<QColor> color = co_await resolve_(key, artPath, artURL);
    if (stop.stop_requested() || key != accentKey_) {
        co_return;
    }
    // A cover without a colour clears the accent, so the previous cover's does not linger.
    setAccentColor(color ? *color : QColor(Qt::transparent));
}

void PanelAccent::setAccentColor(const QColor& color)
{
    if (accentColor_ != color) {
        accentColor_ = color;
        emit accentColorChanged();
    }
}

} // namespace larkspin
