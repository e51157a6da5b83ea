/*
 * Takes the update feed's address from the build and opens it when the user asks for a check.
 */
#include "services/UpdaterController.h"

#include "platform/Opener.h"

namespace larkspin {

FeedUpdaterController::FeedUpdaterController(Opener& opener, QUrl feedAddress, QObject* parent)
    : UpdaterController(parent), opener_(opener), feed_(std::move(feedAddress))
{
}

QUrl FeedUpdaterController::buildFeedAddress()
{
    const QUrl url(QString::fromUtf8(LARKSPIN_UPDATE_FEED_URL), QUrl::StrictMode);
    // A relative address, another scheme or a missing host gives an empty URL, which as the feed
    // makes canCheck false.
    return url.isValid() && (url.scheme() == u"https" || url.scheme() == u"http") && !url.host().isEmpty() ? url : QUrl();
}

void FeedUpdaterController::checkForUpdates()
{
    if (!feed_.isEmpty()) {
        opener_.open(feed_);
    }
}

} // namespace larkspin
