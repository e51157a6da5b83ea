#pragma once

#include "ui/panel/MiniPlayerModel.h"

namespace larkspin {

class LocalFilesStore;
class PlaylistStore;
class SubsonicStore;

// The panel seams of the in-app players' stores: the playlist in play as the
// panel's store inputs, followed as it changes, and the exit button's leave.
// The stores must outlive the model they are handed to.
namespace PanelStoreSeams {

MiniPlayerModel::SourceSeam localFiles(LocalFilesStore& store);
MiniPlayerModel::SourceSeam subsonic(SubsonicStore& store);
// The YouTube lists give the panel the playlist in play and its playing item
// (what the heart names a song by when the page has no video), not a
// playlist mode: the panel's shuffle and leave are not theirs.
MiniPlayerModel::SourceSeam youtube(PlaylistStore& store);

} // namespace PanelStoreSeams

} // namespace larkspin
