/*
 * Assembles the desktop lyrics controller from the platform's services and the helper objects this
 * class owns. The constructor picks a stage factory for the display system, builds the session
 * watcher, energy governor and wallpaper sampler, and moves those three into the controller.
 * Playback reaches the controller in two ways: it asks through the callbacks in Playback, and the
 * lyrics feed pushes changes to it through a listener. The helpers are handed over by reference,
 * so they are declared before the controller and outlive it.
 */
#include "app/shell/DesktopLyricsWiring.h"

#include "app/shell/LyricsFeed.h"
#include "app/shell/LyricsWiring.h"
#include "app/shell/ShellPlatform.h"
#include "core/async/SerialQueue.h"
#include "desktoplyrics/DesktopLyricsController.h"
#include "desktoplyrics/DesktopLyricsEnergyGovernor.h"
#include "desktoplyrics/DesktopLyricsEnergyStatus.h"
#include "desktoplyrics/DesktopLyricsStatus.h"
#include "desktoplyrics/DesktopStageWatcher.h"
#include "desktoplyrics/DesktopWallpaperSampler.h"
#include "nowplaying/NowPlayingService.h"
#include "nowplaying/extras/PlaybackExtrasController.h"
#include "platform/DesktopPicture.h"
#include "platform/ScreenWindows.h"
#include "platform/linux/DesktopPictureChoice.h"
#include "platform/linux/SysfsPowerStatus.h"
#include "platform/linux/XcbScreenWindows.h"
#include "ui/desktoplyrics/QtDesktopScreenList.h"
#include "ui/desktoplyrics/WaylandDesktopStageFactory.h"
#include "ui/desktoplyrics/X11DesktopStageFactory.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace larkspin {
namespace {

// The desktop's picture reader is made on the first question, when desktop
// lyrics first show: a desktop's reader may keep child processes that watch
// its settings, which a session with desktop lyrics off does not need.
class PictureOnFirstUse final : public DesktopPicture {
public:
    // Only stores the clock; no reader exists until pictureFile is first called.
    explicit PictureOnFirstUse(Clock& clock) : clock_(clock) {}

    std::optional<QString> pictureFile(const QString& screenName) const override
    {
        // The method is const in the interface, so reader_ is mutable to allow making it here.
        // Later calls, for whatever screen, reuse the same reader.
        if (!reader_) {
            reader_ = makeDesktopPicture(clock_);
            // Passes the reader's signal on as this object's own, so a listener can connect before
            // the reader exists. No change is announced until the first question has been asked.
            connect(reader_.get(), &DesktopPicture::changed, this, &DesktopPicture::changed);
        }
        return reader_->pictureFile(screenName);
    }

private:
    Clock& clock_;
    mutable std::unique_ptr<DesktopPicture> reader_;
};

// The stages lie on the desktop's bottom layer on Wayland, and among the
// windows (below them where the window manager keeps windows there) on X11.
std::unique_ptr<DesktopStageFactory> makeStageFactory(ShellPlatform& platform, ScreenWindows& windows,
                                                      const std::function<void(const QString&, const QString&)>& log)
{
    // Adds the "desktop" category to the factories' one-argument log lines. It keeps its own copy
    // of the function, since the factory outlives this call, and drops lines when no log was
    // given.
    auto lines = [log](const QString& line) {
        if (log) {
            log(line, QStringLiteral("desktop"));
        }
    };
    // Needs a running QGuiApplication, which knows the platform plugin in use. Every name other
    // than "wayland" takes the X11 factory.
    if (QGuiApplication::platformName() == QLatin1String("wayland")) {
        return std::make_unique<WaylandDesktopStageFactory>(platform.clock(), lines);
    }
    return std::make_unique<X11DesktopStageFactory>(platform.clock(), platform.screens(), windows, lines);
}

} // namespace

// Members are initialised in the order the header declares them, not the order written here.
// makeStageFactory dereferences windows_, so windows_ must stay declared above stageFactory_.
DesktopLyricsWiring::DesktopLyricsWiring(Services s)
    : status_(std::make_unique<DesktopLyricsStatus>())
    , energyStatus_(std::make_unique<DesktopLyricsEnergyStatus>())
    , powerStatus_(std::make_unique<SysfsPowerStatus>())
    , windows_(makeDesktopScreenWindows())
    , screenList_(std::make_unique<QtDesktopScreenList>())
    , picture_(std::make_unique<PictureOnFirstUse>(s.platform.clock()))
    , watcherQueue_(std::make_unique<SerialQueue>(QStringLiteral("Larkspin.desktopStageWatcher")))
    , stageFactory_(makeStageFactory(s.platform, *windows_, s.log))
{
    // `s` is a parameter that ends with the constructor, so the lambdas below capture these
    // pointers and the log copy by value, never `s` itself. The services behind the pointers must
    // live as long as the controller can call them.
    ShellPlatform& platform = s.platform;
    PlaybackExtrasController* extras = &s.extras;
    const auto log = s.log;
    NowPlayingService* nowPlaying = &s.nowPlaying;
    // Filled by position: the track, the display state, whether an ad plays, and the switch that
    // tells the coordinator desktop lyrics are active. A change to the order of Playback's fields
    // must be matched here.
    DesktopLyricsController::Playback playback{
        [nowPlaying] { return nowPlaying->currentLyricsTrackContext(); },
        [nowPlaying] { return nowPlaying->displayState(); },
        s.adPlaying,
        [nowPlaying](bool active) { nowPlaying->setDesktopLyricsActive(active); },
    };
    // Made separately so that ownership can be moved into the controller. It refers to windows_,
    // screenList_ and watcherQueue_, which stay members here and are destroyed after it.
    auto watcher = std::make_unique<DesktopStageWatcher>(DesktopStageWatcher::Inputs{
        .clock = platform.clock(),
        .windows = *windows_,
        .screens = *screenList_,
        .session = platform.loginSession(),
        .screenSaver = platform.screenSaver(),
        .sleepWake = platform.sleepWake(),
        .queue = *watcherQueue_,
        .ownPID = QCoreApplication::applicationPid(),
        .log = log,
    });
    // The governor, the watcher and the sampler become the controller's own, while the statuses,
    // the screen list and the stage factory remain this object's and are only lent.
    controller_ = std::make_unique<DesktopLyricsController>(DesktopLyricsController::Services{
        .settings = s.settings,
        .engine = s.lyrics.engine(),
        .status = *status_,
        .energyStatus = *energyStatus_,
        .defaults = s.defaults,
        .clock = platform.clock(),
        .screens = *screenList_,
        .stageFactory = *stageFactory_,
        .governor = std::make_unique<DesktopLyricsEnergyGovernor>(platform.batteryPower(), *powerStatus_,
                                                                   platform.lowPowerMode(),
                                                                   platform.desktopAnimations(), log),
        .watcher = std::move(watcher),
        .wallpaper = std::make_unique<DesktopWallpaperSampler>(*picture_, *windows_, *screenList_, log),
        .playback = std::move(playback),
        .accent = &s.accent,
        .playbackRate = [extras] { return extras->playbackRate(); },
        .followPlaybackRate =
            [extras](QObject* context, std::function<void()> changed) {
                // A queued connection runs `changed` from the event loop, after the code that set
                // the rate has returned. The connection ends when `context` is destroyed, so the
                // controller needs no disconnect of its own.
                QObject::connect(extras, &PlaybackExtrasController::playbackRateChanged, context, std::move(changed),
                                 Qt::QueuedConnection);
            },
        .log = [log](const QString& line) {
            if (log) {
                log(line, QStringLiteral("desktop"));
            }
        },
        .contrast = platform.desktopContrast(),
    });
    // Set last, because the listener calls the controller directly and so needs it complete.
    s.lyrics.feed().setPlaybackListener(
        [controller = controller_.get()](const std::optional<LyricsTrackContext>& context, bool playing, bool isAd) {
            controller->playbackChanged(context, playing, isAd);
        });
}

// Defined here, where the types behind the unique_ptr members are complete. The controller,
// declared last, is destroyed first.
DesktopLyricsWiring::~DesktopLyricsWiring() = default;

// The answer comes from whichever factory was chosen at construction; statusWhereAvailable relies
// on it to hide the player's button.
bool DesktopLyricsWiring::stagesAvailable() const { return stageFactory_->isAvailable(); }

void DesktopLyricsWiring::recordCleanExit() { controller_->recordCleanExit(); }

} // namespace larkspin
