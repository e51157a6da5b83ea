/*
 * Builds one library per playback source and files it under its source's number, which lets of()
 * find it by index alone. When there is no Subsonic store, an UnbuiltLibrarySource keeps that slot
 * filled.
 */
#include "ui/librarypage/LibrarySources.h"

#include "ui/librarypage/LocalFilesLibrarySource.h"
#include "ui/librarypage/MusicLibrarySource.h"
#include "ui/librarypage/SpotifyLibrarySource.h"
#include "ui/librarypage/StandInSources.h"
#include "ui/librarypage/SubsonicLibrarySource.h"
#include "ui/librarypage/YouTubeLibrarySource.h"

namespace larkspin {

LibrarySources::LibrarySources(Stores stores, const LibrarySource::Context& context)
{
    add(std::make_unique<YouTubeLibrarySource>(stores.youtube, context));
    add(std::make_unique<MusicLibrarySource>(stores.music, context));
    if (stores.subsonic) {
        add(std::make_unique<SubsonicLibrarySource>(*stores.subsonic, context));
    } else {
        add(std::make_unique<UnbuiltLibrarySource>(PlaybackSource::subsonic, context));
    }
    add(std::make_unique<SpotifyLibrarySource>(stores.spotify, context));
    add(std::make_unique<LocalFilesLibrarySource>(stores.localFiles, context));
    // of() dereferences its slot unchecked, so a gap must show up here, in builds with asserts on.
    for (const auto& library : bySource_) {
        Q_ASSERT(library);
    }
}

void LibrarySources::add(std::unique_ptr<LibrarySource> library)
{
    // The slot comes from the library itself, so the order of the add() calls does not matter.
    const std::size_t at = std::size_t(library->source());
    bySource_[at] = std::move(library);
}

} // namespace larkspin
