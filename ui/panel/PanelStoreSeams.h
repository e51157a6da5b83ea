#pragma once

#include "ui/panel/MiniPlayerModel.h"

namespace larkspin {

class LocalFilesStore;
class SubsonicStore;

// The panel seams of the in-app players' stores: the playlist in play as the
// panel's store inputs, followed as it changes, and the exit button's leave.
// The stores must outlive the model they are handed to.
namespace PanelStoreSeams {

MiniPlayerModel::SourceSeam localFiles(LocalFilesStore& store);
MiniPlayerModel::SourceSeam subsonic(SubsonicStore& store);

} // namespace PanelStoreSeams

} // namespace larkspin
