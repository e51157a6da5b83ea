#pragma once

#include "bridge/wire/YouTubeBridgeCommand.h"
#include "core/async/Clock.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace larkspin {

class SafariExtensionMessenger;
struct SafariServicesError;

// The bridge's three messages to its Safari extension when no socket
// carries them: dial in, report the tabs' state, and carry this command.
// Their spacing, the one shared quiet period of their failure lines and the
// hand-off of each failure to the registration's repair live here. Where
// Safari is not on the system, the first "unavailable" answer is logged and
// every later one is quiet for the rest of the run. Main thread.
class SafariExtensionMessaging : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(const QString& line)> log;
        // An entry of the bridge's recent-event log.
        std::function<void(const QString& event)> event;
        // A relay socket that the bridge's upkeep counts is up.
        std::function<bool()> hasConnectionForUpkeep;
        // The extension took an app-connect message.
        std::function<void()> appConnected;
        // Every failed delivery, logged or not ("appConnect", "appQueryState",
        // "appCommand").
        std::function<void(const SafariServicesError& error, const QString& operation)> failed;
    };

    static constexpr qint64 kAppConnectSpacingMs = 700;
    static constexpr qint64 kQueryStateSpacingMs = 500;
    static constexpr qint64 kFailureQuietMs = 4'000;
    static constexpr qint64 kCommandFailureQuietMs = 2'500;
    // A delivery answered this soon after its dispatch is logged as a success.
    static constexpr qint64 kPromptSuccessMs = 1'800;

    // `identifier`: the extension every message goes to; `token` and `port`:
    // the bridge's, handed over with each app-connect.
    SafariExtensionMessaging(Clock& clock, SafariExtensionMessenger& messenger, QString identifier, QString token,
                             quint16 port, Hooks hooks, QObject* parent = nullptr);

    // At most one every 700 ms, and none while a relay is up, unless forced.
    void dispatchAppConnectIfNeeded(bool force, const QString& reason);
    // At most one every 500 ms; the callers decide whether sockets matter.
    void dispatchQueryStateFallback();
    // Not spaced; a target names the Safari tab the command is for.
    void dispatchCommandFallback(YouTubeBridgeCommandName command,
                                 const std::optional<YouTubeBridgeCommandParams>& params, const QString& commandID,
                                 qint64 issuedAtMs, const std::optional<QString>& targetUUID);

    qint64 lastAppConnectDispatchSuccessAtMs() const { return lastAppConnectDispatchSuccessAtMs_; }

private:
    // Logs `line` unless the same failure was logged within `quietMs`, then
    // hands the failure on.
    void noteFailure(const SafariServicesError& error, const QString& keyPrefix, qint64 quietMs, const QString& line,
                     const QString& operation);
    void log(const QString& line) const;

    Clock& clock_;
    SafariExtensionMessenger& messenger_;
    QString identifier_;
    QString token_;
    quint16 port_ = 0;
    Hooks hooks_;
    qint64 lastAppConnectDispatchAtMs_ = 0;
    qint64 lastAppConnectDispatchSuccessAtMs_ = 0;
    std::optional<QString> lastAppConnectDispatchErrorKey_;
    qint64 lastAppConnectDispatchErrorLoggedAtMs_ = 0;
    qint64 lastSharedQueryCommandAtMs_ = 0;
    bool loggedUnavailable_ = false;
};

} // namespace larkspin
