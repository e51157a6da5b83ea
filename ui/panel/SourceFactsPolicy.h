#pragma once

#include "nowplaying/YouTubeModeStatus.h"
#include "ui/panel/SourcePanelFacts.h"

// How each source's own state reads as the panel's facts: the rules behind
// the sources' panel seams, apart from the drivers and stores they read.
namespace larkspin::SourceFactsPolicy {

// The browser tab's status as the page's state.
SourcePage pageOf(YouTubeModeStatus status);

// What the Spotify app and its settings say.
struct SpotifyApp {
    bool supportOn = false;
    bool running = false;
    bool playing = false;
    bool backgroundLaunch = false;
    // The transport cannot reach the app now.
    bool transportUnavailable = false;
};
// Offered everywhere; usable while its support is on and the app runs or may
// be started in the background; it plays on its own in its app.
SourcePanelFacts spotify(const SpotifyApp& app);

// A source behind a switch of its own (the server, the music folder):
// offered while switched on, usable once set up.
SourcePanelFacts switched(bool switchedOn, bool setUp);

} // namespace larkspin::SourceFactsPolicy
