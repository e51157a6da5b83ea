#pragma once

#include <QObject>

#include "core/async/TaskSlot.h"
#include "ui/setup/YouTubeSignIn.h"

#include <functional>
#include <stop_token>

namespace larkspin {

class GoogleOAuthService;
class KeychainTokenStore;
struct YouTubeError;

// The app's YouTube account over the Google sign-in: signed in while a
// refresh token is kept (read once at start), the e-mail address of this
// run's sign-in, and the failure of the last one in words. Main thread.
class GoogleYouTubeSignIn final : public YouTubeSignIn {
    Q_OBJECT
public:
    using LogFunction = std::function<void(const QString& message)>;

    GoogleYouTubeSignIn(GoogleOAuthService& oauth, KeychainTokenStore& tokens, bool canSignIn, LogFunction log,
                         QObject* parent = nullptr);
    ~GoogleYouTubeSignIn() override;

    // Reads whether a sign-in is kept.
    void start();

    bool canSignIn() const override { return canSignIn_; }
    bool isSignedIn() const override { return signedIn_; }
    bool isLoading() const override { return loading_; }
    std::optional<QString> signedInEmail() const override { return email_; }
    std::optional<QString> authError() const override { return authError_; }

    void signIn() override;
    void cancelSignIn() override;
    void signOut() override;

    // The sentence a failed sign-in shows; none for a cancelled one.
    static std::optional<QString> errorText(const YouTubeError& error);

private:
    QCoro::Task<> restore(std::stop_token stop);
    QCoro::Task<> runSignIn(std::stop_token stop);
    QCoro::Task<> runSignOut(std::stop_token stop);

    GoogleOAuthService& oauth_;
    KeychainTokenStore& tokens_;
    bool canSignIn_;
    LogFunction log_;
    bool signedIn_ = false;
    bool loading_ = false;
    std::optional<QString> email_;
    std::optional<QString> authError_;
    TaskSlot restore_;
    TaskSlot signIn_;
    TaskSlot signOut_;
};

} // namespace larkspin
