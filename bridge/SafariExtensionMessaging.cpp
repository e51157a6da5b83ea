/*
 * Sends three kinds of message to the Safari extension through the messenger and turns the answers
 * into log lines and hook calls. App-connect and query-state are each held back by their own
 * last-sent time, while a command goes out on every call unless its parameters cannot be written
 * as JSON. Answers arrive in callbacks that hold a guarded pointer, so one that comes after
 * destruction does nothing. Failures of all three kinds meet in noteFailure, which decides on the
 * log line by one shared key and time but passes every failure to the failed hook.
 */
#include "bridge/SafariExtensionMessaging.h"

#include "platform/SafariExtensionMessenger.h"

#include <QPointer>

namespace larkspin {

SafariExtensionMessaging::SafariExtensionMessaging(Clock& clock, SafariExtensionMessenger& messenger,
                                                   QString identifier, QString token, quint16 port, Hooks hooks,
                                                   QObject* parent)
    : QObject(parent)
    , clock_(clock)
    , messenger_(messenger)
    , identifier_(std::move(identifier))
    , token_(std::move(token))
    , port_(port)
    , hooks_(std::move(hooks))
{
}

void SafariExtensionMessaging::log(const QString& line) const
{
    if (hooks_.log) {
        hooks_.log(line);
    }
}

void SafariExtensionMessaging::dispatchAppConnectIfNeeded(bool force, const QString& reason)
{
    const qint64 now = clock_.nowMs();
    // Forcing skips both the connection test and the spacing, yet the send time is still stamped,
    // so a forced message also holds back unforced ones. After a forced send at 10,000, unforced
    // calls are dropped up to 10,699.
    if (!force) {
        // Without this hook no relay counts as up, and only the spacing applies.
        if (hooks_.hasConnectionForUpkeep && hooks_.hasConnectionForUpkeep()) {
            return;
        }
        if (now - lastAppConnectDispatchAtMs_ < kAppConnectSpacingMs) {
            return;
        }
    }
    lastAppConnectDispatchAtMs_ = now;
    const QVariantMap info{{QStringLiteral("token"), token_}, {QStringLiteral("port"), port_}};
    QPointer self(this);
    messenger_.sendExtensionMessage(
        identifier_, QStringLiteral("LK_APP_CONNECT"), info,
        [self, reason](const std::optional<SafariServicesError>& error) {
            if (!self) {
                return;
            }
            if (error) {
                self->noteFailure(*error, QStringLiteral("connect"), kFailureQuietMs,
                                  QStringLiteral("dispatch app-connect failed (%1) reason=%2")
                                      .arg(error->description, reason),
                                  QStringLiteral("appConnect"));
                return;
            }
            const qint64 at = self->clock_.nowMs();
            self->lastAppConnectDispatchSuccessAtMs_ = at;
            if (self->hooks_.appConnected) {
                self->hooks_.appConnected();
            }
            // The age is taken from the latest dispatch, which a newer call may have moved since
            // this message was sent. An answer that comes 1,800 ms or more after it still counts
            // as a success for the time and the hook above, only without a log line.
            if (at - self->lastAppConnectDispatchAtMs_ < kPromptSuccessMs) {
                self->log(QStringLiteral("dispatch app-connect ok reason=") + reason);
            }
        });
}

void SafariExtensionMessaging::dispatchQueryStateFallback()
{
    const qint64 now = clock_.nowMs();
    if (now - lastSharedQueryCommandAtMs_ < kQueryStateSpacingMs) {
        return;
    }
    // Stamped on sending, not on the answer, so a failed query holds the next one back for 500 ms
    // just the same.
    lastSharedQueryCommandAtMs_ = now;
    QPointer self(this);
    messenger_.sendExtensionMessage(identifier_, QStringLiteral("LK_APP_QUERY_STATE"), std::nullopt,
                                    [self](const std::optional<SafariServicesError>& error) {
                                        if (!self || !error) {
                                            return;
                                        }
                                        self->noteFailure(
                                            *error, QStringLiteral("query"), kFailureQuietMs,
                                            QStringLiteral("dispatch query-state failed (%1)").arg(error->description),
                                            QStringLiteral("appQueryState"));
                                    });
}

void SafariExtensionMessaging::dispatchCommandFallback(YouTubeBridgeCommandName command,
                                                       const std::optional<YouTubeBridgeCommandParams>& params,
                                                       const QString& commandID, qint64 issuedAtMs,
                                                       const std::optional<QString>& targetUUID)
{
    const QString name = youTubeBridgeCommandNameText(command);
    QVariantMap info{{QStringLiteral("command"), name},
                     {QStringLiteral("commandId"), commandID},
                     {QStringLiteral("issuedAt"), issuedAtMs}};
    if (params) {
        const auto json = params->toJson();
        // Returns before the event hook is told or anything is sent; the failed hook stays silent
        // too, since no delivery was tried.
        if (!json) {
            // The socket road refuses the same parameters; the extension
            // would read a number that is none.
            log(QStringLiteral("dispatch command fallback dropped cmd=%1 (%2)").arg(name, json.error().message));
            return;
        }
        info.insert(QStringLiteral("params"), json->toVariantMap());
    }
    if (targetUUID) {
        info.insert(QStringLiteral("targetUuid"), *targetUUID);
    }
    if (hooks_.event) {
        hooks_.event(QStringLiteral("fallback command=%1 id=%2 target=%3")
                         .arg(name, commandID, targetUUID.value_or(QStringLiteral("-"))));
    }
    QPointer self(this);
    const auto delivered = [self, name](const std::optional<SafariServicesError>& error) {
        if (!self) {
            return;
        }
        if (!error) {
            self->log(QStringLiteral("dispatch command fallback ok cmd=") + name);
            return;
        }
        self->noteFailure(*error, QStringLiteral("command-") + name, kCommandFailureQuietMs,
                          QStringLiteral("dispatch command fallback failed cmd=%1 (%2)").arg(name, error->description),
                          QStringLiteral("appCommand"));
    };
    messenger_.sendExtensionMessage(identifier_, QStringLiteral("LK_APP_COMMAND"), info, delivered);
}

void SafariExtensionMessaging::noteFailure(const SafariServicesError& error, const QString& keyPrefix,
                                           qint64 quietMs, const QString& line, const QString& operation)
{
    const qint64 now = clock_.nowMs();
    // The key joins message kind, error domain and code, and only the last logged one is kept.
    // With Safari present, a connect failure logged at 1,000 is quiet at 4,999 and logged again at
    // 5,000; a query failure logged in between replaces the key, so the next connect failure is
    // logged at once.
    const QString key = QStringLiteral("%1|%2|%3").arg(keyPrefix, error.domain).arg(error.code);
    const bool repeat
        = key == lastAppConnectDispatchErrorKey_ && now - lastAppConnectDispatchErrorLoggedAtMs_ < quietMs;
    // Without Safari every message fails the same way for the whole run: one
    // line says so, and the maintenance passes stay quiet after it.
    const bool known = !messenger_.onSystem() && loggedUnavailable_;
    // The time moves only when a line is written, so a failure repeating faster than the quiet
    // period still gives one line per period.
    if (!repeat && !known) {
        lastAppConnectDispatchErrorKey_ = key;
        lastAppConnectDispatchErrorLoggedAtMs_ = now;
        loggedUnavailable_ = !messenger_.onSystem();
        log(line);
    }
    // Runs for failures kept out of the log too, so the receiver can count on hearing of each one.
    if (hooks_.failed) {
        hooks_.failed(error, operation);
    }
}

} // namespace larkspin
