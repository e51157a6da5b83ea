/*
 * Keeps one constant table of the settings pages and derives their order, titles, groups, icons,
 * tints and subtitles from it. The navigation rules sit on top: availableSections decides which
 * pages are on offer, sidebarRows splits them by group, and startSection picks the page to open
 * from a request, a pending update or the stored title. lastPageToStore gives the title that
 * sectionFromTitle later has to recognise, so a renamed page is no longer found under its old
 * stored title. The remaining functions build short status lines and choose a playback source.
 */
#include "ui/setup/SetupSectionPolicy.h"

namespace larkspin::SetupSectionPolicy {

namespace {

// Plain char pointers let the table be constexpr; the accessors decode them as UTF-8 into a new
// QString on every call.
struct Row {
    SetupSection section;
    const char* title;
    SetupGroup group;
    const char* icon;
    const char* tint;
    const char* subtitle;
};

// The onboarding page's icon is never shown; its subtitle depends on setup.
constexpr Row rows[] = {
    {SetupSection::onboarding, "Onboarding", SetupGroup::general, "", "system", ""},
    {SetupSection::general, "General", SetupGroup::general, "gearshape.fill", "system",
     "Updates, startup and housekeeping"},
    {SetupSection::floatingPlayer, "Floating player", SetupGroup::interfaces, "macwindow", "playback",
     "The player window: layout, default source and history"},
    {SetupSection::notch, "Notch", SetupGroup::interfaces, "macbook", "appearance",
     "The player in the notch: where the song shows, album art and lyrics"},
    {SetupSection::menuBar, "Tray", SetupGroup::interfaces, "menubar.rectangle", "appearance",
     "The note in the tray and the song in its tip"},
    {SetupSection::desktop, "Desktop", SetupGroup::interfaces, "display", "appearance",
     "The playing line of lyrics across your screen"},
    {SetupSection::youtube, "YouTube", SetupGroup::sources, "play.rectangle.fill", "video",
     "The browser extension, connection and your YouTube account"},
    {SetupSection::appleMusic, "Apple Music", SetupGroup::sources, "music.note", "source",
     "The two permissions Apple Music playback needs"},
    {SetupSection::spotify, "Spotify", SetupGroup::sources, "waveform.circle", "source",
     "The Spotify desktop app, and your playlists and liked songs"},
    {SetupSection::server, "Server", SetupGroup::sources, "server.rack", "source",
     "Your own Subsonic or Navidrome server"},
    {SetupSection::localFiles, "Local files", SetupGroup::sources, "folder.fill", "source",
     "A folder of music files on this computer"},
    {SetupSection::lastfm, "Last.fm", SetupGroup::integrations, "waveform.path", "integrations",
     "Scrobble what you play to Last.fm"},
    {SetupSection::listenBrainz, "ListenBrainz", SetupGroup::integrations, "music.note.list", "integrations",
     "Submit what you play to ListenBrainz"},
    {SetupSection::gestures, "Gestures", SetupGroup::misc, "hand.draw", "privacy",
     "Touchpad swipes on the floating player"},
    {SetupSection::keyboardShortcuts, "Keyboard shortcuts", SetupGroup::misc, "keyboard", "privacy",
     "Global shortcuts, and the pills they open over any app"},
    {SetupSection::help, "Help", SetupGroup::misc, "questionmark", "updates",
     "Support, the first-run guide and acknowledgements"},
};

const Row& row(SetupSection section)
{
    // The enum value is the index, unchecked, so the table must list the sections in enum order
    // with no gaps: youtube has value 6 and must be rows[6]. A row moved alone would swap titles
    // and icons without an error.
    return rows[static_cast<int>(section)];
}

QString chordText(const std::optional<QString>& chord)
{
    return chord && !chord->isEmpty() ? *chord : QStringLiteral("Off");
}

} // namespace

const QList<SetupSection>& allSections()
{
    // Built from the table on the first call and kept for the life of the program, so the returned
    // reference stays valid and the order is the table's.
    static const QList<SetupSection> all = [] {
        QList<SetupSection> list;
        for (const Row& r : rows) {
            list.append(r.section);
        }
        return list;
    }();
    return all;
}

const QList<SetupGroup>& allGroups()
{
    // SetupView::sidebar walks this list, so a group left out here would drop its pages from the
    // sidebar.
    static const QList<SetupGroup> all{SetupGroup::general, SetupGroup::interfaces, SetupGroup::sources,
                                       SetupGroup::integrations, SetupGroup::misc};
    return all;
}

QString title(SetupSection section)
{
    return QString::fromUtf8(row(section).title);
}

std::optional<SetupSection> sectionFromTitle(const QString& text)
{
    // The first match wins, so two pages must not share a title.
    for (const Row& r : rows) {
        if (text == QString::fromUtf8(r.title)) {
            return r.section;
        }
    }
    return std::nullopt;
}

SetupGroup group(SetupSection section)
{
    return row(section).group;
}

QString groupHeader(SetupGroup g)
{
    switch (g) {
    case SetupGroup::general:
        return {};
    case SetupGroup::interfaces:
        return QStringLiteral("Interfaces");
    case SetupGroup::sources:
        return QStringLiteral("Sources");
    case SetupGroup::integrations:
        return QStringLiteral("Integrations");
    case SetupGroup::misc:
        // Leaves the switch for the last return, which also answers for a value outside the enum.
        break;
    }
    return QStringLiteral("Misc");
}

QString icon(SetupSection section)
{
    return QString::fromUtf8(row(section).icon);
}

QString tintName(SetupSection section)
{
    return QString::fromUtf8(row(section).tint);
}

QString headerSubtitle(SetupSection section, bool setupCompleted)
{
    if (section == SetupSection::onboarding) {
        return setupCompleted ? QStringLiteral("Recheck the browser extension, permissions and first-run setup any time.")
                              : QStringLiteral("Larkspin lives in your tray. Here is how to reach it");
    }
    return QString::fromUtf8(row(section).subtitle);
}

bool usesGuidedFlow(bool setupCompleted, bool replay)
{
    return replay || !setupCompleted;
}

QList<SetupSection> availableSections(bool setupCompleted, bool replay, const QSet<SetupSection>& unfilled)
{
    // The guided flow comes first, so `unfilled` has no say in it.
    if (usesGuidedFlow(setupCompleted, replay)) {
        return {SetupSection::onboarding};
    }
    QList<SetupSection> list = allSections();
    // Works on a copy; the shared list behind allSections keeps its onboarding entry.
    list.removeIf([&](SetupSection s) { return s == SetupSection::onboarding || unfilled.contains(s); });
    return list;
}

QSet<SetupSection> unfilledOnThisSystem()
{
    // The desktop lyrics and the notch until the shell finds the session
    // can show them.
    return {SetupSection::desktop, SetupSection::notch};
}

QSet<HotKeyAction> shortcutsWithoutAPage(const QSet<SetupSection>& unfilled)
{
    // With the set from unfilledOnThisSystem both actions are returned; with an empty set, none.
    QSet<HotKeyAction> actions;
    if (unfilled.contains(SetupSection::notch)) {
        actions.insert(HotKeyAction::toggleNowPlayingDisplay);
    }
    if (unfilled.contains(SetupSection::desktop)) {
        actions.insert(HotKeyAction::toggleDesktopLyrics);
    }
    return actions;
}

QList<SetupSection> sidebarRows(SetupGroup g, const QList<SetupSection>& available)
{
    // Keeps the order of `available`. A group with no page on offer gives an empty list, which
    // SetupView::sidebar skips.
    QList<SetupSection> list;
    for (SetupSection s : available) {
        if (group(s) == g) {
            list.append(s);
        }
    }
    return list;
}

std::optional<SetupSection> startSection(const StartInputs& in)
{
    const QList<SetupSection> available = availableSections(in.setupCompleted, in.replay, in.unfilled);
    // With setup still open, a request arriving mid-visit gives none and leaves the page alone;
    // only a fresh visit (resetVisited) goes to the guided card.
    if (!in.setupCompleted) {
        if (!in.resetVisited) {
            return std::nullopt;
        }
        return available.contains(SetupSection::onboarding) ? SetupSection::onboarding : SetupSection::general;
    }
    std::optional<SetupSection> requested;
    if (in.request == SetupStartSection::youtubePage) {
        requested = SetupSection::youtube;
    } else if (in.request == SetupStartSection::spotifyPage) {
        requested = SetupSection::spotify;
    }
    // A request for a page not on offer is dropped and the later rules decide. In a replay after
    // setup only onboarding is on offer, so a Spotify request fails here and the result is
    // normally general, while SetupView keeps showing the guided card.
    if (requested && available.contains(*requested)) {
        return requested;
    }
    // A pending update outranks the remembered page but not a request that could be met.
    if (in.updateAvailable) {
        return SetupSection::general;
    }
    const std::optional<SetupSection> remembered = sectionFromTitle(in.lastPage);
    // The stored title may name no page, or one that is unfilled now, so both are tested before it
    // is used.
    if (remembered && available.contains(*remembered)) {
        return remembered;
    }
    return SetupSection::general;
}

std::optional<QString> lastPageToStore(SetupSection newSection, bool guided)
{
    if (newSection == SetupSection::onboarding || guided) {
        return std::nullopt;
    }
    return title(newSection);
}

QString appVersionString(const QVariant& shortVersion, const QVariant& buildVersion)
{
    const auto text = [](const QVariant& v) {
        // Only a variant that holds a QString counts, even if another type could be converted:
        // "1.2" with the integer 345 gives "1.2 (?)".
        return v.typeId() == QMetaType::QString ? v.toString() : QStringLiteral("?");
    };
    return text(shortVersion) + QStringLiteral(" (") + text(buildVersion) + QLatin1Char(')');
}

std::optional<PlaybackSource> sourceFromPicks(bool setupCompleted, const QList<PlaybackSource>& picks)
{
    // Picks count only until setup is done, so a later run cannot change the source; of several
    // picks the first one wins.
    if (setupCompleted || picks.isEmpty()) {
        return std::nullopt;
    }
    return picks.constFirst();
}

QString localFilesCardSubtitle(bool enabled, bool scanning, bool configured, qsizetype trackCount)
{
    if (!enabled) {
        return QStringLiteral("Off");
    }
    // Scanning is tested before the folder and the count, so a running scan hides both. Zero
    // tracks read "0 songs".
    if (scanning) {
        return QStringLiteral("Scanning…");
    }
    if (!configured) {
        return QStringLiteral("No folder");
    }
    if (trackCount == 1) {
        return QStringLiteral("1 song");
    }
    return QString::number(trackCount) + QStringLiteral(" songs");
}

QString quickSearchSubtitle(bool switchedOff, const std::optional<QString>& chord)
{
    // Tested before the chord, so a shortcut that is switched off but still has a chord does not
    // advertise it.
    if (switchedOff) {
        return QStringLiteral(
            "The Quick Search shortcut is switched off in the list above; the pill still opens from the tray menu.");
    }
    return chordText(chord)
        + QStringLiteral(" opens a search pill over any app. It searches the source you are in and Enter plays.");
}

QString recognitionSubtitle(bool switchedOff, const std::optional<QString>& chord)
{
    if (switchedOff) {
        return QStringLiteral(
            "The Recognise song shortcut is switched off in the list above; it still starts from the tray menu.");
    }
    return chordText(chord)
        + QStringLiteral(" listens for a few seconds and offers the song on every source you use.");
}

QString recognitionNotOnThisSystem()
{
    return QStringLiteral("Song recognition is not available on this system.");
}

QString safariConnectionHint(bool youtubeConnected, bool safariExtensionEnabled, bool hasYouTubeTabOpen)
{
    // A working connection settles the hint even if the extension flag is false; after that the
    // order follows the steps the user has to take.
    if (youtubeConnected) {
        return QStringLiteral("Larkspin is controlling your YouTube tab.");
    }
    if (!safariExtensionEnabled) {
        return QStringLiteral("Enable the Safari extension first.");
    }
    if (hasYouTubeTabOpen) {
        return QStringLiteral("Click the Larkspin icon in Safari’s toolbar and choose “Always Allow on This Website”.");
    }
    return QStringLiteral("Open a YouTube tab in Safari to connect.");
}

} // namespace larkspin::SetupSectionPolicy
