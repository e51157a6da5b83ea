#pragma once

#include "core/async/Result.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <chrono>
#include <functional>

namespace larkspin {

// What the bridge asks of Safari itself: whether it runs, the addresses of
// its open pages, a message to the app's Safari extension and an AppleScript
// sent to it. Every answer arrives once, on the main thread.
class SafariExtensionMessenger {
public:
    using Done = std::function<void(Result<void>)>;

    virtual ~SafariExtensionMessenger() = default;

    virtual bool isSafariRunning() const = 0;
    // Brings Safari to the front; does nothing without an installed Safari.
    virtual void openSafariApp() = 0;
    // The address of every page of every Safari window (an empty list when
    // Safari has no window). The caller bounds the wait.
    virtual void collectPageURLs(std::function<void(Result<QStringList>)> done) = 0;
    // A message to the Safari extension with the given user information.
    virtual void sendExtensionMessage(const QString& name, const QVariantMap& userInfo, Done done) = 0;
    // Runs the script on the bridge's serial script queue, stopped after
    // `bound`; the error text of a failed run is in the failure's message.
    virtual void runAppleScript(const QString& script, std::chrono::seconds bound, Done done) = 0;
};

} // namespace larkspin
