#include "ui/panel/SourceSwitchPolicy.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace larkspin;
namespace Switch = larkspin::SourceSwitchPolicy;

namespace {

struct Sources {
    bool musicInstalled = true;
    bool spotifyInstalled = true;
    bool spotifyEnabled = false;
    bool spotifyRunning = false;
    bool selfHosted = false;
    bool serverStored = false;
    bool localFiles = false;
    bool folderChosen = false;
};

PanelInputs inputsOf(const Sources& s, PlaybackSource selected = PlaybackSource::youtube)
{
    PanelInputs in;
    in.selectedSource = selected;
    in.musicInstalled = s.musicInstalled;
    in.spotifyInstalled = s.spotifyInstalled;
    in.spotifyEnabled = s.spotifyEnabled;
    in.spotifyRunning = s.spotifyRunning;
    in.selfHostedEnabled = s.selfHosted;
    in.subsonicConfigured = s.serverStored;
    in.localFilesEnabled = s.localFiles;
    in.localFolderConfigured = s.folderChosen;
    return in;
}

// The menu as its entries read: "label=icon".
QString menuOf(const PanelInputs& in)
{
    QStringList entries;
    for (const Switch::SourceOption& option : Switch::pickerSourceOptions(in)) {
        entries << Switch::menuLabel(option) + QLatin1Char('=') + option.icon;
    }
    return entries.join(QLatin1Char('|'));
}

TEST(SourceSwitchPolicy, TheMenuListsTheSourcesInOrderWithTheirAvailability)
{
    const struct {
        const char* what;
        Sources setup;
        const char* menu;
    } cases[] = {
        {"server and folder off: three sources", {},
         "YouTube=play.rectangle|Apple Music=music.note|Spotify (not connected)=waveform.circle"},
        {"no Music app: never offered", {.musicInstalled = false},
         "YouTube=play.rectangle|Spotify (not connected)=waveform.circle"},
        {"no Spotify app: never offered", {.musicInstalled = false, .spotifyInstalled = false, .localFiles = true},
         "YouTube=play.rectangle|Local Files (not connected)=folder"},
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
    const struct {
        PlaybackSource selected;
        Sources setup;
        Switch::SourceOption chip;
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
        in.spotifyEnabled = c.enabled;
        in.spotifyRunning = c.running;
        in.spotifyBackgroundLaunchEnabled = c.backgroundLaunch;
        in.spotifyPlaying = c.playing;
        EXPECT_EQ(Switch::showsSpotifyNudgeDot(in), c.dot)
            << toString(c.selected).toStdString() << c.enabled << c.running << c.backgroundLaunch << c.playing;
    }
}

TEST(SourceSwitchPolicy, AChoiceSwitchesOnlyToAnOfferedAvailableSource)
{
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
    folderOff.localFilesEnabled = false;
    EXPECT_EQ(Switch::selectPlaybackSource(folderOff, PlaybackSource::localFiles).blockedLog,
              QStringLiteral("source select blocked source=local_files reason=not-available"))
        << "the stored text names the source";
}

} // namespace
