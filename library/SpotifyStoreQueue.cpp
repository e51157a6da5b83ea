/*
 * Forwards the queue interface to the Spotify queue store and keeps no copy of its tracks. The
 * store's indexes are int while the interface uses qsizetype, so the methods that take an index
 * check it before narrowing.
 */
#include "library/SpotifyStoreQueue.h"

#include "sources/spotify/SpotifyQueueStore.h"

namespace larkspin {

SpotifyStoreQueue::SpotifyStoreQueue(SpotifyQueueStore& store, QObject* parent) : SpotifyQueue(parent), store_(store)
{
    connect(&store_, &SpotifyQueueStore::queueChanged, this, &SpotifyQueue::aboutToChange);
}

QList<Track> SpotifyStoreQueue::tracks() const { return store_.tracks(); }
qsizetype SpotifyStoreQueue::queueIndex() const { return store_.queueIndex(); }
std::optional<QString> SpotifyStoreQueue::title() const { return store_.title(); }
std::optional<Track> SpotifyStoreQueue::peekNextTrack() const { return store_.peekNextTrack(); }

bool SpotifyStoreQueue::next() { return store_.next(); }
bool SpotifyStoreQueue::previous() { return store_.previous(); }
// An index that does not fit gives false without reaching the store; one that is merely past the
// end of the queue is still passed on.
bool SpotifyStoreQueue::jump(qsizetype index) { return fits(index) && store_.jump(int(index)); }
bool SpotifyStoreQueue::remove(qsizetype index) { return fits(index) && store_.remove(int(index)); }
bool SpotifyStoreQueue::move(qsizetype from, qsizetype to)
{
    return fits(from) && fits(to) && store_.move(int(from), int(to));
}
void SpotifyStoreQueue::append(const Track& track) { store_.append({track}); }
void SpotifyStoreQueue::clear(const QString& reason) { store_.clear(reason); }

} // namespace larkspin
