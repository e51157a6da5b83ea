#pragma once

#include "ui/setup/YouTubeSignIn.h"

namespace larkspin {

class PlaylistStore;

// The YouTube page's account row over the playlist store, the one owner of
// the Google tokens: it reads the store's account state and acts through
// it, so a sign-in from the page refreshes the lists the library shows.
class PlaylistStoreSignIn final : public YouTubeSignIn {
    Q_OBJECT
public:
    explicit PlaylistStoreSignIn(PlaylistStore& store, QObject* parent = nullptr);

    bool canSignIn() const override;
    bool isSignedIn() const override;
    bool isLoading() const override;
    std::optional<QString> signedInEmail() const override;
    std::optional<QString> authError() const override;

    void signIn() override;
    void cancelSignIn() override;
    void signOut() override;

private:
    PlaylistStore& store_;
};

} // namespace larkspin
