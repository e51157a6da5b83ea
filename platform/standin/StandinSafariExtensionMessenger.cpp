#include "platform/standin/StandinSafariExtensionMessenger.h"

namespace larkspin {

namespace {

Error unavailable()
{
    return Error{QStringLiteral("unavailable"), QStringLiteral("Safari is not available on this system")};
}

} // namespace

void StandinSafariExtensionMessenger::collectPageURLs(std::function<void(Result<QStringList>)> done)
{
    if (done) {
        done(tl::unexpected(unavailable()));
    }
}

void StandinSafariExtensionMessenger::sendExtensionMessage(const QString&, const QVariantMap&, Done done)
{
    if (done) {
        done(tl::unexpected(unavailable()));
    }
}

void StandinSafariExtensionMessenger::runAppleScript(const QString&, std::chrono::seconds, Done done)
{
    if (done) {
        done(tl::unexpected(unavailable()));
    }
}

} // namespace larkspin
