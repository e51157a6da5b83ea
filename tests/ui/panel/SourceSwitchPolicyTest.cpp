/*
 * Checks how the panel's source switcher picks its menu entries, its chip, its nudge dot and the
 * target of a tap. A Sources value describes a set-up in plain switches, inputsOf turns it into
 * the PanelInputs that the policy reads, and the tests then set the history or single facts on
 * top. Tables pin the chosen behaviour case by case, while the last test goes through all set-ups
 * with short histories and holds the tap to the same rules as the menu.
 */
#include "ui/panel/SourceSwitchPolicy.h"

#include "ui/panel/SourceFactsPolicy.h"

#include <QStringList>

#include <algorithm>

#include <gtest/gtest.h>

using namespace larkspin;
namespace Switch = larkspin::SourceSwitchPolicy;

namespace {

// By default only the Music app is there and everything else is off, so a case names just what
// differs. The last test fills the fields by position from eight bits, so a new or moved field has
// to be matched there.
struct Sources {
    bool musicInstalled = true;
    bool spotifyEnabled = false;
    bool spotifyRunning = false;
    bool selfHosted = false;
    bool serverStored = false;
    bool localFiles = false;
    bool folderChosen = false;
    bool spotifyBackgroundLaunch = false;
};

// Goes through the real facts policy for the sources with a switch, so the tests cover both
// policies together. YouTube gets no facts here and is still listed as available. For switched
// sources the first argument decides whether the source is listed, the second whether it is
// connected.
PanelInputs inputsOf(const Sources& s, PlaybackSource selected = PlaybackSource::youtube)
{
    PanelInputs in;
    in.selectedSource = selected;
    // The sources' seams' facts of that set-up.
    in.sources[PlaybackSource::music].offered = s.musicInstalled;
    in.sources[PlaybackSource::spotify] = SourceFactsPolicy::spotify({
        .supportOn = s.spotifyEnabled,
        .running = s.spotifyRunning,
        .backgroundLaunch = s.spotifyBackgroundLaunch,
    });
    in.sources[PlaybackSource::subsonic] = SourceFactsPolicy::switched(s.selfHosted, s.serverStored);
    in.sources[PlaybackSource::localFiles] = SourceFactsPolicy::switched(s.localFiles, s.folderChosen);
    return in;
}

// The menu as its entries read: "label=icon".
QString menuOf(const PanelInputs& in)
{
    QStringList entries;
    for (const SourceSwitcherOption& option : Switch::pickerSourceOptions(in)) {
        entries << Switch::menuLabel(option) + QLatin1Char('=') + option.icon;
    }
    return entries.join(QLatin1Char('|'));
}

TEST(SourceSwitchPolicy, TheMenuListsTheSourcesInOrderWithTheirAvailability)
{
    // Comparing the whole menu as one text checks order, labels and icons together. Music, the
    // server and the folder disappear when not offered, whereas Spotify stays in the list and is
    // only marked as not connected.
    const struct {
        const char* what;
        Sources setup;
        const char* menu;
    } cases[] = {
        {"server and folder off: three sources", {},
         "YouTube=play.rectangle|Apple Music=music.note|Spotify (not connected)=waveform.circle"},
        {"no Music app: never offered", {.musicInstalled = false},
         "YouTube=play.rectangle|Spotify (not connected)=waveform.circle"},
        {"Spotify not running: offered, not connected", {.musicInstalled = false, .localFiles = true},
         "YouTube=play.rectangle|Spotify (not connected)=waveform.circle|Local Files (not connected)=folder"},
        {"Spotify on and running", {.musicInstalled = false, .spotifyEnabled = true, .spotifyRunning = true},
         "YouTube=play.rectangle|Spotify=waveform.circle"},
        {"Spotify running but its support off", {.musicInstalled = false, .spotifyRunning = true},
         "YouTube=play.rectangle|Spotify (not connected)=waveform.circle"},
        {"server on without credentials, folder on without a folder",
         {.musicInstalled = false, .selfHosted = true, .localFiles = true},
         "YouTube=play.rectangle|Spotify (not connected)=waveform.circle|Self-hosted (not connected)=music.note.house|"
         "Local Files (not connected)=folder"},
        {"both set up", {.musicInstalled = false, .selfHosted = true, .serverStored = true, .localFiles = true,
                         .folderChosen = true},
         "YouTube=play.rectangle|Spotify (not connected)=waveform.circle|Self-hosted=music.note.house|"
         "Local Files=folder"},
        {"set up but switched off", {.musicInstalled = false, .serverStored = true, .folderChosen = true},
         "YouTube=play.rectangle|Spotify (not connected)=waveform.circle"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(menuOf(inputsOf(c.setup)), QString::fromUtf8(c.menu)) << c.what;
    }
}

TEST(SourceSwitchPolicy, TheChipShowsTheSelectedSourceEvenWhenTheMenuLeavesItOut)
{
    // An entry that is listed keeps its real availability, so Spotify's chip says false. For a
    // source left out of the list the chip is made up and says available, so the selected source
    // still has a name and symbol to show.
    const struct {
        PlaybackSource selected;
        Sources setup;
        SourceSwitcherOption chip;
        const char* help;
    } cases[] = {
        {PlaybackSource::spotify, {}, {PlaybackSource::spotify, QStringLiteral("waveform.circle"), false},
         "Source: Spotify. Click to switch"},
        {PlaybackSource::localFiles, {.localFiles = true, .folderChosen = true},
         {PlaybackSource::localFiles, QStringLiteral("folder"), true}, "Source: Local Files. Click to switch"},
        // Left out of the list: a substitute, available, with its own symbol.
        {PlaybackSource::subsonic, {}, {PlaybackSource::subsonic, QStringLiteral("music.note.house"), true},
         "Source: Self-hosted. Click to switch"},
        {PlaybackSource::music, {.musicInstalled = false}, {PlaybackSource::music, QStringLiteral("music.note"), true},
         "Source: Apple Music. Click to switch"},
    };
    for (const auto& c : cases) {
        const PanelInputs in = inputsOf(c.setup, c.selected);
        EXPECT_EQ(Switch::currentOption(in), c.chip) << toString(c.selected).toStdString();
        EXPECT_EQ(Switch::playbackSourceIcon(in), c.chip.icon);
        EXPECT_EQ(Switch::chipHelp(c.selected), QString::fromUtf8(c.help));
    }
}

TEST(SourceSwitchPolicy, TheNudgeDotShowsWhileUsableSpotifyPlaysUnderAnotherSource)
{
    // Each row after the first takes away one condition: Spotify is itself selected, it is not
    // playing, or its support is off. The last row shows the dot without the app counted as
    // running, since background launch makes Spotify usable too.
    const struct {
        PlaybackSource selected;
        bool enabled;
        bool running;
        bool backgroundLaunch;
        bool playing;
        bool dot;
    } cases[] = {
        {PlaybackSource::youtube, true, true, false, true, true},
        {PlaybackSource::spotify, true, true, false, true, false},
        {PlaybackSource::youtube, true, true, false, false, false},
        {PlaybackSource::youtube, false, true, false, true, false},
        {PlaybackSource::localFiles, true, false, true, true, true},
    };
    for (const auto& c : cases) {
        PanelInputs in;
        in.selectedSource = c.selected;
        in.sources[PlaybackSource::spotify] = SourceFactsPolicy::spotify({
            .supportOn = c.enabled,
            .running = c.running,
            .playing = c.playing,
            .backgroundLaunch = c.backgroundLaunch,
        });
        EXPECT_EQ(Switch::showsSpotifyNudgeDot(in), c.dot)
            << toString(c.selected).toStdString() << c.enabled << c.running << c.backgroundLaunch << c.playing;
    }
}

TEST(SourceSwitchPolicy, AChoiceSwitchesOnlyToAnOfferedAvailableSource)
{
    // Local files are fully set up, the server lacks its credentials, Spotify's support is off and
    // the Music app is absent. The choice is therefore blocked for two different reasons, listed
    // but not connected and not listed at all, which give the same text.
    const Sources setup{.musicInstalled = false, .selfHosted = true, .localFiles = true, .folderChosen = true};
    const struct {
        PlaybackSource chosen;
        Switch::Selection outcome;
    } cases[] = {
        {PlaybackSource::localFiles, {PlaybackSource::localFiles, std::nullopt}},
        {PlaybackSource::youtube, {PlaybackSource::youtube, std::nullopt}},
        {PlaybackSource::subsonic,
         {std::nullopt, QStringLiteral("source select blocked source=subsonic reason=not-available")}},
        {PlaybackSource::spotify,
         {std::nullopt, QStringLiteral("source select blocked source=spotify reason=not-available")}},
        // Not offered at all.
        {PlaybackSource::music,
         {std::nullopt, QStringLiteral("source select blocked source=music reason=not-available")}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Switch::selectPlaybackSource(inputsOf(setup), c.chosen), c.outcome) << toString(c.chosen).toStdString();
    }
    PanelInputs folderOff = inputsOf(setup);
    // Only the offer is withdrawn; the chosen folder still counts as connected. Being connected is
    // thus not enough for a switch.
    folderOff.sources[PlaybackSource::localFiles].offered = false;
    EXPECT_EQ(Switch::selectPlaybackSource(folderOff, PlaybackSource::localFiles).blockedLog,
              QStringLiteral("source select blocked source=local_files reason=not-available"))
        << "the stored text names the source";
}

TEST(SourceSwitchPolicy, ATapGoesToTheLastUsableOtherSourceElseToTheFixedPartner)
{
    using enum PlaybackSource;
    const Sources everything{.spotifyEnabled = true, .spotifyRunning = true, .selfHosted = true,
                             .serverStored = true, .localFiles = true, .folderChosen = true};
    // The history is read from its front, which is the source used last. Entries are passed over
    // when they are the selected source, not usable or no known name: from Music, the history
    // music, subsonic, spotify leads to subsonic. If nothing is left, YouTube goes to Spotify when
    // usable and else to Music, Music to the server when set up and else to YouTube, Spotify to
    // Music, and the server and local files to YouTube.
    const struct {
        const char* what;
        Sources setup;
        PlaybackSource selected;
        QStringList mru;
        std::optional<PlaybackSource> target;
    } cases[] = {
        {"the selected source and unusable Spotify skipped", {}, youtube, {"youtube", "spotify"}, music},
        {"a text that names no source skipped", everything, youtube, {"navidrome", "local_files"}, localFiles},
        {"the last used other source", everything, music, {"music", "subsonic", "spotify"}, subsonic},
        {"Spotify launched in the background counts", {.spotifyEnabled = true, .spotifyBackgroundLaunch = true},
         music, {"music", "spotify"}, spotify},
        {"no folder: local files skipped", {.localFiles = true}, youtube, {"youtube", "local_files"}, music},
        {"folder switched off: local files skipped", {.folderChosen = true}, music, {"local_files"}, youtube},
        {"no credentials: the server skipped", {.selfHosted = true}, youtube, {"subsonic", "music"}, music},
        {"empty history, Spotify selected", {}, spotify, {}, music},
        {"empty history, YouTube with Spotify usable", everything, youtube, {}, spotify},
        {"empty history, YouTube without Spotify", {}, youtube, {}, music},
        {"empty history, Music with the server set up", everything, music, {}, subsonic},
        {"empty history, Music with the server switched off", {.serverStored = true}, music, {}, youtube},
        {"empty history, the server", everything, subsonic, {}, youtube},
        {"empty history, local files", everything, localFiles, {}, youtube},
        // The partner is not on this system: another source that can be used.
        {"no Music app: YouTube to local files", {.musicInstalled = false, .localFiles = true, .folderChosen = true},
         youtube, {"music"}, localFiles},
        {"no Music app: Spotify to YouTube", {.musicInstalled = false, .spotifyEnabled = true, .spotifyRunning = true},
         spotify, {}, youtube},
        {"nothing else to use", {.musicInstalled = false}, youtube, {"music", "spotify"},
         std::nullopt},
    };
    for (const auto& c : cases) {
        // The history is set apart from the set-up, so the same facts can be tried with any order
        // of past sources.
        PanelInputs in = inputsOf(c.setup, c.selected);
        in.sourceMRU = c.mru;
        EXPECT_EQ(Switch::tapSwapTarget(in), c.target) << c.what;
    }
}

TEST(SourceSwitchPolicy, ATapGoesToPlayingSpotifyWhateverTheHistorySays)
{
    PanelInputs in = inputsOf({.spotifyEnabled = true, .spotifyRunning = true, .localFiles = true,
                               .folderChosen = true});
    in.sourceMRU = {QStringLiteral("youtube"), QStringLiteral("local_files")};
    // YouTube is selected by default and so is skipped in the history, which leaves local files as
    // the target.
    EXPECT_EQ(Switch::tapTarget(in), PlaybackSource::localFiles);
    // One fact changes and the history stays as it was, so the new target can only come from
    // Spotify playing unselected. That check belongs to tapTarget; the history and the partners
    // are tested through tapSwapTarget.
    in.sources[PlaybackSource::spotify].playsUnselected = true;
    EXPECT_EQ(Switch::tapTarget(in), PlaybackSource::spotify);
}

// Every selected source, history of up to three texts and state of the
// sources: a tap never stays, only goes to a source the user could choose,
// and answers none only when there is no such source.
TEST(SourceSwitchPolicy, ATapNeverAnswersTheSelectedSourceNorAnUnusableOne)
{
    // The last text names no source, so the histories also contain entries that the policy has to
    // pass over.
    const QStringList texts{QStringLiteral("youtube"),  QStringLiteral("music"),       QStringLiteral("subsonic"),
                            QStringLiteral("spotify"),  QStringLiteral("local_files"), QStringLiteral("navidrome")};
    std::vector<QStringList> histories{{}};
    // Starts from the one empty history and appends to the list while going through it, so it must
    // use an index: push_back may move the elements. Without repeats this gives 1 + 6 + 30 + 120 =
    // 157 histories.
    for (std::size_t from = 0; from < histories.size(); ++from) {
        // Histories of three are kept but not made longer, which is what ends the loop.
        if (histories[from].size() == 3) {
            continue;
        }
        for (const QString& text : texts) {
            if (!histories[from].contains(text)) {
                QStringList longer = histories[from];
                longer << text;
                histories.push_back(longer);
            }
        }
    }
    int checked = 0;
    // Each of the 256 numbers stands for one set-up, every on and off combination of the eight
    // switches.
    for (unsigned bits = 0; bits < (1u << 8); ++bits) {
        const auto bit = [bits](unsigned i) { return ((bits >> i) & 1u) != 0; };
        // Bit i fills the field at position i: the number 3 sets the first two, an installed Music
        // app and Spotify's support, and leaves the rest off.
        const Sources setup{bit(0), bit(1), bit(2), bit(3), bit(4), bit(5), bit(6), bit(7)};
        for (const PlaybackSource selected : allPlaybackSources()) {
            PanelInputs in = inputsOf(setup, selected);
            const std::vector<SourceSwitcherOption> options = Switch::pickerSourceOptions(in);
            // Worked out from the menu and not from the tap's own rules, so the two have to agree
            // on what can be used.
            const bool anotherUsable = std::any_of(options.begin(), options.end(), [&](const auto& option) {
                return option.source != selected && option.isAvailable;
            });
            for (const QStringList& history : histories) {
                in.sourceMRU = history;
                const std::optional<PlaybackSource> target = Switch::tapSwapTarget(in);
                // The history may steer where a tap goes but not whether it goes anywhere: a
                // target exists exactly when the menu has another available entry. An assertion is
                // used so that the first mismatch ends the test, as thousands more could follow.
                ASSERT_EQ(target.has_value(), anotherUsable) << bits << toString(selected).toStdString();
                if (!target) {
                    continue;
                }
                ASSERT_NE(*target, selected) << bits << history.join(QLatin1Char(',')).toStdString();
                // Feeding the target back as a choice shows that a tap cannot reach a source the
                // menu would block.
                ASSERT_EQ(Switch::selectPlaybackSource(in, *target).select, target)
                    << bits << history.join(QLatin1Char(',')).toStdString() << " gave " << toString(*target).toStdString();
                ++checked;
            }
        }
    }
    // Were no target ever found, the checks inside the loop would have been skipped throughout, so
    // at least one must have been made.
    EXPECT_GT(checked, 0);
}

} // namespace
