/*
 * Answers the Notch and Menu bar pages from the settings, the setup model and the optional status
 * item, holding no copy of their values. Writes go straight to the settings store, whose signal
 * comes back through changed. The notifying properties all share that signal, so one change makes
 * QML read them all again.
 */
#include "ui/setup/SurfacePages.h"

#include "platform/StatusItem.h"

#include "settings/SettingsStore.h"
#include "ui/menubar/MenuBarTextPolicy.h"
#include "ui/setup/SettingsPagePolicy.h"
#include "ui/setup/SettingsPageServices.h"
#include "ui/setup/SetupModel.h"

namespace larkspin {

using namespace SettingsPagePolicy;

namespace {

// Derives the whole preview on each call, and the getters below pick one field from it. It reads
// three settings, so the constructor has to watch those three for the preview to stay current.
NotchPreview previewOf(const SettingsStore& settings)
{
    return notchPreview(settings.nowPlayingDisplay() == NowPlayingDisplay::notch, settings.showNotchArtwork(),
                        settings.showNotchLyrics(), SurfacePages::previewMenuBarHeight);
}

} // namespace

SurfacePages::SurfacePages(SettingsStore& settings, SetupModel& model, QObject* parent, SetupGate gate,
                           const StatusItem* item, bool notchOffered)
    : QObject(parent), settings_(settings), model_(model), gate_(gate), item_(item), notchOffered_(notchOffered)
{
    // item_ is a plain pointer, so the status item has to outlive this object.
    if (item_) {
        // A tray host that draws labels may come and go while the page shows.
        connect(item_, &StatusItem::showsLabelChanged, this, &SurfacePages::changed);
    }
    // A getter that starts reading another setting needs that setting's signal added here, or QML
    // keeps showing the old value.
    connect(&settings_, &SettingsStore::nowPlayingDisplayChanged, this, &SurfacePages::changed);
    connect(&settings_, &SettingsStore::showNotchArtworkChanged, this, &SurfacePages::changed);
    connect(&settings_, &SettingsStore::showNotchLyricsChanged, this, &SurfacePages::changed);
    connect(&settings_, &SettingsStore::menuBarTextStyleChanged, this, &SurfacePages::changed);
    connect(&settings_, &SettingsStore::setupCompletedChanged, this, &SurfacePages::changed);
    connect(&settings_, &SettingsStore::youtubeBrowserPreferenceChanged, this, &SurfacePages::changed);
    connect(&model_, &SetupModel::changed, this, &SurfacePages::changed);
}

QObject* SurfacePages::settingsObject() const
{
    return &settings_;
}

bool SurfacePages::showsContent() const
{
    return pagesShowContent(settings_, model_, gate_);
}

// No status item counts as a tray icon, while transportOffered below answers false for the same
// null.
bool SurfacePages::trayIcon() const
{
    return !item_ || !item_->showsLabel();
}

bool SurfacePages::transportOffered() const
{
    return item_ && item_->reportsClickPosition();
}

bool SurfacePages::songInNotch() const
{
    return settings_.nowPlayingDisplay() == NowPlayingDisplay::notch;
}

// Both switches end up here: setSongInMenuBar(true) calls this with false and so stores menuBar.
// The setter emits nothing itself; the store's nowPlayingDisplayChanged brings the refresh.
void SurfacePages::setSongInNotch(bool on)
{
    settings_.setNowPlayingDisplay(on ? NowPlayingDisplay::notch : NowPlayingDisplay::menuBar);
}

QString SurfacePages::notchFooter() const
{
    return notchPageFooter(songInNotch());
}

QString SurfacePages::menuBarFooter() const
{
    return menuBarPageFooter(songInNotch());
}

QString SurfacePages::artistStyle() const
{
    return toString(settings_.menuBarTextStyle());
}

void SurfacePages::setArtistStyle(const QString& style)
{
    // Only the three segments' own values are taken.
    if (const auto parsed = menuBarTextStyleFromString(style)) {
        settings_.setMenuBarTextStyle(*parsed);
    }
}

QString SurfacePages::artistFooter() const
{
    return MenuBarTextPolicy::example(settings_.menuBarTextStyle());
}

bool SurfacePages::previewInNotch() const
{
    return previewOf(settings_).inNotch;
}

bool SurfacePages::previewShowsArtwork() const
{
    return previewOf(settings_).showsArtwork;
}

bool SurfacePages::previewShowsLyrics() const
{
    return previewOf(settings_).showsLyrics;
}

double SurfacePages::previewNotchWidth() const
{
    return previewOf(settings_).notchWidth;
}

double SurfacePages::previewNotchHeight() const
{
    return previewOf(settings_).notchHeight;
}

QString SurfacePages::previewAccessibleText() const
{
    return previewOf(settings_).accessibilityText;
}

} // namespace larkspin
