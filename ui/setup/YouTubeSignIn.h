#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace larkspin {

// The Google account behind the YouTube playlists and search, as the YouTube
// page's account row reads and drives it. The app's is PlaylistStoreSignIn
// over the playlist store; it outlives the settings windows, so a sign-in may
// end with no page open.
class YouTubeSignIn : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~YouTubeSignIn() override = default;

    // A sign-in can start at all (the build carries a Google client ID).
    virtual bool canSignIn() const = 0;
    virtual bool isSignedIn() const = 0;
    // A sign-in runs.
    virtual bool isLoading() const = 0;
    virtual std::optional<QString> signedInEmail() const = 0;
    // Why the last sign-in failed, fit to show; none after a success or a cancel.
    virtual std::optional<QString> authError() const = 0;

    virtual void signIn() = 0;
    virtual void cancelSignIn() = 0;
    // Forgets the tokens (the caller has asked the user).
    virtual void signOut() = 0;

signals:
    void changed();
};

} // namespace larkspin
