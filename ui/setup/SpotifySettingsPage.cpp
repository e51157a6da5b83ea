/*
 * Backs the Spotify page by reading the settings and the app object on each call instead of
 * caching values. The constructor builds the switches object and joins signals from both sources
 * into changed, which makes QML read enabled and statusLine again.
 */
#include "ui/setup/SpotifySettingsPage.h"

#include "settings/SettingsStore.h"
#include "sources/spotify/SpotifyAppControl.h"
#include "ui/setup/SettingsSwitches.h"
#include "ui/setup/SourcePagesPolicy.h"

namespace larkspin {

SpotifySettingsPage::SpotifySettingsPage(SettingsStore& settings, SpotifyAppControl* app, QObject* parent)
    : QObject(parent), settings_(settings), app_(app)
{
    switches_ = new SettingsSwitches(
        settings_,
        {{QStringLiteral("spotifyEnabled"), &SettingsStore::spotifyEnabled, &SettingsStore::setSpotifyEnabled,
          &SettingsStore::spotifyEnabledChanged},
         {QStringLiteral("spotifyBackgroundLaunchEnabled"), &SettingsStore::spotifyBackgroundLaunchEnabled,
          &SettingsStore::setSpotifyBackgroundLaunchEnabled, &SettingsStore::spotifyBackgroundLaunchEnabledChanged}},
        this);
    // The background-launch signal is not joined here, since neither enabled nor statusLine reads
    // that setting.
    connect(&settings_, &SettingsStore::spotifyEnabledChanged, this, &SpotifySettingsPage::changed);
    if (app_) {
        connect(app_, &SpotifyAppControl::stateChanged, this, &SpotifySettingsPage::changed);
    }
}

QObject* SpotifySettingsPage::switches() const
{
    return switches_;
}

bool SpotifySettingsPage::enabled() const
{
    return settings_.spotifyEnabled();
}

QString SpotifySettingsPage::statusLine() const
{
    SourcePagesPolicy::SpotifyReading in;
    in.enabled = settings_.spotifyEnabled();
    // With no app, or once it is destroyed and the QPointer clears, the other three fields keep
    // the defaults of SpotifyReading.
    if (app_) {
        in.automationDenied = app_->automationDenied();
        in.running = app_->isRunning();
        in.installed = app_->isInstalled();
    }
    return SourcePagesPolicy::spotifyStatusLine(in);
}

} // namespace larkspin
