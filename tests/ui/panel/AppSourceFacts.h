#pragma once

#include "settings/SettingsStore.h"
#include "ui/panel/PanelStoreSeams.h"
#include "ui/panel/SourceFactsPolicy.h"

#include <functional>

namespace larkspin::test {

// The facts of the sources beside the drivers as the app wires them, over a
// test's settings and Spotify app: no server is stored, and the music folder
// is chosen while `folderChosen` says so. The Music app is installed unless
// `musicInstalled` says otherwise.
inline void wireAppSourceFacts(MiniPlayerModel::Seams& seams, const SpotifyAppControl& spotify,
                               const SettingsStore& settings, std::function<bool()> folderChosen,
                               std::function<bool()> musicInstalled = [] { return true; })
{
    seams.sources[PlaybackSource::music].facts = [installed = std::move(musicInstalled)] {
        SourcePanelFacts facts;
        facts.offered = installed();
        return facts;
    };
    const MiniPlayerModel::SourceSeam app = PanelStoreSeams::spotify(spotify, settings);
    seams.sources[PlaybackSource::spotify].facts = app.facts;
    seams.sources[PlaybackSource::spotify].follow = app.follow;
    seams.sources[PlaybackSource::subsonic].facts = [&settings] {
        return SourceFactsPolicy::switched(settings.selfHostedEnabled(), false);
    };
    seams.sources[PlaybackSource::localFiles].facts = [&settings, chosen = std::move(folderChosen)] {
        return SourceFactsPolicy::switched(settings.localFilesEnabled(), chosen());
    };
}

} // namespace larkspin::test
