#pragma once

#include "bridge/wire/YouTubeTabState.h"
#include "core/PlaybackSource.h"
#include "sources/profile/SourceProfile.h"

#include <QString>

#include <array>
#include <cstddef>
#include <optional>

namespace larkspin {

// Where the page a source plays in stands; `none` for a source that plays in
// no page of its own.
enum class SourcePage {
    none,
    // The page cannot be reached: its extension is off, not connected, or
    // there is no page.
    unreachable,
    // The page is open on nothing to play.
    empty,
    // The page is on a song (playing, or held by the browser's autoplay or
    // mute rules).
    onTrack,
    // The page is there but neither of the above (suspended).
    other,
};

// What one source tells the panel of its own state, in the same words for
// every source: whether the source menu offers it and it can be chosen, what
// its transport and page allow, what it is loading and what ad it shows. A
// source's panel seam answers it; a source that tells nothing reads as
// offered, connected and idle.
struct SourcePanelFacts {
    // The source menu lists the source.
    bool offered = true;
    // It can be chosen now; else the menu marks it "not connected".
    bool connected = true;
    // It plays on its own while another source is selected.
    bool playsUnselected = false;

    // The transport cannot reach the source's player now.
    bool transportUnavailable = false;
    SourcePage page = SourcePage::none;

    // A change of song is loading; `trackChangeSlow`: the loading ran past
    // its soft bound and still goes on.
    bool trackChangeLoading = false;
    bool trackChangeSlow = false;
    // The song a change is heading for, trimmed; none outside a change.
    std::optional<QString> pendingTrackID;
    // A command of the user's is being carried out by the source's app.
    bool syncingAction = false;
    // What stands between the user and the source; none when nothing does.
    std::optional<QString> blockingMessage;

    // An ad plays instead of the song: its length (0: none known), its Skip
    // offer, the seconds before Skip (while counting down) and whether the
    // ad's own page can be brought forward (else only the browser).
    bool adPlaying = false;
    double adLength = 0;
    YouTubeAdSkip adSkip = YouTubeAdSkip::none;
    std::optional<int> adSkipIn;
    bool adShowsPage = false;

    bool operator==(const SourcePanelFacts&) const = default;
};

// Every source's facts, one entry per source. Until its seam tells, a source
// that plays in a browser tab reads as having no page it can reach.
class SourceFactsTable {
public:
    SourceFactsTable()
    {
        for (const PlaybackSource source : allPlaybackSources()) {
            if (profileOf(source).playsInBrowserTab) {
                (*this)[source].page = SourcePage::unreachable;
            }
        }
    }

    SourcePanelFacts& operator[](PlaybackSource source) { return facts_[static_cast<std::size_t>(source)]; }
    const SourcePanelFacts& operator[](PlaybackSource source) const
    {
        return facts_[static_cast<std::size_t>(source)];
    }

    bool operator==(const SourceFactsTable&) const = default;

private:
    // In the order of allPlaybackSources().
    std::array<SourcePanelFacts, 5> facts_{};
};

} // namespace larkspin
