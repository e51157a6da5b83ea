/*
 * Presents the local-files settings and store as values for the page, worked out anew at each
 * read: a getter builds a whole card from the current state through LocalFilesPagePolicy and
 * returns one field of it. Changes in the settings or the store are relayed as the single changed
 * signal. The actions go to the store, the settings and the shared folder chooser.
 */
#include "ui/setup/LocalFilesPage.h"

#include "settings/SettingsStore.h"
#include "sources/localfiles/LocalFilesStore.h"
#include "ui/setup/LocalFilesPagePolicy.h"
#include "ui/setup/MusicFolderChoice.h"
#include "ui/setup/SettingsSwitches.h"

#include <QPointer>

namespace larkspin {

// Deriving from the policy's card lets the header declare this type without including the policy's
// header.
struct LocalFilesPage::Card : LocalFilesPagePolicy::Card {};

LocalFilesPage::LocalFilesPage(SettingsStore& settings, LocalFilesStore& store, MusicFolderChoice& folderChoice,
                               QObject* parent)
    : QObject(parent), settings_(settings), store_(store), folderChoice_(folderChoice)
{
    using S = SettingsStore;
    // The page is the parent of the switches object, so Qt deletes it together with the page.
    switches_ = new SettingsSwitches(settings_,
                                     {{QStringLiteral("localFilesEnabled"), &S::localFilesEnabled,
                                       &S::setLocalFilesEnabled, &S::localFilesEnabledChanged}},
                                     this);
    // The values card() reads need their change signals connected here: bound properties read
    // again only on changed and would otherwise keep showing the old card.
    connect(&settings_, &S::localFilesEnabledChanged, this, &LocalFilesPage::changed);
    connect(&store_, &LocalFilesStore::folderChanged, this, &LocalFilesPage::changed);
    connect(&store_, &LocalFilesStore::tracksChanged, this, &LocalFilesPage::changed);
    connect(&store_, &LocalFilesStore::isScanningChanged, this, &LocalFilesPage::changed);
    connect(&store_, &LocalFilesStore::scanMessageChanged, this, &LocalFilesPage::changed);
}

LocalFilesPage::Card LocalFilesPage::card() const
{
    LocalFilesPagePolicy::Inputs in;
    in.enabled = settings_.localFilesEnabled();
    in.configured = store_.isConfigured();
    in.folderName = store_.folderName();
    in.scanning = store_.isScanning();
    in.trackCount = store_.tracks().size();
    in.scanMessage = store_.scanMessage();
    return Card{LocalFilesPagePolicy::card(in)};
}

QObject* LocalFilesPage::switches() const { return switches_; }
QString LocalFilesPage::footer() const { return card().footer; }
bool LocalFilesPage::showsFolderRow() const { return card().showsFolderRow; }
QString LocalFilesPage::folderTitle() const { return card().folderTitle; }
QString LocalFilesPage::folderSubtitle() const { return card().folderSubtitle; }
QString LocalFilesPage::folderValue() const { return card().folderValue; }
QString LocalFilesPage::folderButton() const { return card().folderButton; }
bool LocalFilesPage::showsFolderActions() const { return card().showsFolderActions; }
QString LocalFilesPage::rescanSubtitle() const { return card().rescanSubtitle; }
bool LocalFilesPage::rescanEnabled() const { return card().rescanEnabled; }

void LocalFilesPage::chooseFolder()
{
    // The chooser closes at some later time, when the page may already be destroyed; the QPointer
    // is then null and the callback does nothing.
    const QPointer<LocalFilesPage> self(this);
    folderChoice_.run([self] {
        // MusicFolderChoice hands a pick to the store before it calls this, so the store is asked
        // afterwards. A cancel with no folder set leaves the playback source alone.
        if (self && self->store_.isConfigured()) {
            self->settings_.setPlaybackSource(PlaybackSource::localFiles);
        }
    });
}

void LocalFilesPage::rescan()
{
    store_.rescan();
}

void LocalFilesPage::forgetFolder()
{
    store_.forgetFolder();
    settings_.fallBackFrom(PlaybackSource::localFiles);
}

} // namespace larkspin
