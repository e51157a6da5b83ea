#pragma once

#include "ui/panel/MiniPlayerModel.h"

namespace larkspin {

class LocalFilesStore;
class PlaylistStore;
class QueueStore;
class SettingsStore;
class SpotifyAppControl;
class SubsonicCredentialsStore;
class SubsonicStore;

// The panel seams of the stores behind the sources: the playlist in play as
// the panel's store inputs, followed as it changes, and the exit button's
// leave; and Up Next's line. The stores must outlive the model they are
// handed to.
namespace PanelStoreSeams {

MiniPlayerModel::SourceSeam localFiles(LocalFilesStore& store);
MiniPlayerModel::SourceSeam subsonic(SubsonicStore& store);
// The YouTube lists' run: the playlist in play with its playing item (what
// the heart names a song by when the page has no video, and what the ad's
// cover names the coming song by), its shuffle, which the panel turns, and
// whether Up Next plays over it.
MiniPlayerModel::SourceSeam youtube(PlaylistStore& store);

// What the sources beside the drivers tell of themselves: the Spotify app
// (its facts, followed as the app's state changes), the server and the music
// folder behind their switches. The settings the facts read are followed by
// the panel itself.
MiniPlayerModel::SourceSeam spotify(const SpotifyAppControl& app, const SettingsStore& settings);
std::function<SourcePanelFacts()> subsonicFacts(const SettingsStore& settings,
                                                const SubsonicCredentialsStore& credentials);
std::function<SourcePanelFacts()> localFilesFacts(const SettingsStore& settings, const LocalFilesStore& store);

// Up Next's list title and its next song, into a reading of the inputs.
void readUpNext(const QueueStore& queue, PanelInputs& in);
// The model reads again whenever Up Next changes.
void followUpNext(QueueStore& queue, MiniPlayerModel& model);

} // namespace PanelStoreSeams

} // namespace larkspin
