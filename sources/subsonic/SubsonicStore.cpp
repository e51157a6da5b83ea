#include "sources/subsonic/SubsonicStore.h"

#include "sources/subsonic/SubsonicStreamRelay.h"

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
              if (!onlyIfEmpty || library_->playlists().isEmpty()) {
                  co_await library_->loadPlaylists();
              }
          })),
      library_(std::make_unique<SubsonicLibrary>(
          *connection_, session, clock,
          SubsonicLibrary::Hooks{
              .playFromTop =
                  [this](const Playlist& playlist) {
                      activatePlaylist(playlist, playlist.items.first(), 0);
                      playCurrentTrack(std::nullopt);
                  },
              .favouritesChanged = [this](const QString& reason) { publishStateChange(reason); },
          })),
      relay_(new SubsonicStreamRelay(session, this)), fallbackArtwork_(std::move(deps.fallbackArtwork))
{
    attachPlayer(std::move(deps.player), std::move(deps.localTrackChanged));
}

SubsonicStore::~SubsonicStore()
{
    lifetime_.request_stop();
    player_->disconnect(this);
}

void SubsonicStore::disconnect()
{
    // Nothing of the old server is kept: its queue, browser, overrides and
    // any answer still on its way.
    connection_->stopChecks();
    library_->forgetServer();
    stopPlayback();
    player_->clear();
    transientQueueTitle_.reset();
    setActiveIds(std::nullopt, std::nullopt);
    streamRetryTrackID_.reset();
    connection_->forget();
    publishStateChange(QStringLiteral("disconnect"));
}

} // namespace larkspin
