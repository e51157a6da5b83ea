/*
 * Assembles the notch player and keeps it in step with the rest of the app. The constructor makes
 * a QML engine, a window factory and the controller, and hands the controller closures that read
 * settings, lyrics and playback when they are called, so no copied value goes stale.
 * installSubscriptions is the second step: it connects the change signals and then sets the first
 * visibility. The lane width is measured through a cache of one entry, keyed by the lyrics policy.
 */
#include "app/shell/NotchWiring.h"

#include "app/shell/NotchLyricsPolicy.h"
#include "artwork/AccentColorResolver.h"
#include "desktoplyrics/DesktopLyricsStatus.h"
#include "lyrics/LyricsEngine.h"
#include "nowplaying/NowPlayingService.h"
#include "platform/linux/TrayStatusItem.h"
#include "settings/SettingsStore.h"
#include "ui/artwork/ArtworkViewTypes.h"
#include "ui/notch/NotchFullScreenWatcher.h"
#include "ui/notch/NotchPlayerController.h"
#include "ui/notch/NotchPlayerViewModel.h"
#include "ui/notch/WaylandNotchWindowFactory.h"
#include "ui/notch/NotchViewLoading.h"
#include "ui/chrome/ViewClock.h"
#include "ui/seasonal/SeasonalTimeline.h"
#include "app/shell/ViewTypes.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QQmlEngine>
#include <QScreen>

namespace larkspin {

namespace {

// The pill's menu in a window of its own, gone once closed.
void popUpMenu(const QPoint& at, const QList<StatusItem::MenuEntry>& entries)
{
    // The menu has no parent and popup() returns at once, so it must live on the heap; the
    // delete-on-close attribute is what frees it.
    auto* menu = new QMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    TrayStatusItem::fillMenu(*menu, entries);
    menu->popup(at);
}

} // namespace

NotchWiring::NotchWiring(Services services)
    : s_(std::move(services))
{
    // A copy, so the closures below hold the log function by value; notchLog adds the category and
    // does nothing when no function was given.
    auto log = s_.log;
    const auto notchLog = [log](const QString& message) {
        if (log) {
            log(message, QStringLiteral("notch"));
        }
    };
    // The pill's covers come through the artwork service, in an engine of
    // its own: the panel's is made only when the panel first opens.
    registerViewTypes();
    engine_ = std::make_unique<QQmlEngine>();
    engine_->addImportPath(QStringLiteral("qrc:/qt/qml"));
    registerArtworkViewTypes(s_.artwork, s_.clock, *engine_);
    SeasonalTimeline::install(s_.clock, *engine_);
    ViewClock::install(s_.clock, *engine_);
    // The factory gets the engine after its import path, view types and clocks are in place.
    // engine_ is declared first, so it also outlives the factory.
    windowFactory_ = makeNotchWindowFactory(*engine_, s_.clock, defaultNotchView(), s_.log);

    // The pointer matters only over a full-screen workspace, which needs a
    // backdrop process no Linux desktop has: none is followed.
    auto watcher = std::make_unique<NotchFullScreenWatcher>(NotchFullScreenWatcher::Services{
        .clock = s_.clock,
        .windows = s_.windows,
        .ownPID = QCoreApplication::applicationPid(),
        .pointer = nullptr,
        .backdropPID = [] { return std::optional<qint64>(); },
        .menuBarStaysInFullScreen = [] { return false; },
        .log = notchLog,
    });
    // Closures that capture this reference refer to the member s_ itself, so they stay valid after
    // the constructor returns, for as long as this object lives.
    Services& s = s_;
    controller_ = std::make_unique<NotchPlayerController>(
        NotchPlayerController::Services{
            .clock = s.clock,
            .windows = *windowFactory_,
            .widths = NotchTextWidths::shared(),
            .makeView =
                [&s, log]() -> std::unique_ptr<NotchPillView> {
                    // Runs when the controller asks for a view, and each call makes a new view
                    // model whose ownership passes to the caller.
                    return std::make_unique<NotchPlayerViewModel>(NotchPlayerViewModel::Services{
                        .clock = s.clock,
                        .textWidths = NotchTextWidths::shared(),
                        .heart = &s.heart,
                        .gestures = s.gestures,
                        .resolveTint = [&accent = s.accent](QString key, QString artPath, QString artURL) {
                            return accent.resolveColor(std::move(key), std::move(artPath), std::move(artURL));
                        },
                        .send = [&np = s.nowPlaying](PlayerAction action) { np.send(action); },
                        .openPlayer = s.openPlayer,
                        .openSettings = s.openSettings,
                        .popUpMenu = popUpMenu,
                        .motion = nullptr,
                        .log = log,
                    });
                },
            .screens = desktopNotchScreens,
            .displayState = [&np = s.nowPlaying] { return np.displayState(); },
            .reduceMotion = s.reduceMotion,
            .fullScreen = std::move(watcher),
            .log = notchLog,
        });

    NotchPlayerController& c = *controller_;
    // Evaluated afresh on every call. Missing desktop lyrics or an empty adPlaying function count
    // as false, so neither holds the lyrics back.
    const auto gates = [&s] {
        return NotchLyricsPolicy::Gates{
            .showNotchLyrics = s.settings.showNotchLyrics(),
            .desktopLineVisible = s.desktopLyrics && s.desktopLyrics->lineIsVisible(),
            .adPlaying = s.adPlaying && s.adPlaying(),
        };
    };
    c.showArtwork = [&s] { return s.settings.showNotchArtwork(); };
    c.lyricLine = [&s, gates] {
        return NotchLyricsPolicy::lyricLine(s.lyrics.state(), s.nowPlaying.currentLyricsTrackContext(), gates());
    };
    c.lyricIdentity = [&s] { return NotchLyricsPolicy::lyricIdentity(s.lyrics.state()); };
    c.showLyrics = [gates] { return NotchLyricsPolicy::showLyrics(gates()); };
    c.peekOnTrackChange = [&s] { return s.settings.notchPeeksOnTrackChange(); };
    c.hidesInFullScreen = [&s] { return s.settings.notchHidesInFullScreen(); };
    c.lyricContentWidth = [this] { return notchLaneWidth(); };
    c.season = [&s]() -> std::optional<SeasonalPolicy::Season> {
        if (!s.settings.seasonalTouchesEnabled()) {
            return std::nullopt;
        }
        return SeasonalPolicy::season(s.clock.now(), seasonalZone({}));
    };
}

NotchWiring::~NotchWiring()
{
    // Connections go first, so no signal can reach the controller while it is torn down.
    // Destroying the controller, the context object of the queued calls, also drops those still
    // waiting in the event loop.
    for (const auto& connection : connections_) {
        QObject::disconnect(connection);
    }
    controller_.reset();
}

bool NotchWiring::chosen(const SettingsStore& settings)
{
    return settings.nowPlayingDisplay() == NowPlayingDisplay::notch;
}

// Static, so it can be asked before a notch exists; the desktop is queried only when the setting
// already chooses the notch.
bool NotchWiring::songShowsInNotch(const SettingsStore& settings)
{
    // What the controller's window factory answers, asked of the desktop
    // itself.
    return chosen(settings) && notchUnavailableReason().isEmpty();
}

bool NotchWiring::isNotchWindow(const QWindow* window) const
{
    return controller_->isNotchWindow(window);
}

double NotchWiring::notchLaneWidth()
{
    const LyricsState& state = s_.lyrics.state();
    const bool artwork = s_.settings.showNotchArtwork();
    const QString key = NotchLyricsPolicy::laneKey(state, artwork);
    // One entry is kept, so returning to an earlier song measures again. Turning the artwork off
    // changes the key's last character from 1 to 0 and also forces a measurement. The initial
    // empty laneKey_ never matches, since a built key contains separators.
    if (key == laneKey_) {
        return laneValue_;
    }
    laneKey_ = key;
    QStringList lines;
    lines.reserve(state.lines.size());
    for (const LyricLine& line : state.lines) {
        lines.append(line.text);
    }
    laneValue_ = NotchTextWidths::shared().laneContentWidth(lines, artwork);
    return laneValue_;
}

void NotchWiring::installSubscriptions(std::function<void()> displayChanged)
{
    SettingsStore* settings = &s_.settings;
    NotchPlayerController* c = controller_.get();
    const auto place = [c] { c->reposition(false); };
    // Queued delivery runs the handler from the event loop, after the emitting code has finished
    // its change. Two quick changes give two calls, each reading the state current at that time.
    auto queued = [this](auto* sender, auto signal, std::function<void()> fn) {
        connections_.push_back(QObject::connect(sender, signal, controller_.get(), std::move(fn), Qt::QueuedConnection));
    };
    // The notch is shown or hidden before displayChanged runs, so the callback sees the notch
    // already updated.
    const auto follow = [this, c, displayChanged] {
        c->setVisible(songInNotch());
        if (displayChanged) {
            displayChanged();
        }
    };
    queued(settings, &SettingsStore::nowPlayingDisplayChanged, follow);
    queued(settings, &SettingsStore::showNotchArtworkChanged, place);
    queued(settings, &SettingsStore::seasonalTouchesEnabledChanged, place);
    queued(settings, &SettingsStore::notchHidesInFullScreenChanged, [c] { c->refreshFullScreen(); });
    queued(settings, &SettingsStore::showNotchLyricsChanged, place);
    queued(&s_.lyrics, &LyricsEngine::stateChanged, place);
    if (s_.desktopLyrics) {
        queued(s_.desktopLyrics, &DesktopLyricsStatus::lineIsVisibleChanged, place);
    }
    // Not forced into the queue: on the main thread this runs inside the emit, so the controller
    // hears of a new display state at once.
    connections_.push_back(QObject::connect(&s_.nowPlaying, &NowPlayingService::displayStateChanged, c,
                                            [c] { c->displayStateChanged(); }));
    // The cast gives null when the application object is not a GUI one, and then no screens are
    // followed.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        const auto watchScreen = [this, c](QScreen* screen) {
            // Both signals share one signature, which lets them sit in a single list. The
            // available geometry can change alone, for example when a desktop panel reserves
            // space.
            for (auto signal : {&QScreen::geometryChanged, &QScreen::availableGeometryChanged}) {
                connections_.push_back(QObject::connect(screen, signal, c, [c] { c->screensChanged(); }));
            }
        };
        for (QScreen* screen : QGuiApplication::screens()) {
            watchScreen(screen);
        }
        // watchScreen is captured by copy because the local is gone when a screen is added later.
        // The new screen is watched first, then the controller is told. Connections of a removed
        // screen end with it, and disconnecting them again in the destructor does no harm.
        connections_.push_back(QObject::connect(app, &QGuiApplication::screenAdded, c, [c, watchScreen](QScreen* s) {
            watchScreen(s);
            c->screensChanged();
        }));
        connections_.push_back(
            QObject::connect(app, &QGuiApplication::screenRemoved, c, [c] { c->screensChanged(); }));
    }
    // The signals report only later changes, so the starting state has to be applied here.
    c->setVisible(songInNotch());
}

} // namespace larkspin
