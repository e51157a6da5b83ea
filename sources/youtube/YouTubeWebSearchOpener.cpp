/*
 * Opens a web search by chaining three steps: webSearchURL builds the address, the browser facts
 * yield a launch target, and the router turns both into a command for the launcher. Each step may
 * come up empty, and every such case ends in the same logged failure.
 */
#include "sources/youtube/YouTubeWebSearchOpener.h"

#include "bridge/YouTubeBrowserPolicy.h"
#include "bridge/YouTubeBrowserRouter.h"
#include "core/Text.h"
#include "logging/LogService.h"
#include "platform/BrowserLauncher.h"
#include "sources/youtube/YouTubeSearchFallbackPolicy.h"

namespace larkspin {

// The launcher is held by reference and must outlive this object.
YouTubeWebSearchOpener::YouTubeWebSearchOpener(BrowserLauncher& launcher, FactsSource facts)
    : launcher_(launcher), facts_(std::move(facts))
{
}

bool YouTubeWebSearchOpener::open(const QString& query, YouTubeBrowser browser)
{
    const QString browserName = youTubeBrowserText(browser);
    const std::optional<QUrl> url = YouTubeSearchFallbackPolicy::webSearchURL(query);
    std::optional<YouTubeBrowserRouter::LaunchCommand> command;
    // Any browser but chrome leaves `command` empty, as does a blank query, which has no url.
    if (url && browser == YouTubeBrowser::chrome) {
        // Without a facts source the target is chosen from empty facts.
        const BrowserFacts facts = facts_ ? facts_() : BrowserFacts{};
        const std::optional<QString> target = YouTubeBrowserPolicy::chromiumLaunchTarget(
            facts.systemDefaultBrowser, facts.installedChromium, facts.extensionBrowser);
        if (target) {
            command = YouTubeBrowserRouter::browserCommand(
                *target, url->toString(QUrl::FullyEncoded),
                [this](const QString& name) { return launcher_.findProgram(name); });
        }
    }
    // The query itself is the user's: only its length is logged.
    const QString length = QString::number(Text::graphemeCount(query));
    // start runs only when there is a command; its own refusal counts as not opened too.
    if (!command || !launcher_.start(command->program, command->arguments)) {
        LogService::shared().log(QStringLiteral("youtube web search not opened (no url or no %1) queryLength=%2")
                                     .arg(browserName, length),
                                 QStringLiteral("youtube"));
        return false;
    }
    LogService::shared().log(
        QStringLiteral("youtube web search opened in %1 queryLength=%2").arg(browserName, length),
        QStringLiteral("youtube"));
    return true;
}

} // namespace larkspin
