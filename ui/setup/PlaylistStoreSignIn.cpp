/*
 * Adapts the playlist store to the YouTubeSignIn interface by forwarding each question and action
 * to it. No account state is copied here, so a read gives the store's present answer, and the
 * store must outlive this object.
 */
#include "ui/setup/PlaylistStoreSignIn.h"

#include "library/PlaylistStore.h"

namespace larkspin {

PlaylistStoreSignIn::PlaylistStoreSignIn(PlaylistStore& store, QObject* parent)
    : YouTubeSignIn(parent), store_(store)
{
    // The braced list needs its signals to share one pointer type; a signal with other parameters
    // would have to be connected separately.
    for (auto signal : {&PlaylistStore::accountChanged, &PlaylistStore::loadingChanged,
                        &PlaylistStore::authErrorChanged}) {
        connect(&store_, signal, this, &YouTubeSignIn::changed);
    }
}

bool PlaylistStoreSignIn::canSignIn() const
{
    return store_.canSignIn();
}

bool PlaylistStoreSignIn::isSignedIn() const
{
    return store_.isSignedIn();
}

bool PlaylistStoreSignIn::isLoading() const
{
    return store_.isLoading();
}

std::optional<QString> PlaylistStoreSignIn::signedInEmail() const
{
    return store_.signedInEmail();
}

std::optional<QString> PlaylistStoreSignIn::authError() const
{
    return store_.authError();
}

void PlaylistStoreSignIn::signIn()
{
    store_.signIn();
}

void PlaylistStoreSignIn::cancelSignIn()
{
    store_.cancelSignIn();
}

void PlaylistStoreSignIn::signOut()
{
    store_.signOut();
}

} // namespace larkspin
