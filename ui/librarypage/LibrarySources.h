#pragma once

#include "ui/librarypage/LibrarySource.h"

#include <array>
#include <memory>

namespace larkspin {

class LocalFilesStore;
class MusicLibraryAccess;
class SpotifyLibraryAccess;
class SubsonicStore;
class YouTubeLibraryAccess;

// The library page's one library per source. Adding a source adds its
// library here; the page asks `of(source)` and never lists the sources.
class LibrarySources {
public:
    struct Stores {
        YouTubeLibraryAccess& youtube;
        MusicLibraryAccess& music;
        SubsonicStore* subsonic; // none while Subsonic is not built
        SpotifyLibraryAccess& spotify;
        LocalFilesStore& localFiles;
    };

    LibrarySources(Stores stores, const LibrarySource::Context& context);

    LibrarySource& of(PlaybackSource source) const { return *bySource_[std::size_t(source)]; }

private:
    void add(std::unique_ptr<LibrarySource> library);

    std::array<std::unique_ptr<LibrarySource>, 5> bySource_;
};

} // namespace larkspin
