/*
 * Tracks whether a YouTube account is signed in, using the stored refresh token at start and the
 * OAuth service afterwards. Three task slots run the reading, the sign-in and the sign-out, and
 * all of them share signedIn_, loading_ and the error text. Each coroutine checks its stop token
 * after its await and leaves the state alone if it was stopped, so whoever cancels a task must
 * reset the state itself.
 */
#include "ui/setup/GoogleYouTubeSignIn.h"

#include "app/KeychainTokenStore.h"
#include "sources/youtube/GoogleOAuthService.h"
#include "sources/youtube/YouTubeError.h"

namespace larkspin {

GoogleYouTubeSignIn::GoogleYouTubeSignIn(GoogleOAuthService& oauth, KeychainTokenStore& tokens, bool canSignIn,
                                         LogFunction log, QObject* parent)
    : YouTubeSignIn(parent), oauth_(oauth), tokens_(tokens), canSignIn_(canSignIn), log_(std::move(log))
{
}

GoogleYouTubeSignIn::~GoogleYouTubeSignIn() = default;

void GoogleYouTubeSignIn::start()
{
    restore_.replace([this](std::stop_token stop) { return restore(stop); });
}

// Sets signedIn_ but not the e-mail address, so a restored account is signed in with no address
// until a sign-in in this run.
QCoro::Task<> GoogleYouTubeSignIn::restore(std::stop_token stop)
{
    const Result<std::optional<QString>> stored = co_await tokens_.loadRefreshToken();
    if (stop.stop_requested()) {
        co_return;
    }
    // A sign-in or sign-out since the read knows better.
    if (loading_ || signOut_.isRunning()) {
        co_return;
    }
    if (!stored && log_) {
        log_(QStringLiteral("youtube account: the keyring could not be read: ") + stored.error().message);
    }
    // A read error, a missing token and an empty token all count as signed out; a token such as
    // "abc" counts as signed in.
    const bool kept = stored && stored->has_value() && !(*stored)->isEmpty();
    if (kept != signedIn_) {
        signedIn_ = kept;
        emit changed();
    }
}

void GoogleYouTubeSignIn::signIn()
{
    if (loading_) {
        return;
    }
    authError_.reset();
    // Set before the task starts: if the sign-in ended at once, setting it afterwards would
    // overwrite the false from runSignIn and block later sign-ins.
    loading_ = true;
    signIn_.replace([this](std::stop_token stop) { return runSignIn(stop); });
    emit changed();
}

QCoro::Task<> GoogleYouTubeSignIn::runSignIn(std::stop_token stop)
{
    const YouTubeResult<StoredOAuthToken> result = co_await oauth_.signIn(stop);
    if (stop.stop_requested()) {
        co_return;
    }
    // A keyring read still under way began before this result and could otherwise overwrite it.
    restore_.cancel();
    if (result) {
        signedIn_ = true;
        email_ = result->email;
        authError_.reset();
    } else {
        // A failure leaves signedIn_ and email_ as they were. For a cancelled sign-in the text is
        // empty, so the view has no error to show, but the log still gets the kind.
        authError_ = errorText(result.error());
        if (log_) {
            log_(QStringLiteral("youtube account: sign-in failed: ") + result.error().kindName());
        }
    }
    loading_ = false;
    emit changed();
}

void GoogleYouTubeSignIn::cancelSignIn()
{
    if (!loading_) {
        return;
    }
    signIn_.cancel();
    // The stopped coroutine returns before its own reset, so the flag has to be cleared here.
    loading_ = false;
    authError_.reset();
    emit changed();
}

void GoogleYouTubeSignIn::signOut()
{
    // The pending sign-in and read are cancelled first, or their late results could mark the
    // account as signed in again.
    signIn_.cancel();
    loading_ = false;
    restore_.cancel();
    signedIn_ = false;
    email_.reset();
    authError_.reset();
    // The view shows signed out without waiting for the service; a failure there is logged and
    // does not bring the account back in the view.
    signOut_.replace([this](std::stop_token stop) { return runSignOut(stop); });
    emit changed();
}

QCoro::Task<> GoogleYouTubeSignIn::runSignOut(std::stop_token stop)
{
    const Result<void> done = co_await oauth_.signOut();
    if (stop.stop_requested()) {
        co_return;
    }
    if (!done && log_) {
        log_(QStringLiteral("youtube account: sign-out left a keyring item: ") + done.error().message);
    }
}

std::optional<QString> GoogleYouTubeSignIn::errorText(const YouTubeError& error)
{
    using Kind = YouTubeError::Kind;
    // There is no default case, so -Wswitch can point out a kind added later. The kinds that only
    // break share the general sentence below.
    switch (error.kind) {
    case Kind::cancelled:
        return std::nullopt;
    case Kind::authDenied:
        return QStringLiteral("Google did not allow the sign-in.");
    case Kind::configurationMissing:
        return QStringLiteral("This build has no Google sign-in.");
    case Kind::timeout:
        return QStringLiteral("The sign-in took too long. Try again.");
    case Kind::betaAccessOnly:
        return QStringLiteral("This Google project only admits its test users for now.");
    case Kind::urlLoading:
        return QStringLiteral("Could not reach Google. Check your connection.");
    case Kind::tokenFailed:
    case Kind::refreshFailed:
    case Kind::refreshUnavailable:
    case Kind::notAuthorized:
    case Kind::quotaLimited:
    case Kind::requestFailed:
    case Kind::other:
        break;
    }
    return QStringLiteral("The Google sign-in did not finish.");
}

} // namespace larkspin
