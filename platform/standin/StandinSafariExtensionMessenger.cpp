/*
 * Answers each request with one "unavailable" error and does none of the work asked for. The
 * callback runs inside the call, before it returns, so callers must be ready for the answer by
 * then; an empty callback is skipped.
 */
#include "platform/standin/StandinSafariExtensionMessenger.h"

namespace larkspin {

SafariServicesError StandinSafariExtensionMessenger::unavailable()
{
    return SafariServicesError{QStringLiteral("unavailable"), 0,
                               QStringLiteral("Safari is unavailable on this system")};
}

void StandinSafariExtensionMessenger::collectPageURLs(std::function<void(Result<QStringList>)> done)
{
    if (done) {
        const SafariServicesError e = unavailable();
        // The result carries a general error, so the domain serves as its code and the number is
        // dropped.
        done(fail(e.domain, e.description));
    }
}

void StandinSafariExtensionMessenger::sendExtensionMessage(const QString&, const QString&,
                                                           const std::optional<QVariantMap>&, Delivered done)
{
    if (done) {
        // This callback takes the Safari error itself, number included.
        done(unavailable());
    }
}

void StandinSafariExtensionMessenger::showExtensionPreferences(const QString&, Delivered done)
{
    if (done) {
        done(unavailable());
    }
}

void StandinSafariExtensionMessenger::runAppleScript(const QString&, std::chrono::seconds, Done done)
{
    if (done) {
        const SafariServicesError e = unavailable();
        done(fail(e.domain, e.description));
    }
}

} // namespace larkspin
