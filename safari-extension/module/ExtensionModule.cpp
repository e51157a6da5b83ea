// The extension module's entry: the principal object Safari would make, a
// handler over this system's Safari. Here that is the stand-in, which has no
// pages and no containing app to bring forward, so the handler never dials.

#include "core/async/SystemClock.h"
#include "safari-extension/StandinSafariExtensionHost.h"
#include "safari-extension/SafariExtensionHandler.h"

#include <cstdio>

namespace {

struct Principal {
    larkspin::StandinSafariExtensionHost host;
    larkspin::SystemClock clock;
    larkspin::SafariExtensionHandler handler{host, clock, larkspin::SafariExtensionHandler::Settings{
        .port = 0, .token = {}, .log = [](const QString& line) {
            std::fprintf(stderr, "[safariext] %s\n", qPrintable(line));
        }}};
};

} // namespace

extern "C" __attribute__((visibility("default"))) void* LarkspinSafariExtensionCreatePrincipal()
{
    return new Principal;
}

extern "C" __attribute__((visibility("default"))) void LarkspinSafariExtensionDestroyPrincipal(void* principal)
{
    delete static_cast<Principal*>(principal);
}
