/*
 * Decides between Safari and the Chromium family from facts the caller passes in, without asking
 * the system. A stated intent outranks the general choice, and an absent value means nobody has
 * decided. The bundle id list is the common yardstick: launch and running checks accept only ids
 * found in it, and its order breaks ties.
 */
#include "bridge/YouTubeBrowserPolicy.h"

namespace larkspin::YouTubeBrowserPolicy {

const QStringList& chromiumBundleIDs()
{
    // Order matters: when neither the extension's browser nor the system default is usable, the
    // first installed entry is launched.
    static const QStringList ids = {
        QStringLiteral("com.google.Chrome"),        QStringLiteral("com.brave.Browser"),
        QStringLiteral("com.microsoft.edgemac"),    QStringLiteral("company.thebrowser.Browser"),
        QStringLiteral("com.vivaldi.Vivaldi"),      QStringLiteral("com.operasoftware.Opera"),
        QStringLiteral("com.google.Chrome.beta"),   QStringLiteral("com.google.Chrome.dev"),
        QStringLiteral("com.google.Chrome.canary"), QStringLiteral("org.chromium.Chromium")};
    return ids;
}

std::vector<YouTubeBrowser> commandOrder(bool chromeActive, std::optional<YouTubeBrowser> intended)
{
    // A stated intent yields a single entry, so there is no second browser to fall back to.
    if (intended) {
        return {*intended};
    }
    if (chromeActive) {
        return {YouTubeBrowser::chrome, YouTubeBrowser::safari};
    }
    return {YouTubeBrowser::safari, YouTubeBrowser::chrome};
}

bool safariRelayAllowed(bool chromeActive, std::optional<YouTubeBrowser> intendedBrowser)
{
    const auto order = commandOrder(chromeActive, intendedBrowser);
    // Derived from commandOrder so the two rules cannot disagree. The answer is no only when the
    // intent is Chrome; an active Chrome link alone merely puts Safari second.
    return std::find(order.begin(), order.end(), YouTubeBrowser::safari) != order.end();
}

bool safariRecoveryStandsDown(bool chromeActive, std::optional<YouTubeBrowser> choice,
                              std::optional<YouTubeBrowser> intent)
{
    // An active Chrome link is enough by itself. Without one, a choice of Chrome stands recovery
    // down unless the intent is Safari.
    return chromeActive || (choice == YouTubeBrowser::chrome && intent != YouTubeBrowser::safari);
}

// The preference is left unnamed because it has no influence: the intent decides, then the choice,
// and with neither the answer is no.
bool chromeTakesCommandSlot(std::optional<YouTubeBrowser> intended, std::optional<YouTubeBrowser> choice,
                            YouTubeBrowserPreference)
{
    if (intended) {
        return *intended == YouTubeBrowser::chrome;
    }
    return choice == YouTubeBrowser::chrome;
}

std::optional<YouTubeBrowser> intentAfterChromeDisconnects(std::optional<YouTubeBrowser> intended,
                                                           std::optional<YouTubeBrowser> choice)
{
    if (intended == YouTubeBrowser::chrome) {
        // An intent for Chrome outlives its link only if Chrome is also the choice. Otherwise it
        // is dropped, which lets commandOrder offer both browsers again. An intent for Safari
        // passes through unchanged.
        return choice == YouTubeBrowser::chrome ? intended : std::nullopt;
    }
    return intended;
}

bool isChromeTabClosed(const std::optional<QString>& eventReason, YouTubeBrowser from)
{
    // An absent reason compares unequal, so it never counts as a closed tab.
    return from == YouTubeBrowser::chrome && eventReason == QStringLiteral("tabClosed");
}

std::optional<QString> chromiumLaunchTarget(const std::optional<QString>& systemDefaultBrowser,
                                            const QStringList& installed,
                                            const std::optional<QString>& extensionBrowser)
{
    // An id must be both known and installed; a default browser outside the Chromium list is
    // passed over.
    const auto usable = [&](const std::optional<QString>& id) {
        return id && chromiumBundleIDs().contains(*id) && installed.contains(*id);
    };
    if (usable(extensionBrowser)) {
        return extensionBrowser;
    }
    if (usable(systemDefaultBrowser)) {
        return systemDefaultBrowser;
    }
    for (const auto& id : chromiumBundleIDs()) {
        if (installed.contains(id)) {
            return id;
        }
    }
    return std::nullopt;
}

bool extensionBrowserRunning(const std::optional<QString>& extensionBrowser, const QStringList& running)
{
    // Once the extension's browser is known, only that one counts: Brave running does not help if
    // the extension lives in Edge. An absent or unlisted id falls through to accepting any listed
    // browser.
    if (extensionBrowser && chromiumBundleIDs().contains(*extensionBrowser)) {
        return running.contains(*extensionBrowser);
    }
    for (const auto& id : chromiumBundleIDs()) {
        if (running.contains(id)) {
            return true;
        }
    }
    return false;
}

QString displayName(const std::optional<QString>& bundleID)
{
    if (!bundleID) {
        return QStringLiteral("Chrome");
    }
    // The Chrome channels have no entry on purpose of the final return, which names them and
    // unknown ids "Chrome".
    static const QList<std::pair<QString, QString>> names = {
        {QStringLiteral("com.brave.Browser"), QStringLiteral("Brave")},
        {QStringLiteral("com.microsoft.edgemac"), QStringLiteral("Edge")},
        {QStringLiteral("company.thebrowser.Browser"), QStringLiteral("Arc")},
        {QStringLiteral("com.vivaldi.Vivaldi"), QStringLiteral("Vivaldi")},
        {QStringLiteral("com.operasoftware.Opera"), QStringLiteral("Opera")},
        {QStringLiteral("org.chromium.Chromium"), QStringLiteral("Chromium")},
        {QStringLiteral("com.apple.Safari"), QStringLiteral("Safari")}};
    for (const auto& [id, name] : names) {
        if (id == *bundleID) {
            return name;
        }
    }
    return QStringLiteral("Chrome");
}

QString displayName(YouTubeBrowser browser, const std::optional<QString>& chromiumBundleID)
{
    if (browser == YouTubeBrowser::safari) {
        return QStringLiteral("Safari");
    }
    return displayName(chromiumBundleID.value_or(QStringLiteral("com.google.Chrome")));
}

// There are three outcomes to tell apart: a line to show, an empty line for a recognised error
// with nothing to say, and none for an error not known here.
std::optional<QString> chromeCommandErrorLine(const QString& error, const QString& b)
{
    const QString e = error.toLower();
    // These are looked for inside the lower-cased error, so new entries must be written in lower
    // case.
    for (const char* word : {"background playback", "autoplay did not start", "autoplay-blocked",
                             "did not enter playing state", "tab-not-ready"}) {
        if (e.contains(QLatin1String(word))) {
            return b + QStringLiteral(" is holding the song. Click its YouTube tab in ") + b + QStringLiteral(" once.");
        }
    }
    if (e.contains(QLatin1String("tab-unresponsive"))) {
        return QStringLiteral("The YouTube tab in ") + b + QStringLiteral(" isn't answering. Click it once.");
    }
    if (e.contains(QLatin1String("inline video-id load was not applied"))) {
        return QStringLiteral("YouTube couldn't load the song in that tab. Play it again.");
    }
    // This one must equal the whole text; a longer error that merely contains the word is not
    // silenced.
    if (e == QLatin1String("superseded")) {
        return QString();
    }
    return std::nullopt;
}

} // namespace larkspin::YouTubeBrowserPolicy
