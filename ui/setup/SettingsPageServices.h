#pragma once

#include "core/async/Result.h"
#include "ui/setup/SafariRoads.h"
#include "ui/setup/SetupGate.h"

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>

namespace larkspin {

class StatusItem;

class AccessibilityAnnouncer;
class Clock;
class Confirmer;
class GlobalHotKeyManager;
class HapticFeedback;
class Opener;
class SettingsStore;
class SetupModel;
class UpdaterController;
class YouTubeSignIn;

// What the pages of the settings window act on, beyond the settings and the
// setup model. One set for the application; each window makes its pages
// over it.
struct SettingsPageServices {
    UpdaterController& updater;
    Opener& opener;
    GlobalHotKeyManager& hotKeys;
    AccessibilityAnnouncer& announcer;
    HapticFeedback& haptics;
    // Empties the caches and the favourites (CacheClearer::clear).
    std::function<QCoro::Task<Result<void>>()> clearCaches;
    // Ends the application.
    std::function<void()> quit;
    QString websiteBase;
    QString supportEmail;
    // Asks before clearing, quitting and signing out; the window's own
    // dialog when null.
    Confirmer* confirmer = nullptr;
    // The Google account of the YouTube page; none: the page has no account row.
    YouTubeSignIn* youtubeSignIn = nullptr;
    // Safari's two roads, for the YouTube page and the first-run card.
    SafariRoads safari = {};
    QUrl youtubeHome = {};
    // The status item. None, or one that draws no label beside its icon: the
    // song is its tip, and its page offers only the tip's artist style.
    StatusItem* statusItem = nullptr;
    // The system has a song matcher; without one the shortcuts page says
    // recognition is not available and offers no switch for it.
    bool songRecognition = true;
    // The General page offers a service's switch only where the service can
    // act on it: crash reports where the build names an endpoint and the
    // system has the client, usage counts where the milestone reporter can
    // send. Automatic updates follow the updater.
    bool crashReports = false;
    bool usageCounts = false;
};

// The General, Notch, Menu bar and Gestures pages show their cards once
// setup is done, or while YouTube is ready from an installed application.
bool pagesShowContent(const SettingsStore& settings, const SetupModel& model, SetupGate gate);

} // namespace larkspin
