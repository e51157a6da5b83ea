/*
 * Builds the connection, the library and the in-app player and ties them together with callbacks,
 * then handles shutdown and the forgetting of a server. The connection asks the library for
 * playlists, and the library starts playlists and reports favourites through the player. The
 * player in turn gets its streams from the connection's client and the relay, and comes back to
 * this object for what is particular to the server's songs.
 */
#include "sources/subsonic/SubsonicStore.h"

#include "sources/subsonic/SubsonicStreamRelay.h"
#include "sources/subsonic/SubsonicStreamSource.h"
#include "sources/profile/SourceProfile.h"

namespace larkspin {

SubsonicStore::SubsonicStore(Clock& clock, SubsonicSession& session, QObject* parent)
    : SubsonicStore(clock, session, PlaybackDependencies{}, parent)
{
}

SubsonicStore::SubsonicStore(Clock& clock, SubsonicSession& session, PlaybackDependencies deps, QObject* parent)
    : QObject(parent), clock_(clock),
      connection_(std::make_unique<SubsonicConnection>(
          clock, session,
          [this](bool onlyIfEmpty) -> QCoro::Task<> {
              // The connection is built before library_ and player_ exist, so this callback may
              // run only once construction is over. With onlyIfEmpty set, playlists already loaded
              // are left alone.
              if (!onlyIfEmpty || library_->playlists().isEmpty()) {
                  co_await library_->loadPlaylists();
              }
          })),
      library_(std::make_unique<SubsonicLibrary>(
          *connection_, session, clock,
          SubsonicLibrary::Hooks{
              .playFromTop =
                  [this](const Playlist& playlist) {
                      // first() needs an entry, so this hook must not be given an empty playlist.
                      activatePlaylist(playlist, playlist.items.first(), 0);
                      player_->playCurrentTrack();
                  },
              .favouritesChanged = [this](const QString& reason) { player_->publishStateChange(reason); },
          })),
      relay_(new SubsonicStreamRelay(session, this)), fallbackArtwork_(std::move(deps.fallbackArtwork))
{
    QueuePlayer::Source source = subsonicStreamSource(
        connection_->client(), *relay_, [this](const SubsonicClientError& error) { streamFailure_ = error; });
    source.opened = std::move(deps.localTrackChanged);
    player_ = std::make_unique<InAppPlayerStore>(InAppPlayerStore::Rules::of(profileOf(PlaybackSource::subsonic)), clock, std::move(deps.player),
                                                 std::move(source), static_cast<InAppPlayerStore::Source&>(*this));
}

SubsonicStore::~SubsonicStore()
{
    // Members are destroyed after this body, so a coroutine resumed meanwhile already sees the
    // stop. Its token shares the stop state and stays valid after lifetime_ is gone.
    lifetime_.request_stop();
}

void SubsonicStore::disconnect()
{
    // Nothing of the old server is kept: its queue, browser, overrides and
    // any answer still on its way.
    connection_->stopChecks();
    library_->forgetServer();
    player_->clearQueue();
    // A mark left here could match a song id on the next server and cost that song its retry.
    streamRetryTrackID_.reset();
    connection_->forget();
    player_->publishStateChange(QStringLiteral("disconnect"));
}

} // namespace larkspin
