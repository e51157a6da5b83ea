/*
 * Declares the browser decisions as plain functions over values the caller has already gathered,
 * so they can be tried without a browser or a bridge. In the optional arguments, none means not
 * known or not decided, which differs from naming Safari.
 */
#pragma once

#include "bridge/YouTubeBrowser.h"

#include <QStringList>

#include <optional>
#include <vector>

// Pure rules of which browser a command, a recovery step or a status line
// concerns.
namespace larkspin::YouTubeBrowserPolicy {

const QStringList& chromiumBundleIDs();

// Never empty; the preferred browser comes first.
std::vector<YouTubeBrowser> commandOrder(bool chromeActive, std::optional<YouTubeBrowser> intended);
bool safariRelayAllowed(bool chromeActive, std::optional<YouTubeBrowser> intendedBrowser);
bool safariRecoveryStandsDown(bool chromeActive, std::optional<YouTubeBrowser> choice,
                              std::optional<YouTubeBrowser> intent);
bool chromeTakesCommandSlot(std::optional<YouTubeBrowser> intended, std::optional<YouTubeBrowser> choice,
                            YouTubeBrowserPreference preference);
std::optional<YouTubeBrowser> intentAfterChromeDisconnects(std::optional<YouTubeBrowser> intended,
                                                           std::optional<YouTubeBrowser> choice);
bool isChromeTabClosed(const std::optional<QString>& eventReason, YouTubeBrowser from);
// Prefers the extension's browser, then the system default, then the first installed id in list
// order; none if no listed browser is installed.
std::optional<QString> chromiumLaunchTarget(const std::optional<QString>& systemDefaultBrowser,
                                            const QStringList& installed,
                                            const std::optional<QString>& extensionBrowser);
bool extensionBrowserRunning(const std::optional<QString>& extensionBrowser, const QStringList& running);
QString displayName(const std::optional<QString>& bundleID);
QString displayName(YouTubeBrowser browser, const std::optional<QString>& chromiumBundleID);
// Check for a value before checking for emptiness: an empty line and none mean different things.
std::optional<QString> chromeCommandErrorLine(const QString& error, const QString& browserName);

} // namespace larkspin::YouTubeBrowserPolicy
