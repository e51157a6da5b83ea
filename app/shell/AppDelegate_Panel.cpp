// The player panel: building it, showing and hiding it, its dismissal, its
// auto-hide, its size and its place.
#include "app/shell/AppDelegate.h"

#include "core/AppNotifications.h"

#include "app/shell/PanelLayoutPolicy.h"
#include "core/async/NextTurn.h"
#include "library/QueueStore.h"
#include "platform/Screens.h"
#include "settings/SettingsStore.h"
#include "ui/chrome/FloatingPanel.h"
#include "ui/chrome/PanelDismissMonitor.h"
#include "ui/chrome/ScreenGeometry.h"
#include "ui/menubar/MenuBarAnchorPolicy.h"
#include "ui/menubar/StatusBarController.h"
#include "core/UserDefaults.h"
#include "library/HeartBridge.h"
#include "app/shell/LibraryPageAdapters.h"
#include "ui/librarypage/LibraryPageModel.h"
#include "ui/librarypage/LibraryPageTypes.h"
#include "ui/librarypage/RowArtworkLookup.h"
#include "ui/librarypage/StandInSources.h"
#include "ui/panel/FavoriteHeart.h"
#include "lyrics/LyricsEngine.h"
#include "nowplaying/drivers/MusicDriver.h"
#include "nowplaying/drivers/SpotifyDriver.h"
#include "sources/spotify/SpotifyAppController.h"
#include "nowplaying/drivers/YouTubeDriver.h"
#include "ui/artwork/ArtworkViewTypes.h"
#include "ui/chrome/ChromeTypes.h"
#include "ui/chrome/MarqueeTypes.h"
#include "ui/chrome/Motion.h"
#include "ui/panel/MiniPlayerModel.h"
#include "ui/panel/PanelStoreSeams.h"
#include "ui/panel/PanelTypes.h"
#include "ui/panel/PlayerViewPolicy.h"
#include "ui/search/PopoverSearchPaneController.h"

#include <QCursor>
#include <QEasingCurve>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>
#include <QVariantAnimation>
#include <QtQml/qqmlextensionplugin.h>

#include <cmath>

Q_IMPORT_QML_PLUGIN(LarkspinPlugin)

namespace larkspin {

namespace {

const QUrl panelFrameUrl(QStringLiteral("qrc:/qt/qml/Larkspin/PanelFrame.qml"));

} // namespace

bool AppDelegate::isAttached() const
{
    // Without a tray icon there is nothing to hang under: the panel floats.
    return settingsStore_->playerPlacement() == PlayerPlacement::menuBar && statusBar_->item().hasButton();
}

bool AppDelegate::isPanelShowing() const
{
    return window_ && window_->isVisible() && !panelFadingOut_;
}

bool AppDelegate::ensurePanel()
{
    if (!window_) {
        buildPanel();
    }
    return window_ != nullptr;
}

void AppDelegate::registerViewTypes()
{
    // The module takes no registrations once any engine has imported it, and
    // the panel or the settings window may be the first to import it.
    registerChromeTypes();
    registerMarqueeTypes();
    registerPanelTypes();
    registerLibraryPageTypes();
    registerArtworkViewModelType();
}

void AppDelegate::buildPanel()
{
    registerViewTypes();
    Motion::shared().setReduceMotion(reduceMotion());

    // The settings window may have made them first and still holds them.
    if (!userDefaults_) {
        userDefaults_ = std::make_unique<UserDefaults>();
    }
    playerModel_ = std::make_unique<MiniPlayerModel>(*nowPlaying(), *settingsStore_, *panelState_, *lyricsEngine_,
                                                     *spotifyApp_, *clock_, *userDefaults_);
    playerModel_->setReduceMotion(reduceMotion());
    // The transport shortcuts are the player view's.
    connections_.push_back(connect(notifications_.get(), &AppNotifications::hotKeyPressed, playerModel_.get(),
                                   &MiniPlayerModel::handleHotKey));
    {
        // What the YouTube and Music drivers know beyond the display state.
        MiniPlayerModel::Seams seams;
        const YouTubeDriver* youtube = youtubeDriver_;
        const MusicDriver* music = musicDriver_;
        seams.storeInputs = [youtube, music](PanelInputs& in) {
            in.hasSearchModel = true;
            if (youtube) {
                in.youtubeStatus = youtube->status();
                in.youtubeTrackTransitionLoading = youtube->isTrackTransitionLoading();
                in.youtubeTrackTransitionSoftTimedOut = youtube->trackTransitionSoftTimedOut();
                in.youtubeAdPlaying = youtube->isAdPlaying();
            }
            if (music) {
                in.musicSyncingAction = music->isSyncingAction();
                in.musicStatusMessage = music->statusMessage();
            }
        };
        seams.queueTransport = [this](PlayerAction action) { return queueStore().handleTransport(action); };
        seams.sources[PlaybackSource::localFiles] = PanelStoreSeams::localFiles(localFilesStore());
        if (SubsonicStore* subsonic = subsonicStore()) {
            seams.sources[PlaybackSource::subsonic] = PanelStoreSeams::subsonic(*subsonic);
        }
        playerModel_->setSeams(std::move(seams));
    }
    heartBridge_ = std::make_unique<HeartBridge>();
    favoriteHeart_ = std::make_unique<FavoriteHeart>(FavoriteHeart::Services{
        *nowPlaying(), *settingsStore_, favoritesStore(), localFilesStore(), subsonicStore(), *heartBridge_});
    playerModel_->setHeart(favoriteHeart_.get());
    buildLibraryPage();

    qmlEngine_ = std::make_unique<QQmlEngine>();
    qmlEngine_->addImportPath(QStringLiteral("qrc:/qt/qml"));
    registerArtworkViewTypes(*artwork_, *clock_, *qmlEngine_);
    auto* panel = new FloatingPanel();
    window_ = panel;

    QQmlComponent component(qmlEngine_.get(), panelFrameUrl);
    QObject* root = component.createWithInitialProperties(
        {{QStringLiteral("panelState"), QVariant::fromValue<QObject*>(panelState_.get())},
         {QStringLiteral("model"), QVariant::fromValue<QObject*>(playerModel_.get())},
         {QStringLiteral("libraryPage"), QVariant::fromValue<QObject*>(libraryPage_.get())},
         {QStringLiteral("searchPane"), QVariant::fromValue<QObject*>(&searchPane())},
         {QStringLiteral("confirmer"), QVariant::fromValue<QObject*>(&panelConfirmer_)}});
    if (auto* item = qobject_cast<QQuickItem*>(root)) {
        item->setParentItem(panel->contentItem());
        item->setParent(panel->contentItem());
        panelContent_ = item;
    } else {
        log(QStringLiteral("panel content failed: ") + component.errorString(), QStringLiteral("player"));
        delete root;
    }
    // The content's own wish; the panel never sizes itself from it. Whatever
    // changes it (the seek bar, a status line, the layout, a late layout pass
    // of a hidden window) is checked against the window's height.
    if (panelContent_) {
        connections_.push_back(connect(panelContent_, &QQuickItem::implicitHeightChanged, this,
                                       [this] { scheduleContentHeightCheck(); }));
    }
    const QPointer<QQuickItem> content = panelContent_;
    panelIdealHeight_ = [content]() -> double {
        if (!content) {
            return 0;
        }
        const double h = content->implicitHeight();
        return std::isfinite(h) && h > 0 ? h : 0;
    };

    const QSizeF size = panelSize(panelState_->mode(), panelState_->isArtExpanded());
    std::optional<FrameRect> visible;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        visible = ScreenGeometry::visibleFrame(*screen);
    }
    panel->setFrame(PanelLayoutPolicy::initialFrame(size, visible));
    panel->setMovable(!isAttached());
    panel->setLevel(FloatingPanel::windowLevel);
    panel->hide();
    // On screen exactly while the window is visible and exposed; the window
    // system reports the exposure after the window shows.
    const auto onScreen = [this] { panelState_->setPanelVisible(window_ && window_->isVisible() && window_->isExposed()); };
    connections_.push_back(connect(panel, &QWindow::visibleChanged, this, onScreen));
    connections_.push_back(connect(panel, &FloatingPanel::exposedChanged, this, onScreen));
}

MusicLibraryAccess& AppDelegate::musicLibraryAccess()
{
    if (!libraryMusic_)
        libraryMusic_ = std::make_unique<UnavailableMusicLibrary>();
    return *libraryMusic_;
}

void AppDelegate::buildLibraryPage()
{
    libraryArtwork_ = std::make_unique<ArtworkServiceRowLookup>(*artwork_);
    const QPointer<AppDelegate> self(this);
    librarySpotify_ = std::make_unique<SpotifyWebLibrary>(SpotifyWebLibrary::Services{
        .library = spotifyLibrary(),
        .queue = *spotifyQueue_,
        .clock = *clock_,
        .transportUnavailable =
            [self] {
                return self && self->settingsStore_->playbackSource() == PlaybackSource::spotify &&
                       SpotifyDriver::isTransportUnavailable(*self->spotifyApp_,
                                                             self->settingsStore_->spotifyBackgroundLaunchEnabled());
            },
        .playTrack =
            [self](const Track& track) {
                if (self && self->spotifyDriver_) {
                    self->spotifyDriver_->playTrack(track.videoID, track.title, track.artist,
                                                    track.artworkURL.isEmpty() ? track.thumbnailURL
                                                                               : track.artworkURL);
                }
            },
        .openPlaylist =
            [self](const QString& uri) {
                // The app's own controller opens lists; a stand-in given to the delegate has none.
                if (auto* controller = self ? dynamic_cast<SpotifyAppController*>(self->spotifyApp_) : nullptr) {
                    controller->openPlaylist(uri);
                }
            },
    });
    libraryYouTube_ = std::make_unique<PlaylistStoreLists>(playlistStore(), [this]() -> YouTubeAPIService& {
        return youtubeCatalogue();
    });
    libraryQueue_ = std::make_unique<QueueStoreUpNext>(queueStore());
    libraryPage_ = std::make_unique<LibraryPageModel>(LibraryPageModel::Services{
        .settings = *settingsStore_,
        .panelState = *panelState_,
        .nowPlaying = *nowPlaying(),
        .favorites = favoritesStore(),
        .recents = recentHistory(),
        .localFiles = localFilesStore(),
        .subsonic = subsonicStore(),
        .youtube = *libraryYouTube_,
        .music = musicLibraryAccess(),
        .spotify = *librarySpotify_,
        .queue = *libraryQueue_,
        .updater = updater_.get(),
        .clock = *clock_,
        .artworkLookup = libraryArtwork_.get(),
        .openSettings = [this] { openSettings(SetupStartSection::settings); },
        .log = {},
    });
}

QSizeF AppDelegate::panelSize(PanelState::Mode mode, bool artExpanded)
{
    PanelLayoutPolicy::SizeInput in;
    in.layout = PlayerViewPolicy::drawnLayout(settingsStore_->effectivePlayerLayout());
    in.mode = mode;
    in.artExpanded = artExpanded;
    in.showMiniSeekbar = settingsStore_->showMiniSeekbar();
    if (panelIdealHeight_) {
        in.idealHeight = panelIdealHeight_();
    }
    in.lastPopoverPlayerHeight = lastPopoverPlayerHeight_;
    const auto result = PanelLayoutPolicy::panelSize(in);
    if (result.popoverPlayerHeight) {
        lastPopoverPlayerHeight_ = *result.popoverPlayerHeight;
    }
    return result.size;
}

void AppDelegate::applyPanelSize(PanelState::Mode mode, bool artExpanded)
{
    const QSizeF size = panelSize(mode, artExpanded);
    static const char* const modeNames[] = {"player", "playlist", "lyrics"};
    log(QStringLiteral("panel size mode=%1 layout=%2 size=%3x%4 window=%5")
            .arg(QLatin1String(modeNames[int(mode)]), toString(settingsStore_->effectivePlayerLayout()))
            .arg(std::lround(size.width()))
            .arg(std::lround(size.height()))
            .arg(window_ ? QStringLiteral("true") : QStringLiteral("false")),
        QStringLiteral("player"));
    if (!window_) {
        return;
    }
    const FrameRect current = window_->frame();
    FrameRect target;
    if (const auto anchored = isAttached() ? anchoredFrame(size) : std::nullopt) {
        target = *anchored;
    } else {
        target = PanelLayoutPolicy::keepingTopAndCentre(current, size);
        if (QScreen* screen = ScreenGeometry::screenFor(window_)) {
            target = PanelLayoutPolicy::clamped(target, settingsStore_->playerPlacement(),
                                                ScreenGeometry::visibleFrame(*screen));
        }
    }
    animatePanel(target);
    const QPointer<AppDelegate> self(this);
    frameSettleTimer_ = clock_->after(frameSettleDelay, [self] {
        if (self && self->window_) {
            self->log(QStringLiteral("panel frame settled=%1x%2")
                          .arg(self->window_->width())
                          .arg(self->window_->height()),
                      QStringLiteral("player"));
        }
    });
}

std::optional<FrameRect> AppDelegate::anchoredFrame(QSizeF size) const
{
    std::optional<FrameRect> anchor;
    const StatusItem& item = statusBar_->item();
    if (item.hasButton() && !item.isHiddenByNotch()) {
        if (const auto geometry = item.buttonGeometry()) {
            anchor = FrameRect::fromQt(QRectF(*geometry), ScreenGeometry::primaryHeight());
        }
    }
    QScreen* screen = nullptr;
    if (const auto geometry = item.buttonGeometry()) {
        screen = QGuiApplication::screenAt(geometry->center());
    }
    if (!screen) {
        screen = ScreenGeometry::screenFor(window_);
    }
    if (!screen) {
        return std::nullopt;
    }
    return MenuBarAnchorPolicy::frame(size, anchor, ScreenGeometry::visibleFrame(*screen));
}

void AppDelegate::animatePanel(const FrameRect& target)
{
    if (!window_ || window_->frame() == target || panelFrameInFlight_ == target) {
        return;
    }
    panelFrameInFlight_ = target;
    ++frameAnimationsStarted_;
    if (frameAnimation_) {
        frameAnimation_->stop();
        delete frameAnimation_.data();
    }
    const FrameRect from = window_->frame();
    auto* animation = new QVariantAnimation(this);
    frameAnimation_ = animation;
    animation->setDuration(reduceMotion() ? 120 : 300);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.22, 0.9), QPointF(0.28, 1.0), QPointF(1, 1));
    animation->setEasingCurve(curve);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    const QPointer<FloatingPanel> panel = window_;
    connect(animation, &QVariantAnimation::valueChanged, this, [panel, from, target](const QVariant& v) {
        if (!panel) {
            return;
        }
        const double t = v.toDouble();
        panel->setFrame({from.x + (target.x - from.x) * t, from.y + (target.y - from.y) * t,
                         from.width + (target.width - from.width) * t, from.height + (target.height - from.height) * t});
    });
    const QPointer<AppDelegate> self(this);
    connect(animation, &QVariantAnimation::finished, this, [self, panel, target] {
        if (panel) {
            panel->setFrame(target);
        }
        if (self && self->panelFrameInFlight_ == target) {
            self->panelFrameInFlight_.reset();
        }
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void AppDelegate::showPanel()
{
    if (!ensurePanel()) {
        return;
    }
    requestBridgeState();
    if (panelState_->mode() == PanelState::Mode::lyrics) {
        lyricsEngine_->addConsumer(LyricsConsumer::panel, std::nullopt, 0, false);
        feedLyrics();
    }
    ++hideGeneration_;
    const bool wasFadingOut = panelFadingOut_;
    panelFadingOut_ = false;
    fadeOutTimer_.cancel();
    const bool entering = (!window_->isVisible() || wasFadingOut) && !reduceMotion();
    const bool attached = isAttached();
    if (attached) {
        if (const auto frame = anchoredFrame(QSizeF(window_->width(), window_->height()))) {
            panelFrameInFlight_.reset();
            window_->setFrame(*frame);
        }
    } else {
        keepFloatingPanelOnScreen();
    }
    window_->setMovable(!attached);
    window_->setShapedToCorners(!screens_->compositing());
    window_->setOpacity(entering ? 0 : 1);
    if (attached && entering) {
        std::optional<double> buttonMidX;
        const StatusItem& item = statusBar_->item();
        if (const auto geometry = item.buttonGeometry(); geometry && !item.isHiddenByNotch()) {
            buttonMidX = FrameRect::fromQt(QRectF(*geometry), ScreenGeometry::primaryHeight()).midX();
        }
        panelState_->entrance()->setAnchorX(PanelLayoutPolicy::entranceAnchorX(buttonMidX, window_->frame()));
        panelState_->entrance()->setScale(0.92);
    }
    window_->show();
    window_->raise();
    window_->requestActivate();
    const FrameRect f = window_->frame();
    log(QStringLiteral("panel shows%1%2 window=%3 frame=%4,%5 %6x%7")
            .arg(attached ? QStringLiteral(" attached") : QString(), entering ? QStringLiteral(" entering") : QString())
            .arg(qulonglong(window_->winId()))
            .arg(std::lround(f.x))
            .arg(std::lround(f.y))
            .arg(std::lround(f.width))
            .arg(std::lround(f.height)),
        QStringLiteral("player"));
    if (entering) {
        const QPointer<FloatingPanel> panel = window_;
        auto* fade = new QVariantAnimation(this);
        fade->setDuration(160);
        fade->setEasingCurve(QEasingCurve::OutCubic);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        connect(fade, &QVariantAnimation::valueChanged, this, [panel](const QVariant& v) {
            if (panel) {
                panel->setOpacity(v.toDouble());
            }
        });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
        if (attached) {
            onNextTurn(this, [this] { panelState_->entrance()->setScale(1.0); });
        }
        const QPointer<AppDelegate> self(this);
        fadeInGuard_ = clock_->after(fadeInGuardDelay, [self, panel] {
            if (self && panel && panel->isVisible() && !self->panelFadingOut_ && panel->opacity() < 1) {
                panel->setOpacity(1);
            }
        });
    }
    resetAutoHideTimer();
    updateAttachedState();
    emit panelShown();
}

void AppDelegate::keepFloatingPanelOnScreen()
{
    QScreen* screen = ScreenGeometry::screenFor(window_);
    if (!screen) {
        return;
    }
    // A panel dragged past the screen's edge, or left there by a screen that
    // shrank, comes back whole; a resize on its way ends where it will fit.
    const FrameRect frame = panelFrameInFlight_.value_or(window_->frame());
    const FrameRect inside = PanelLayoutPolicy::keptInside(frame, ScreenGeometry::visibleFrame(*screen));
    if (inside == frame) {
        return;
    }
    if (frameAnimation_) {
        frameAnimation_->stop();
        delete frameAnimation_.data();
    }
    panelFrameInFlight_.reset();
    window_->setFrame(inside);
}

void AppDelegate::hidePanelAndChildren(CloseReason reason)
{
    if (!window_) {
        return;
    }
    const bool attached = isAttached();
    const bool showing = isPanelShowing();
    if (showing) {
        log(QStringLiteral("panel hides (") + AttachedPanelPolicy::toString(reason) + QStringLiteral(")")
                + (attached ? QStringLiteral(", attached") : QString()),
            QStringLiteral("player"));
    }
    lyricsEngine_->removeConsumer(LyricsConsumer::panel);
    panelConfirmer_.answer(false);
    if (panelState_->searchPaneOpen()) {
        panelState_->setSearchPaneOpen(false);
    }
    autoHideTimer_.cancel();
    panelDismissMonitor_->stop();
    if (statusBar_->item().isHighlighted()) {
        statusBar_->item().setHighlighted(false);
    }
    panelState_->entrance()->setScale(1.0);
    if (attached && showing && !reduceMotion()) {
        const int generation = ++hideGeneration_;
        panelFadingOut_ = true;
        const QPointer<FloatingPanel> panel = window_;
        auto* fade = new QVariantAnimation(this);
        fade->setDuration(int(fadeOutDuration.count()));
        fade->setStartValue(panel->opacity());
        fade->setEndValue(0.0);
        const QPointer<AppDelegate> self(this);
        connect(fade, &QVariantAnimation::valueChanged, this, [self, panel, generation](const QVariant& v) {
            if (self && panel && self->hideGeneration_ == generation) {
                panel->setOpacity(v.toDouble());
            }
        });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
        fadeOutTimer_ = clock_->after(fadeOutDuration, [self, panel, generation] {
            if (!self || !panel || self->hideGeneration_ != generation) {
                return;
            }
            self->panelFadingOut_ = false;
            panel->hide();
            panel->setOpacity(1);
            emit self->panelHidden();
        });
    } else {
        window_->hide();
        emit panelHidden();
    }
    // Handing focus back to the application that was in front is the
    // desktop's on this system.
}

bool AppDelegate::closes(CloseReason reason) const
{
    return AttachedPanelPolicy::closes(reason, isAttached(), panelState_->isPinned());
}

void AppDelegate::togglePanel()
{
    if (isPanelShowing()) {
        if (!settingsStore_->panelAutoHideLearned()) {
            settingsStore_->setPanelAutoHideLearned(true);
        }
        hidePanelAndChildren(CloseReason::toggle);
    } else {
        showPanel();
    }
}

void AppDelegate::updateAttachedState()
{
    StatusItem& item = statusBar_->item();
    if (window_ && isAttached() && window_->isVisible()) {
        if (!item.isHighlighted()) {
            item.setHighlighted(true);
        }
        const QPointer<AppDelegate> self(this);
        panelDismissMonitor_->start(
            window_,
            [self](const QWindow* w) { return self && self->statusBar_->item().isButtonWindow(w); },
            [self] {
                if (self && self->closes(CloseReason::clickOutside)) {
                    self->hidePanelAndChildren(CloseReason::clickOutside);
                }
            },
            [self] { return self && self->onEscape(); });
        return;
    }
    if (item.isHighlighted()) {
        item.setHighlighted(false);
    }
    panelDismissMonitor_->stop();
}

bool AppDelegate::onEscape()
{
    if (!window_) {
        return false;
    }
    // An open question takes Escape as "Cancel" and the panel stays.
    if (panelConfirmer_.isOpen()) {
        panelConfirmer_.answer(false);
        return true;
    }
    AttachedPanelPolicy::EscapeInput in;
    QQuickItem* focus = window_->activeFocusItem();
    in.editing = focus && focus->inherits("QQuickTextInput");
    in.playlistMode = panelState_->mode() == PanelState::Mode::playlist;
    in.searchPaneOpen = panelState_->searchPaneOpen();
    in.artworkLyricsOpen = panelState_->artworkLyricsOpen();
    in.attached = isAttached();
    in.pinned = panelState_->isPinned();
    if (AttachedPanelPolicy::escapeCloses(in)) {
        hidePanelAndChildren(CloseReason::escape);
        return true;
    }
    log(AttachedPanelPolicy::escapeLeftLine(in), QStringLiteral("player"));
    return false;
}

void AppDelegate::resetAutoHideTimer()
{
    autoHideTimer_.cancel();
    AttachedPanelPolicy::AutoHideInput in;
    in.windowVisible = window_ && window_->isVisible();
    in.attached = isAttached();
    in.pinned = panelState_->isPinned();
    in.mouseOver = panelState_->isMouseOver();
    in.searchPaneOpen = panelState_->searchPaneOpen();
    in.autoHideLearned = settingsStore_->panelAutoHideLearned();
    in.trayShown = statusBar_->item().hasButton();
    if (!AttachedPanelPolicy::autoHideStarts(in)) {
        return;
    }
    const QPointer<AppDelegate> self(this);
    autoHideTimer_ = clock_->after(autoHideDelay, [self] {
        if (!self) {
            return;
        }
        const PanelState& p = *self->panelState_;
        if (p.isPinned() || p.isMouseOver() || p.searchPaneOpen()) {
            return;
        }
        // The view loses its hover while the pointer stays (the window system
        // grabs the pointer for a moment, a popup takes the hover): a pointer
        // still over the panel keeps it up and the count starts again.
        if (self->pointerInPanel()) {
            self->resetAutoHideTimer();
            return;
        }
        self->hidePanelAndChildren(CloseReason::other);
    });
}

bool AppDelegate::pointerInPanel() const
{
    return window_ && window_->isVisible() && window_->geometry().contains(QCursor::pos(window_->screen()));
}

void AppDelegate::scheduleContentHeightCheck()
{
    const QPointer<AppDelegate> self(this);
    contentHeightTimer_ = clock_->after(contentHeightDebounce, [self] {
        if (self) {
            self->checkContentHeight();
        }
    });
}

void AppDelegate::checkContentHeight()
{
    if (!window_ || panelState_->mode() != PanelState::Mode::player
        || PlayerViewPolicy::drawnLayout(settingsStore_->effectivePlayerLayout()) == PlayerLayout::artwork) {
        return;
    }
    const QSizeF size = panelSize(PanelState::Mode::player, panelState_->isArtExpanded());
    if (std::abs(size.height() - window_->height()) > 1) {
        applyPanelSize(PanelState::Mode::player, panelState_->isArtExpanded());
    }
}

void AppDelegate::onPlacementChanged()
{
    if (!window_) {
        return;
    }
    window_->setMovable(!isAttached());
    onNextTurn(this, [this] { applyPanelSize(panelState_->mode(), panelState_->isArtExpanded()); });
    if (window_->isVisible()) {
        if (isAttached()) {
            if (const auto frame = anchoredFrame(QSizeF(window_->width(), window_->height()))) {
                panelFrameInFlight_.reset();
                window_->setFrame(*frame);
            }
        }
        updateAttachedState();
    }
}

void AppDelegate::onPinChanged()
{
    if (window_) {
        window_->setLevel(FloatingPanel::windowLevel);
    }
    resetAutoHideTimer();
}

} // namespace larkspin
