/*
 * Delivers a command to the page scripts. broadcastCommandToAllPages settles the target, drops
 * recent repeats, builds the LK_COMMAND payload and sends it to the target's page, to the active
 * page, or, when there is neither, to every page Safari reports. The duplicate check remembers
 * command signatures with their times. dispatchToAllPages is also the way other parts of the
 * handler send link status and state queries.
 */
#include "safari-extension/SafariHandlerCore.h"

#include "safari-extension/SafariExtensionHost.h"
#include "safari-extension/SafariPageMessagePolicy.h"

namespace larkspin {

void SafariHandlerCore::broadcastCommandToAllPages(YouTubeBridgeCommandName command,
                                                   const std::optional<YouTubeBridgeCommandParams>& params,
                                                   const std::optional<QString>& targetUUIDOverride,
                                                   const std::optional<QString>& commandID,
                                                   std::optional<qint64> issuedAtMs)
{
    std::optional<QString> override = targetUUIDOverride ? std::optional(targetUUIDOverride->trimmed()) : std::nullopt;
    if (override && override->isEmpty()) {
        override.reset();
    }
    // The registry may supply a target when the caller gave none. From here on an empty string
    // means that no target is known.
    const QString target = m_registry.commandTarget(override, nowMs()).value_or(QString());
    const QString id = commandID.value_or(QString());
    const QString name = youTubeBridgeCommandNameText(command);
    const QString shownTarget = target.isEmpty() ? QStringLiteral("-") : target;
    // Runs before the registry or a page is touched, so a dropped repeat changes neither. The
    // command id is part of the signature: two equal commands with different ids both go through.
    if (shouldDropDuplicateCommand(SafariPageMessagePolicy::commandSignature(command, params, target, id))) {
        log(QStringLiteral("drop duplicate command=%1 targetUuid=%2").arg(name, shownTarget));
        return;
    }
    log(QStringLiteral("broadcast command=%1 targetUuid=%2").arg(name, shownTarget));
    QVariantMap data{{QStringLiteral("command"), name}};
    if (!target.isEmpty()) {
        data.insert(QStringLiteral("targetUuid"), target);
        // Makes the commanded tab the active one, so applyPageState will forward the states it
        // reports in response.
        m_registry.activeTabUUID = target;
    }
    if (!id.isEmpty()) {
        data.insert(QStringLiteral("commandId"), id);
    }
    data.insert(QStringLiteral("issuedAt"), issuedAtMs.value_or(nowMs()));
    if (params) {
        data.insert(QStringLiteral("params"), SafariPageMessagePolicy::paramsUserInfo(*params));
    }
    if (params && params->allowFocus == true) {
        // The page script may use the flag; the extension never moves the
        // user's focus to another tab.
        log(QStringLiteral("ignored unsafe target-tab activation request command=%1").arg(name));
    }
    // A named target never falls back to other pages. If the registry has no page for it, nothing
    // is sent, and for a command that came with an id over the socket the watchdog gives the
    // answer.
    if (!target.isEmpty()) {
        if (const auto page = m_registry.takeKnownTarget(target)) {
            dispatch(page, QStringLiteral("LK_COMMAND"), data);
        }
        return;
    }
    m_registry.selectActivePage(std::nullopt, nowMs());
    if (const auto page = m_registry.activePage(nowMs())) {
        dispatch(page, QStringLiteral("LK_COMMAND"), data);
    } else {
        dispatchToAllPages(QStringLiteral("LK_COMMAND"), data);
    }
}

// Reports whether the same signature was accepted within the window, and records it if not. The
// stored time is not renewed on a drop, so a steady stream of repeats is still let through once
// per window: with a window of W ms, repeats up to and including W are dropped, and the one at W+1
// passes and starts a new window.
bool SafariHandlerCore::shouldDropDuplicateCommand(const QString& signature)
{
    const qint64 now = nowMs();
    // Old entries are removed on each call, which keeps the map from growing with every command
    // ever seen.
    m_recentCommandSignatures.removeIf(
        [now](const auto& entry) { return now - entry.value() > kCommandSignatureRetentionMs; });
    const auto it = m_recentCommandSignatures.constFind(signature);
    if (it != m_recentCommandSignatures.constEnd() && now - it.value() <= kDuplicateCommandWindowMs) {
        return true;
    }
    m_recentCommandSignatures.insert(signature, now);
    return false;
}

void SafariHandlerCore::dispatchToAllPages(const QString& name, const std::optional<QVariantMap>& userInfo)
{
    // The completions run on Safari's threads: they carry the message and
    // touch nothing of the handler.
    m_host.getAllWindows([name, userInfo](const QList<std::shared_ptr<SafariWindow>>& windows) {
        for (const auto& window : windows) {
            window->getAllTabs([name, userInfo](const QList<std::shared_ptr<SafariTab>>& tabs) {
                for (const auto& tab : tabs) {
                    tab->getPages([name, userInfo, tab](const std::optional<QList<std::shared_ptr<SafariPage>>>& pages) {
                        // When Safari gives no page list for the tab, or an empty one, the tab's
                        // active page is tried instead.
                        if (pages && !pages->isEmpty()) {
                            for (const auto& page : *pages) {
                                page->dispatchMessageToScript(name, userInfo);
                            }
                            return;
                        }
                        tab->getActivePage([name, userInfo](const std::shared_ptr<SafariPage>& page) {
                            if (page) {
                                page->dispatchMessageToScript(name, userInfo);
                            }
                        });
                    });
                }
            });
        }
    });
}

} // namespace larkspin
