#pragma once

#include "bridge/YouTubeBrowser.h"
#include "settings/YouTubeBrowserPreference.h"
#include "shortcuts/HotKeyAction.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// What the General, Notch, Menu bar, Gestures, Keyboard shortcuts and Help
// pages show and where their links go, over plain inputs.
namespace larkspin::SettingsPagePolicy {

// The browser YouTube plays in, as far as the setup model knows it.
struct YouTubeFacts {
    YouTubeBrowserPreference preference = YouTubeBrowserPreference::automatic;
    bool safariExtensionEnabled = false;
    bool chromiumInstalled = false;
    bool chromiumIsDefault = false;
    bool chromeExtensionSeen = false;
};
// The browser the user's preference picks is a Chromium-family one.
bool youtubeChoiceIsChrome(const YouTubeFacts& facts);
bool youtubeReady(const YouTubeFacts& facts);

// The pages of the player surfaces and General show their cards once setup
// is done, or while YouTube is ready from an installed application.
bool showsContent(bool setupCompleted, bool youtubeReady, bool isAppInstalled);

// General page.
QString updateAvailableTitle(const std::optional<QString>& versionString);
// None while an update waits.
// An updater that never looks by itself cannot vouch for the running version:
// the row then names the version and what the check button does.
std::optional<QString> automaticUpdatesSubtitle(const QString& appVersion, bool updateWaiting, bool checksByItself,
                                                bool canCheck);
QString cacheRowSubtitle(const QString& statusMessage);
QString clearButtonTitle(bool clearing);
inline constexpr const char* cacheClearedMessage = "Cache and favourites cleared.";
inline constexpr const char* cacheFailedMessage = "Failed to clear cache folder.";

// Notch and Menu bar pages.
QString notchPageFooter(bool songInNotch);
QString menuBarPageFooter(bool songInNotch);

// The notch preview at the top of the Notch page.
struct NotchPreview {
    bool inNotch = false;
    bool showsArtwork = false;
    bool showsLyrics = false;
    double notchWidth = 0;
    double notchHeight = 0;
    QString accessibilityText;
    bool operator==(const NotchPreview&) const = default;
};
NotchPreview notchPreview(bool inNotch, bool showNotchArtwork, bool showNotchLyrics, double menuBarHeight);

// Keyboard shortcuts page: the rows of the Shortcuts card in order, in
// three groups (six, one, six).
struct ShortcutRowSpec {
    QString icon;
    QString label;
    HotKeyAction action;
    int group;
};
const QList<ShortcutRowSpec>& shortcutRows();

// Help page.
struct HelpAddresses {
    QString websiteBase;
    QString supportEmail;
};
// The support guide, privacy and acknowledgements pages of the website;
// none when the base does not make a web address.
std::optional<QUrl> websitePage(const QString& websiteBase, const QString& path);
// The feedback message: "mailto" to the support address with its subject
// and body; none when the address cannot make one. Missing versions read
// "Unknown".
std::optional<QUrl> feedbackMail(const QString& supportEmail, const std::optional<QString>& version,
                                 const std::optional<QString>& build);
QString feedbackBody(const std::optional<QString>& version, const std::optional<QString>& build);

} // namespace larkspin::SettingsPagePolicy
