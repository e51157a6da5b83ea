/*
 * Works out the wording, preview measurements, shortcut list and outgoing addresses of the
 * settings pages from plain values. The functions keep no state between calls, apart from the
 * shortcut list, which is built once and then shared. Functions that can have nothing to offer
 * return none, and the caller must handle that: a waiting update replaces the automatic-updates
 * text, and an unusable website or support address yields no URL.
 */
#include "ui/setup/SettingsPagePolicy.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace larkspin::SettingsPagePolicy {

namespace {

// Trimmed and cut before the first space: "1.4 (87)" is "1.4".
QString shortVersion(const QString& text)
{
    // Trimming comes first because section() counts a leading space as a separator: " 1.4 (87)"
    // would otherwise give an empty version.
    return text.trimmed().section(QLatin1Char(' '), 0, 0);
}

} // namespace

// The choices differ in what they ask for. An explicit Chrome needs only an installed Chromium
// browser, so the page can guide the user to the extension; automatic needs it to be the default
// browser with the extension already seen.
bool youtubeChoiceIsChrome(const YouTubeFacts& facts)
{
    switch (facts.preference) {
    case YouTubeBrowserPreference::safari:
        return false;
    case YouTubeBrowserPreference::chrome:
        return facts.chromiumInstalled;
    case YouTubeBrowserPreference::automatic:
        break;
    }
    return facts.chromiumIsDefault && facts.chromeExtensionSeen;
}

bool youtubeReady(const YouTubeFacts& facts)
{
    // An enabled Safari extension is enough whatever the preference. With Chrome chosen and
    // installed but its extension not yet seen, this stays false unless Safari's is enabled.
    return facts.safariExtensionEnabled || (youtubeChoiceIsChrome(facts) && facts.chromeExtensionSeen);
}

// Completed setup wins outright, so losing an extension later does not hide the content again.
bool showsContent(bool setupCompleted, bool youtubeReady, bool isAppInstalled)
{
    return setupCompleted || (youtubeReady && isAppInstalled);
}

QString updateAvailableTitle(const std::optional<QString>& versionString)
{
    // A missing version and a blank one both end up empty and get the title without a number; "1.5
    // (90)" gives "Larkspin 1.5 is available".
    const QString version = shortVersion(versionString.value_or(QString()));
    return version.isEmpty() ? QStringLiteral("A Larkspin update is available")
                             : QStringLiteral("Larkspin ") + version + QStringLiteral(" is available");
}

std::optional<QString> automaticUpdatesSubtitle(const QString& appVersion, bool updateWaiting, bool checksByItself,
                                                bool canCheck)
{
    // Tested first, since claiming to be up to date would contradict the waiting update.
    if (updateWaiting) {
        return std::nullopt;
    }
    const QString name = QStringLiteral("Larkspin ") + shortVersion(appVersion);
    // Only an app that checks by itself may say it is up to date. Otherwise the text just names
    // the version, and mentions the manual check only where there is one.
    if (checksByItself) {
        return name + QStringLiteral(" is up to date");
    }
    return canCheck ? QStringLiteral("This is ") + name
                          + QStringLiteral(". Check for Updates opens the page with the newest version.")
                    : QStringLiteral("This is ") + name + QLatin1Char('.');
}

// The warning about what clearing deletes gives way to the status message, if there is one.
QString cacheRowSubtitle(const QString& statusMessage)
{
    return statusMessage.isEmpty()
               ? QStringLiteral("Deletes cached artwork and playlists, and permanently deletes all your favourites.")
               : statusMessage;
}

QString clearButtonTitle(bool clearing)
{
    return clearing ? QStringLiteral("Clearing…") : QStringLiteral("Clear");
}

// Pairs with menuBarPageFooter(): for the same argument exactly one of the two is empty, so the
// hint appears on the page whose display is not in use.
QString notchPageFooter(bool songInNotch)
{
    return songInNotch ? QString()
                       : QStringLiteral("The song shows in the tray. Turn on the switch above to move it to the notch, "
                                        "with the album art and lyrics options.");
}

QString menuBarPageFooter(bool songInNotch)
{
    return songInNotch ? QStringLiteral("The song shows in the notch, so the tray keeps only the note icon. "
                                        "Click it to open the player or Settings.")
                       : QString();
}

// Artwork and lyrics count only while the song is in the notch, so their switches may stay on
// without affecting the tray preview.
NotchPreview notchPreview(bool inNotch, bool showNotchArtwork, bool showNotchLyrics, double menuBarHeight)
{
    NotchPreview p;
    p.inNotch = inNotch;
    p.showsArtwork = inNotch && showNotchArtwork;
    p.showsLyrics = inNotch && showNotchLyrics;
    p.notchWidth = inNotch ? 236 : 150;
    // The lyrics add 22 below the bar: with a height of 24 the preview is 46 high with lyrics and
    // 24 without.
    p.notchHeight = p.showsLyrics ? menuBarHeight + 22 : menuBarHeight;
    if (!inNotch) {
        p.accessibilityText = QStringLiteral("Preview: the song shows in the tray.");
        return p;
    }
    QStringList words{QStringLiteral("Preview: the song shows in the notch")};
    if (p.showsArtwork) {
        words << QStringLiteral("with the album art");
    }
    if (p.showsLyrics) {
        // The joining word depends on the artwork, giving "with the album art and the lyrics" or
        // just "with the lyrics".
        words << (p.showsArtwork ? QStringLiteral("and the lyrics") : QStringLiteral("with the lyrics"));
    }
    p.accessibilityText = words.join(QLatin1Char(' ')) + QLatin1Char('.');
    return p;
}

const QList<ShortcutRowSpec>& shortcutRows()
{
    // Built on the first call, which C++ guards against concurrent callers, and kept until exit,
    // so the returned reference stays valid. List order is the order callers get.
    static const QList<ShortcutRowSpec> rows{
        {QStringLiteral("macwindow"), QStringLiteral("Show or hide Larkspin"), HotKeyAction::togglePanel, 0},
        {QStringLiteral("gearshape"), QStringLiteral("Settings"), HotKeyAction::openSettings, 0},
        {QStringLiteral("magnifyingglass"), QStringLiteral("Quick Search"), HotKeyAction::quickSearch, 0},
        {QStringLiteral("waveform.and.mic"), QStringLiteral("Recognise song"), HotKeyAction::recogniseSong, 0},
        {QStringLiteral("menubar.rectangle"), QStringLiteral("Tray or notch"), HotKeyAction::toggleNowPlayingDisplay, 0},
        {QStringLiteral("rectangle.3.group"), QStringLiteral("Compact or Artwork layout"), HotKeyAction::toggleLayout, 0},
        {QStringLiteral("menubar.dock.rectangle"), QStringLiteral("Show or hide desktop lyrics"),
         HotKeyAction::toggleDesktopLyrics, 1},
        {QStringLiteral("playpause.fill"), QStringLiteral("Play / Pause"), HotKeyAction::playPause, 2},
        {QStringLiteral("forward.fill"), QStringLiteral("Next song"), HotKeyAction::next, 2},
        {QStringLiteral("backward.fill"), QStringLiteral("Previous song"), HotKeyAction::previous, 2},
        {QStringLiteral("repeat.1"), QStringLiteral("Repeat song"), HotKeyAction::repeatSong, 2},
        {QStringLiteral("repeat"), QStringLiteral("Repeat playlist"), HotKeyAction::repeatPlaylist, 2},
        {QStringLiteral("shuffle"), QStringLiteral("Shuffle"), HotKeyAction::shuffle, 2},
    };
    return rows;
}

std::optional<QUrl> websitePage(const QString& websiteBase, const QString& path)
{
    QString base = websiteBase.trimmed();
    // Trailing slashes are dropped, however many, so the path must bring its own leading one:
    // without it, host and path would run together.
    while (base.endsWith(QLatin1Char('/'))) {
        base.chop(1);
    }
    const QUrl url(base + path, QUrl::StrictMode);
    const QString scheme = url.scheme();
    // StrictMode rejects malformed text, but a relative URL is still valid, so an empty base is
    // caught here by its missing host. QUrl lowercases the scheme, so plain comparisons are
    // enough.
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"https" && scheme != u"http")) {
        return std::nullopt;
    }
    return url;
}

// Version and build fall back separately: with only the version known the last line reads "App
// version: 1.4 (Unknown)".
QString feedbackBody(const std::optional<QString>& version, const std::optional<QString>& build)
{
    return QStringLiteral("Larkspin is in early access.\nIf something feels off, tell us.\nWe reply to every message.\n\n"
                          "---\nApp version: ")
           + version.value_or(QStringLiteral("Unknown")) + QStringLiteral(" (") + build.value_or(QStringLiteral("Unknown"))
           + QLatin1Char(')');
}

std::optional<QUrl> feedbackMail(const QString& supportEmail, const std::optional<QString>& version,
                                 const std::optional<QString>& build)
{
    const QString address = supportEmail.trimmed();
    // One plain address: no second recipient, no query smuggled in.
    if (address.isEmpty() || !address.contains(QLatin1Char('@'))
        || address.contains(QRegularExpression(QStringLiteral("[\\s?&,;:<>/\\\\\"#]")))) {
        return std::nullopt;
    }
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address);
    // Built as query items rather than joined by hand, so the line feeds in the body are
    // percent-encoded in the finished address.
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), QStringLiteral("Larkspin Feedback"));
    query.addQueryItem(QStringLiteral("body"), feedbackBody(version, build));
    url.setQuery(query);
    // A last check on the assembled URL, so a caller that gets a value can pass it on without
    // testing it again.
    if (!url.isValid()) {
        return std::nullopt;
    }
    return url;
}

} // namespace larkspin::SettingsPagePolicy
