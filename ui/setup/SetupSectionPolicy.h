#pragma once

#include "core/PlaybackSource.h"
#include "shortcuts/HotKeyAction.h"
#include "ui/setup/SetupTypes.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

#include <optional>

namespace larkspin {

// The settings window's pages, in sidebar order. A page is known by its
// title, which is also how the last page is stored.
enum class SetupSection {
    onboarding,
    general,
    floatingPlayer,
    notch,
    menuBar,
    desktop,
    youtube,
    appleMusic,
    spotify,
    server,
    localFiles,
    lastfm,
    listenBrainz,
    gestures,
    keyboardShortcuts,
    help,
};

// The sidebar's groups, in order; `general` has no header.
enum class SetupGroup { general, interfaces, sources, integrations, misc };

} // namespace larkspin

// The settings view's pure rules: the section table, which pages are
// offered, the start page, the last-page writer and the shared status lines.
namespace larkspin::SetupSectionPolicy {

const QList<SetupSection>& allSections();
const QList<SetupGroup>& allGroups();

QString title(SetupSection section);
// Exact match on a title; other letter case, empty or unknown text: none.
std::optional<SetupSection> sectionFromTitle(const QString& title);
SetupGroup group(SetupSection section);
// The header above a group's rows; empty for `general`.
QString groupHeader(SetupGroup group);
// The icon chip's symbol and tint name (a SettingsTint name).
QString icon(SetupSection section);
QString tintName(SetupSection section);
QString headerSubtitle(SetupSection section, bool setupCompleted);

// Only the guided card (onboarding) while setup is open or in the replay
// window; otherwise every page but onboarding and those left `unfilled`.
QList<SetupSection> availableSections(bool setupCompleted, bool replay, const QSet<SetupSection>& unfilled = {});
// The pages this application has nothing to put on yet on this system: their
// services (desktop lyrics, the notch) are not built here, and a sidebar row
// would open an empty page.
QSet<SetupSection> unfilledOnThisSystem();
// The global shortcuts whose only effect lies on one of the unfilled pages:
// moving the song between the menu bar and the notch, desktop lyrics.
QSet<HotKeyAction> shortcutsWithoutAPage(const QSet<SetupSection>& unfilled);
QList<SetupSection> sidebarRows(SetupGroup group, const QList<SetupSection>& available);
bool usesGuidedFlow(bool setupCompleted, bool replay);

// The page a start request opens, or none when the page stays as it is.
struct StartInputs {
    SetupStartSection request = SetupStartSection::automatic;
    bool setupCompleted = false;
    bool replay = false;
    bool resetVisited = false;
    bool updateAvailable = false;
    QString lastPage;
    QSet<SetupSection> unfilled;
};
std::optional<SetupSection> startSection(const StartInputs& in);

// The title to remember after a page change, or none (the guided card, the
// onboarding page).
std::optional<QString> lastPageToStore(SetupSection newSection, bool usesGuidedFlow);

// "1.2 (345)", each part "?" when missing or not a text.
QString appVersionString(const QVariant& shortVersion, const QVariant& buildVersion);

// The playback source the onboarding picks make, or none.
std::optional<PlaybackSource> sourceFromPicks(bool setupCompleted, const QList<PlaybackSource>& picks);

QString localFilesCardSubtitle(bool enabled, bool scanning, bool configured, qsizetype trackCount);
// chord: the effective chord as KeyNamePolicy::sentence gives it, none when
// the action has no chord.
QString quickSearchSubtitle(bool switchedOff, const std::optional<QString>& chord);
QString recognitionSubtitle(bool switchedOff, const std::optional<QString>& chord);
// The recognition row where the system has no song matcher.
QString recognitionNotOnThisSystem();

// The YouTube connection hint when Safari carries YouTube.
QString safariConnectionHint(bool youtubeConnected, bool safariExtensionEnabled, bool hasYouTubeTabOpen);

} // namespace larkspin::SetupSectionPolicy
