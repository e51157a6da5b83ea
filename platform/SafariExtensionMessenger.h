#pragma once

#include "core/async/Result.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <optional>

namespace larkspin {

// A refusal from Safari's extension services: the system error's domain and
// code (which decide the repair) and its localized description (which the
// user and the log read).
struct SafariServicesError {
    QString domain;
    qint64 code = 0;
    QString description;

    bool operator==(const SafariServicesError&) const = default;

    // Safari could not reach the extension at all: not registered, or not
    // switched on.
    bool isExtensionUnreachable() const { return domain == QLatin1String("SFErrorDomain") && code == 1; }
};

// What the bridge asks of Safari itself: whether it runs, the addresses of
// its open pages, a message to the app's Safari extension, its extension
// settings, an address opened in it and an AppleScript sent to it. Every
// answer arrives once, on the main thread.
class SafariExtensionMessenger {
public:
    using Done = std::function<void(Result<void>)>;
    // None: delivered.
    using Delivered = std::function<void(std::optional<SafariServicesError>)>;

    virtual ~SafariExtensionMessenger() = default;

    // Safari is installed on this system at all; everything else answers
    // "unavailable" when it is not.
    virtual bool onSystem() const = 0;
    virtual bool isSafariRunning() const = 0;
    // Brings Safari to the front; does nothing without an installed Safari.
    virtual void openSafariApp() = 0;
    // Opens the address in Safari behind the other windows; a failure to
    // start is swallowed.
    virtual void openInSafari(const QUrl& url) = 0;
    // The address of every page of every Safari window (an empty list when
    // Safari has no window). The caller bounds the wait.
    virtual void collectPageURLs(std::function<void(Result<QStringList>)> done) = 0;
    // A message to the extension named `extensionIdentifier`, with the given
    // user information (none: no dictionary at all).
    virtual void sendExtensionMessage(const QString& extensionIdentifier, const QString& name,
                                      const std::optional<QVariantMap>& userInfo, Delivered done) = 0;
    // Safari's settings page of that extension.
    virtual void showExtensionPreferences(const QString& extensionIdentifier, Delivered done) = 0;
    // Runs the script on the bridge's serial script queue, stopped after
    // `bound`; the error text of a failed run is in the failure's message.
    virtual void runAppleScript(const QString& script, std::chrono::seconds bound, Done done) = 0;
};

} // namespace larkspin
