/*
 * Builds the trackpad gestures, the desktop lyrics and the notch, and joins them through callbacks
 * that look up the current objects when called. The order of calls matters: startGestures runs
 * before any notch is made, because makeNotch hands over the gesture pointer as it stands then,
 * and makeAtLaunch fills desktopLyrics_ before makeNotch reads it. followNotch then either
 * subscribes an existing notch or waits for the settings to choose one, and from there both paths
 * end in the same subscriptions.
 */
#include "app/shell/DesktopSurfacesWiring.h"

#include "app/shell/CoordinatorWiring.h"
#include "app/shell/DesktopLyricsWiring.h"
#include "app/shell/GestureWiring.h"
#include "app/shell/LyricsFeed.h"
#include "app/shell/LyricsWiring.h"
#include "app/shell/NotchWiring.h"
#include "app/shell/PlaybackWiring.h"
#include "library/HeartBridge.h"
#include "settings/SettingsStore.h"
#include "ui/chrome/TrackpadGestureService.h"
#include "ui/notch/NotchPlayerController.h"

namespace larkspin {

DesktopSurfacesWiring::DesktopSurfacesWiring(Services services)
    : s_(std::move(services))
    , heartBridge_(std::make_unique<HeartBridge>(s_.log))
{
}

DesktopSurfacesWiring::~DesktopSurfacesWiring() = default;

TrackpadGestureService* DesktopSurfacesWiring::gestures() const
{
    return gestures_ ? &gestures_->service() : nullptr;
}

void DesktopSurfacesWiring::startGestures()
{
    // A second call keeps the running service, so pointers already handed out by gestures() stay
    // valid.
    if (gestures_) {
        return;
    }
    // The callbacks capture this and read notch_ on every call, so a notch made long after the
    // gestures start is recognised without wiring them again.
    gestures_ = std::make_unique<GestureWiring>(GestureWiring::Services{
        .clock = s_.clock,
        .settings = s_.settings,
        .panelState = s_.panelState,
        .panelWindow = s_.panelWindow,
        .isNotchWindow = [this](const QWindow* window) { return notch_ && notch_->isNotchWindow(window); },
        .player = s_.player,
        .nowPlaying = [this]() -> NowPlayingService& { return s_.playback.nowPlaying(); },
        .chosenPlayerConnected =
            [this] {
                const PlaybackSource chosen = s_.settings.playbackSource();
                // The module is matched by source, not by position; when no module serves the
                // chosen source the answer is false.
                for (const std::unique_ptr<SourceModule>& module : s_.sources) {
                    if (module->source() == chosen) {
                        return module->playerConnected(s_.playback.coordinator());
                    }
                }
                return false;
            },
        .extras = [this] { return &s_.extras; },
        .log = s_.log,
    });
    gestures_->start();
}

void DesktopSurfacesWiring::makeAtLaunch()
{
    desktopLyrics_ = std::make_unique<DesktopLyricsWiring>(DesktopLyricsWiring::Services{
        .settings = s_.settings,
        .lyrics = s_.lyrics,
        .defaults = s_.defaults,
        .platform = s_.platform,
        .accent = s_.accent,
        .nowPlaying = s_.playback.nowPlaying(),
        .extras = s_.extras,
        .adPlaying = s_.adPlaying,
        .log = s_.log,
    });
    // Tested only after desktopLyrics_ is assigned, since makeNotch takes its status and window
    // list from there.
    if (NotchWiring::chosen(s_.settings)) {
        makeNotch();
    }
    // The lyrics feed follows the display state and its settings; the
    // notch's lane takes lyrics while the song shows in the notch.
    s_.lyrics.feed().setNotchLane({
        .wanted = [this] { return songInNotch() && s_.settings.showNotchLyrics(); },
        .placed =
            [this] {
                // The lane can be wanted while no notch exists, because songInNotch asks the
                // settings and not notch_.
                if (notch_) {
                    notch_->player().reposition(false);
                }
            },
    });
}

void DesktopSurfacesWiring::followNotch(std::function<void()> displayChanged)
{
    if (notch_) {
        notch_->installSubscriptions(std::move(displayChanged));
        return;
    }
    // Queued, as the notch's own following of the choice is: the lyrics
    // feed, which follows it too, finds the song in the notch first.
    QObject::connect(
        &s_.settings, &SettingsStore::nowPlayingDisplayChanged, &notchChoice_,
        [this, displayChanged = std::move(displayChanged)] {
            // A queued call can arrive late: an earlier one may have made the notch already, or
            // the user may have switched to the notch and back before this ran. Either way nothing
            // is made.
            if (notch_ || !NotchWiring::chosen(s_.settings)) {
                return;
            }
            // From here on the notch follows the choice itself; the copy
            // outlives this connection.
            const std::function<void()> changed = displayChanged;
            // This removes the connection whose lambda is running and destroys its captures, so
            // displayChanged is not touched below; only the local copy is.
            QObject::disconnect(&s_.settings, nullptr, &notchChoice_, nullptr);
            makeNotch();
            // Shows the notch where it can, as a change it followed would.
            notch_->installSubscriptions(changed);
            if (changed) {
                changed();
            }
        },
        Qt::QueuedConnection);
}

bool DesktopSurfacesWiring::songInNotch() const
{
    return NotchWiring::songShowsInNotch(s_.settings);
}

void DesktopSurfacesWiring::makeNotch()
{
    // The gesture pointer is read once here and may be null; a notch made without gestures does
    // not gain them later through this wiring.
    notch_ = std::make_unique<NotchWiring>(NotchWiring::Services{
        .clock = s_.clock,
        .settings = s_.settings,
        .lyrics = s_.lyrics.engine(),
        .nowPlaying = s_.playback.nowPlaying(),
        .desktopLyrics = desktopLyrics_->statusWhereAvailable(),
        .windows = desktopLyrics_->screenWindows(),
        .heart = *heartBridge_,
        .gestures = gestures(),
        .artwork = s_.artwork,
        .accent = s_.accent,
        .openPlayer = s_.openPlayer,
        .openSettings = s_.openSettings,
        .reduceMotion = s_.reduceMotion,
        .adPlaying = s_.adPlaying,
        .log = s_.log,
    });
}

} // namespace larkspin
