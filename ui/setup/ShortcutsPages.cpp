/*
 * Builds the shortcut rows once, from the table of row specs, and computes the texts and flags
 * around them whenever the view reads them. The rows share one recording controller, which is
 * created before them and must outlive them. Signals from the settings, the setup model and the
 * hot key manager are folded into one changed signal, which makes the view read the computed
 * properties again.
 */
#include "ui/setup/ShortcutsPages.h"

#include "settings/SettingsStore.h"
#include "shortcuts/GlobalHotKeyManager.h"
#include "shortcuts/KeyNamePolicy.h"
#include "ui/setup/SettingsPagePolicy.h"
#include "ui/setup/SettingsPageServices.h"
#include "ui/setup/SetupModel.h"
#include "ui/setup/SetupSectionPolicy.h"
#include "ui/shortcuts/ShortcutRecordingController.h"
#include "ui/shortcuts/ShortcutRowModel.h"

namespace larkspin {

// The services are held by reference, as are the settings and the model, so the caller must keep
// them alive as long as this object.
ShortcutsPages::ShortcutsPages(SettingsStore& settings, SetupModel& model, const SettingsPageServices& services,
                               Clock& clock, QObject* parent, SetupGate gate)
    : QObject(parent)
    , settings_(settings)
    , model_(model)
    , gate_(gate)
    , services_(services)
    , recording_(std::make_unique<ShortcutRecordingController>(services.hotKeys, clock))
{
    const ShortcutRowModel::Collaborators collaborators{*recording_, settings_, clock, services_.announcer,
                                                        services_.haptics};
    // A row whose action this desktop does not offer would record a chord
    // that does nothing.
    for (const SettingsPagePolicy::ShortcutRowSpec& spec : SettingsPagePolicy::shortcutRows()) {
        if (services_.hotKeys.isOffered(spec.action)) {
            rows_.append(new ShortcutRowModel(collaborators, spec.action, spec.label, spec.icon,
                                              ShortcutRowModel::Style::settings, this));
            // Appended in the same branch as the row, so that one index fits both lists when a
            // spec is skipped.
            rowGroups_.append(spec.group);
        }
    }
    connect(&settings_, &SettingsStore::setupCompletedChanged, this, &ShortcutsPages::changed);
    connect(&settings_, &SettingsStore::youtubeBrowserPreferenceChanged, this, &ShortcutsPages::changed);
    connect(&settings_, &SettingsStore::hasCustomShortcutsChanged, this, &ShortcutsPages::changed);
    connect(&model_, &SetupModel::changed, this, &ShortcutsPages::changed);
    // A new chord or a switched-off action alters the two subtitles, which are computed from this
    // manager.
    connect(&services_.hotKeys, &GlobalHotKeyManager::revisionChanged, this, &ShortcutsPages::changed);
}

// Left to their QObject parent, the rows would be deleted after recording_ is gone, because
// members are destroyed before the base class deletes its children.
ShortcutsPages::~ShortcutsPages()
{
    // The rows watch the controller: they go first.
    qDeleteAll(rows_);
    rows_.clear();
    recording_->stop();
}

QObject* ShortcutsPages::settingsObject() const
{
    return &settings_;
}

bool ShortcutsPages::showsTrackpad() const
{
    return pagesShowContent(settings_, model_, gate_);
}

// Cuts the flat row list wherever the group number changes, so rows of one group must be adjacent.
// Groups 0, 0, 1, 2 give lists of two, one and one rows. A group with no offered row leaves no
// empty list between the others.
QVariantList ShortcutsPages::groups() const
{
    QVariantList groups;
    QVariantList current;
    int group = 0;
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        if (rowGroups_[i] != group && !current.isEmpty()) {
            // The QVariant wrapper nests the list as one element; appending the bare list would
            // add its rows one by one.
            groups.append(QVariant(current));
            current.clear();
        }
        group = rowGroups_[i];
        current.append(QVariant::fromValue<QObject*>(rows_[i]));
    }
    // No later row closes the last group, so it is added here; with no rows at all the result is
    // one empty list.
    groups.append(QVariant(current));
    return groups;
}

bool ShortcutsPages::restoreEnabled() const
{
    return settings_.hasCustomShortcuts();
}

namespace {

std::optional<QString> chordOf(const GlobalHotKeyManager& hotKeys, HotKeyAction action)
{
    const std::optional<HotKeyChord> chord = hotKeys.effectiveChord(action);
    return chord ? std::optional<QString>(KeyNamePolicy::sentence(*chord, hotKeys.keyLabels())) : std::nullopt;
}

} // namespace

QString ShortcutsPages::quickSearchSubtitle() const
{
    return SetupSectionPolicy::quickSearchSubtitle(services_.hotKeys.isSwitchedOff(HotKeyAction::quickSearch),
                                                   chordOf(services_.hotKeys, HotKeyAction::quickSearch));
}

bool ShortcutsPages::offersRecognition() const
{
    return services_.songRecognition;
}

QString ShortcutsPages::recognitionSubtitle() const
{
    if (!offersRecognition()) {
        return SetupSectionPolicy::recognitionNotOnThisSystem();
    }
    return SetupSectionPolicy::recognitionSubtitle(services_.hotKeys.isSwitchedOff(HotKeyAction::recogniseSong),
                                                   chordOf(services_.hotKeys, HotKeyAction::recogniseSong));
}

// Ends a running recording before the reset, and clears notes over the full action list, not just
// the actions that have a row here.
void ShortcutsPages::restoreDefaults()
{
    recording_->stop();
    for (HotKeyAction action : allHotKeyActions()) {
        recording_->clearNote(action);
    }
    settings_.shortcuts().resetShortcuts();
}

void ShortcutsPages::pageLeft()
{
    if (recording_->recordingAction()) {
        recording_->stop();
    }
}

} // namespace larkspin
