/*
 * Holds one fixed table of Chromium-family browsers and answers lookups in it by bundle
 * identifier, desktop entry or executable path. The lookups walk the table from the top and stop
 * at the first match, so the order of the entries is both the preference order and the tie-break.
 */
#include "bridge/wire/ChromiumBrowsers.h"

namespace larkspin::ChromiumBrowsers {

const std::vector<ChromiumBrowser>& all()
{
    // Built on the first call and kept until the program ends, which is why the lookups may hand
    // out pointers into it. The fields are filled by position: bundle identifier, desktop entries,
    // program names, path tails, profile folder. An entry with empty lists can be found by its
    // bundle identifier only.
    static const std::vector<ChromiumBrowser> browsers = {
        {QStringLiteral("com.google.Chrome"),
         {QStringLiteral("google-chrome.desktop")},
         {QStringLiteral("google-chrome-stable"), QStringLiteral("google-chrome")},
         {QStringLiteral("/opt/google/chrome/chrome")},
         QStringLiteral("google-chrome")},
        {QStringLiteral("com.brave.Browser"),
         {QStringLiteral("brave-browser.desktop")},
         {QStringLiteral("brave-browser"), QStringLiteral("brave")},
         {QStringLiteral("/brave.com/brave/brave")},
         QStringLiteral("BraveSoftware/Brave-Browser")},
        {QStringLiteral("com.microsoft.edgemac"),
         {QStringLiteral("microsoft-edge.desktop")},
         {QStringLiteral("microsoft-edge-stable"), QStringLiteral("microsoft-edge")},
         {QStringLiteral("/microsoft/msedge/msedge")},
         QStringLiteral("microsoft-edge")},
        {QStringLiteral("company.thebrowser.Browser"), {}, {}, {}, QString()},
        {QStringLiteral("com.vivaldi.Vivaldi"),
         {QStringLiteral("vivaldi-stable.desktop"), QStringLiteral("vivaldi.desktop")},
         {QStringLiteral("vivaldi-stable"), QStringLiteral("vivaldi")},
         {QStringLiteral("/vivaldi/vivaldi-bin")},
         QStringLiteral("vivaldi")},
        {QStringLiteral("com.operasoftware.Opera"),
         {QStringLiteral("opera.desktop")},
         {QStringLiteral("opera")},
         {QStringLiteral("/opera/opera")},
         QStringLiteral("opera")},
        {QStringLiteral("com.google.Chrome.beta"),
         {QStringLiteral("google-chrome-beta.desktop")},
         {QStringLiteral("google-chrome-beta")},
         {QStringLiteral("/opt/google/chrome-beta/chrome")},
         QStringLiteral("google-chrome-beta")},
        {QStringLiteral("com.google.Chrome.dev"),
         {QStringLiteral("google-chrome-unstable.desktop")},
         {QStringLiteral("google-chrome-unstable")},
         {QStringLiteral("/opt/google/chrome-unstable/chrome")},
         QStringLiteral("google-chrome-unstable")},
        {QStringLiteral("com.google.Chrome.canary"),
         {QStringLiteral("google-chrome-canary.desktop")},
         {QStringLiteral("google-chrome-canary")},
         {QStringLiteral("/opt/google/chrome-canary/chrome")},
         QStringLiteral("google-chrome-canary")},
        {QStringLiteral("org.chromium.Chromium"),
         {QStringLiteral("chromium.desktop"), QStringLiteral("chromium-browser.desktop")},
         {QStringLiteral("chromium"), QStringLiteral("chromium-browser")},
         {QStringLiteral("/chromium/chromium"), QStringLiteral("/chromium-browser/chromium-browser")},
         QStringLiteral("chromium")},
    };
    return browsers;
}

const ChromiumBrowser* byBundleID(const QString& bundleID)
{
    // Bundle identifiers are compared whole and with case.
    for (const auto& browser : all()) {
        if (browser.bundleID == bundleID) {
            return &browser;
        }
    }
    return nullptr;
}

const ChromiumBrowser* byDesktopEntry(const QString& desktopEntry)
{
    for (const auto& browser : all()) {
        // The id must match whole, suffix included: "chromium-browser.desktop" finds
        // org.chromium.Chromium, "chromium-browser" finds nothing.
        if (browser.desktopEntries.contains(desktopEntry)) {
            return &browser;
        }
    }
    return nullptr;
}

std::optional<QString> bundleIDForExecutablePath(const QString& path)
{
    if (path.isEmpty()) {
        return std::nullopt;
    }
    for (const auto& browser : all()) {
        for (const auto& tail : browser.processPathTails) {
            // The tails start with a slash, so the first folder name has to match whole.
            // "/usr/lib/chromium/chromium" ends with "/chromium/chromium" and is Chromium, while
            // "/opt/google/chrome-beta/chrome" does not end with the stable build's tail and goes
            // on to the beta entry. Anything after the program name prevents a match.
            if (path.endsWith(tail)) {
                return browser.bundleID;
            }
        }
    }
    return std::nullopt;
}

} // namespace larkspin::ChromiumBrowsers
