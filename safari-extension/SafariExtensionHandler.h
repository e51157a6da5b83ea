#pragma once

#include "safari-extension/SafariExtensionHost.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class QThread;

namespace larkspin {

class Clock;
class SafariHandlerCore;

// The Safari extension's principal object. Safari calls its entry points on
// threads of its own; each only logs and posts its work to the handler's
// thread "Larkspin.SafariExtensionHandler", whose event loop owns every
// piece of state (pages, link, timers), so no lock guards any of it.
class SafariExtensionHandler {
public:
    struct Settings {
        // 0: the bridge's port of this build's environment.
        quint16 port = 0;
        // Empty: the bridge token of this build.
        QString token;
        // Called from the handler's thread and from the entry points'
        // callers, so it must be safe to call from any thread.
        std::function<void(const QString&)> log;
    };

    // `clock` is called only from the handler's thread.
    SafariExtensionHandler(SafariExtensionHost& host, Clock& clock, Settings settings);
    // Stops the handler's thread after the work already posted.
    ~SafariExtensionHandler();
    SafariExtensionHandler(const SafariExtensionHandler&) = delete;
    SafariExtensionHandler& operator=(const SafariExtensionHandler&) = delete;

    void messageReceived(const QString& name, std::shared_ptr<SafariPage> page, std::optional<QVariantMap> userInfo);
    void messageReceivedFromContainingApp(const QString& name, std::optional<QVariantMap> userInfo);
    void toolbarItemClicked();

    // The extension's version and build as one text, "0.1.0 (1)".
    static QString extensionVersionString();

    // Runs fn on the handler's thread after the work posted so far and waits
    // for it: how a test or the driver looks at the state.
    void inspect(const std::function<void(const SafariHandlerCore&)>& fn);

private:
    void log(const QString& line) const;

    SafariExtensionHost& m_host;
    Settings m_settings;
    std::unique_ptr<QThread> m_thread;
    SafariHandlerCore* m_core = nullptr; // lives and dies on m_thread
};

} // namespace larkspin
