#include "ui/panel/PanelStoreSeams.h"

#include "library/PlaylistStore.h"
#include "sources/localfiles/LocalFilesStore.h"
#include "sources/subsonic/SubsonicStore.h"

namespace larkspin::PanelStoreSeams {

namespace {

// Both stores name their playlist in play and leave it the same way; only
// the signal of a change differs.
template <typename Store, typename Signal>
MiniPlayerModel::SourceSeam inAppStore(Store& store, Signal activePlaylistChanged)
{
    return {
        .storeInputs = [&store](PanelInputs& in) { in.activePlaylistId = store.activePlaylistId(); },
        .follow = [&store, activePlaylistChanged](QObject* context, std::function<void()> changed) {
            return QObject::connect(&store, activePlaylistChanged, context, std::move(changed));
        },
        .exitPlaylist = [&store](const QString&) { store.deactivatePlaylistPlayback(); },
        .toggleShuffle = {},
    };
}

} // namespace

MiniPlayerModel::SourceSeam localFiles(LocalFilesStore& store)
{
    return inAppStore(store, &LocalFilesStore::activePlaylistIdChanged);
}

MiniPlayerModel::SourceSeam subsonic(SubsonicStore& store)
{
    return inAppStore(store, &SubsonicStore::activeIdsChanged);
}

MiniPlayerModel::SourceSeam youtube(PlaylistStore& store)
{
    return {
        .storeInputs = [&store](PanelInputs& in) {
            in.activePlaylist = store.activePlaylist();
            in.activeTrackId = store.activeTrackId();
        },
        .follow = [&store](QObject* context, std::function<void()> changed) {
            return QObject::connect(&store, &PlaylistStore::runChanged, context, std::move(changed));
        },
        .exitPlaylist = {},
        .toggleShuffle = {},
    };
}

} // namespace larkspin::PanelStoreSeams
