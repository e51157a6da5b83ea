#pragma once

// QObject first: moc cannot read <concepts> (pulled in by Clock.h) before Qt's own headers.
#include <QObject>
#include <QPointer>

#include "core/PlayerAction.h"
#include "core/async/Clock.h"
#include "ui/chrome/PropertyGroups.h"
#include "ui/chrome/SeasonalCalendar.h"
#include "ui/panel/PanelInputs.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace larkspin {

class ArtworkExpandHint;
class PanelStatusLine;
class ArtworkLayoutModel;
class LyricsEngine;
class NowPlayingService;
class PanelInputsReader;
class PanelAccent;
class PanelSeasons;
class PanelSourceSwitching;
class PanelTransport;
class PopoverModel;
class SettingsStore;
class UserDefaults;

// The player panel's root view model: takes the PanelInputs readings of its
// PanelInputsReader (the coordinator, the settings, the panel state and the
// source stores), exposes what the layouts show (the rules live in the
// panel's Policy namespaces), keeps the view state the panel needs between
// frames (the seek drag, the settled transport state, the one-time expand
// hint) and runs the panel's actions, but for the transport row's and the
// seek bar's (a PanelTransport). Main thread; every collaborator outlives it.
class MiniPlayerModel : public QObject {
    Q_OBJECT
    // Layout and motion.
    Q_PROPERTY(QString playerLayout READ playerLayout NOTIFY layoutChanged)
    // The selected source's string form ("youtube", "local_files", …).
    Q_PROPERTY(QString playbackSourceName READ playbackSourceName NOTIFY layoutChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY reduceMotionChanged)
    // Presentation.
    Q_PROPERTY(QString titleText READ titleText NOTIFY trackChanged)
    Q_PROPERTY(QString subtitleText READ subtitleText NOTIFY trackChanged)
    Q_PROPERTY(bool marqueeActive READ marqueeActive NOTIFY trackChanged)
    Q_PROPERTY(QString effectiveArtPath READ effectiveArtPath NOTIFY trackChanged)
    Q_PROPERTY(QString effectiveArtURL READ effectiveArtURL NOTIFY trackChanged)
    Q_PROPERTY(QString derivedYouTubeThumb READ derivedYouTubeThumb NOTIFY trackChanged)
    Q_PROPERTY(bool artworkNeedsFitTreatment READ artworkNeedsFitTreatment NOTIFY trackChanged)
    Q_PROPERTY(bool youtubeHasNoTab READ youtubeHasNoTab NOTIFY statusChanged)
    Q_PROPERTY(bool showsHardYouTubeLoading READ showsHardYouTubeLoading NOTIFY statusChanged)
    Q_PROPERTY(bool showsYouTubeArtworkSyncing READ showsYouTubeArtworkSyncing NOTIFY statusChanged)
    Q_PROPERTY(bool showsMusicSyncing READ showsMusicSyncing NOTIFY statusChanged)
    Q_PROPERTY(QString refreshURL READ refreshURL NOTIFY trackChanged)
    Q_PROPERTY(QString displayStateName READ displayStateName NOTIFY transportChanged)
    Q_PROPERTY(double duration READ duration NOTIFY trackChanged)
    Q_PROPERTY(double position READ position NOTIFY positionChanged)
    Q_PROPERTY(double loadedArtAspect READ loadedArtAspect WRITE setLoadedArtAspect NOTIFY trackChanged)
    // The status line and stack (a PanelStatusLine).
    Q_PROPERTY(QObject* status READ statusObject CONSTANT)
    // Apple Music link.
    Q_PROPERTY(bool showAppleLink READ showAppleLink NOTIFY trackChanged)
    // Transport.
    Q_PROPERTY(bool showShuffle READ showShuffle NOTIFY transportChanged)
    Q_PROPERTY(bool showRepeat READ showRepeat NOTIFY transportChanged)
    Q_PROPERTY(bool shuffleOn READ shuffleOn NOTIFY transportChanged)
    Q_PROPERTY(bool transportDisabled READ transportDisabled NOTIFY transportChanged)
    Q_PROPERTY(bool transportDimmed READ transportDimmed NOTIFY transportChanged)
    Q_PROPERTY(QString playIcon READ playIcon NOTIFY transportChanged)
    Q_PROPERTY(QString repeatMode READ repeatMode NOTIFY transportChanged)
    Q_PROPERTY(QString repeatSymbol READ repeatSymbol NOTIFY transportChanged)
    Q_PROPERTY(double repeatControlOpacity READ repeatControlOpacity NOTIFY transportChanged)
    Q_PROPERTY(QString repeatAccessibilityValue READ repeatAccessibilityValue NOTIFY transportChanged)
    // The transport row's and the seek bar's actions, the buttons' bounce ticks (a PanelTransport).
    Q_PROPERTY(QObject* transport READ transportObject CONSTANT)
    // Seek bar.
    Q_PROPERTY(double seekbarProgress READ seekbarProgress NOTIFY positionChanged)
    // The last move of the position was playback's own advance (a tick), not
    // a seek, a new song or a reading: the seek bar steps there without easing.
    Q_PROPERTY(bool seekbarCreeping READ seekbarCreeping NOTIFY positionChanged)
    Q_PROPERTY(bool isSeekbarInteractive READ isSeekbarInteractive NOTIFY transportChanged)
    Q_PROPERTY(bool isSeekbarBlockedByYouTubeAd READ isSeekbarBlockedByYouTubeAd NOTIFY transportChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY transportChanged)
    Q_PROPERTY(double riderHeight READ riderHeight NOTIFY layoutChanged)
    Q_PROPERTY(bool spooky READ spooky NOTIFY layoutChanged)
    // Reduce motion leaves the plan's decorations, so the layout's signal is enough.
    Q_PROPERTY(QString seekbarSeason READ seekbarSeason NOTIFY layoutChanged)
    Q_PROPERTY(bool showMiniSeekbar READ showMiniSeekbar NOTIFY layoutChanged)
    // Compact layout.
    Q_PROPERTY(QString artworkTrackIdentity READ artworkTrackIdentity NOTIFY trackChanged)
    // The hearts' ghost drift; in the track's group, which reads it again
    // on every change of the inputs (the Halloween week among them).
    Q_PROPERTY(QString heartDriftTrigger READ heartDriftTrigger NOTIFY trackChanged)
    Q_PROPERTY(bool canExpandArt READ canExpandArt NOTIFY trackChanged)
    Q_PROPERTY(bool isArtExpanded READ isArtExpanded NOTIFY layoutChanged)
    Q_PROPERTY(double playlistModeArtBoost READ playlistModeArtBoost NOTIFY layoutChanged)
    Q_PROPERTY(double artSide READ artSide NOTIFY layoutChanged)
    Q_PROPERTY(double compactLeftColumnTopPadding READ compactLeftColumnTopPadding NOTIFY layoutChanged)
    Q_PROPERTY(double expandedFavoriteBottomPadding READ expandedFavoriteBottomPadding NOTIFY layoutChanged)
    Q_PROPERTY(QString upNextPreview READ upNextPreview NOTIFY trackChanged)
    Q_PROPERTY(bool hasUpNextLine READ hasUpNextLine NOTIFY trackChanged)
    Q_PROPERTY(QString upNextText READ upNextText NOTIFY trackChanged)
    Q_PROPERTY(QString upNextSymbol READ upNextSymbol NOTIFY trackChanged)
    Q_PROPERTY(QString exitButtonHelp READ exitButtonHelp NOTIFY layoutChanged)
    Q_PROPERTY(QString playlistsHelp READ playlistsHelp NOTIFY layoutChanged)
    Q_PROPERTY(QString pinHelp READ pinHelp NOTIFY layoutChanged)
    Q_PROPERTY(QString expandButtonHelp READ expandButtonHelp NOTIFY layoutChanged)
    Q_PROPERTY(bool isPinned READ isPinned NOTIFY layoutChanged)
    Q_PROPERTY(bool isMouseOver READ isMouseOver NOTIFY layoutChanged)
    // The compact cover's one-time expand hint (an ArtworkExpandHint).
    Q_PROPERTY(QObject* expandHint READ expandHintObject CONSTANT)
    // Search pane.
    Q_PROPERTY(bool searchPaneShowing READ searchPaneShowing NOTIFY layoutChanged)
    Q_PROPERTY(QString searchGlassPlacement READ searchGlassPlacement NOTIFY layoutChanged)
    // The heart of the playing song (a FavoriteHeart); none until given.
    Q_PROPERTY(QObject* heart READ heart NOTIFY heartChanged)
    // The panel's lyrics coordination (a PanelLyricsCoordinator); none until given.
    Q_PROPERTY(QObject* lyrics READ lyricsCoordinator NOTIFY lyricsCoordinatorChanged)
    // The lyrics pane's model (a LyricsPaneModel); none until given.
    Q_PROPERTY(QObject* lyricsPane READ lyricsPane NOTIFY lyricsPaneChanged)
    // Source switching: the offered sources, the tap and the choice (a PanelSourceSwitching).
    Q_PROPERTY(QObject* sources READ sourcesObject CONSTANT)
    // The popover layout's source menu and ad presentation (a PopoverModel).
    Q_PROPERTY(QObject* popover READ popover CONSTANT)
    // The artwork layout's own state (an ArtworkLayoutModel).
    Q_PROPERTY(QObject* artwork READ artwork CONSTANT)
    // The seasons and the seasonal layers (a PanelSeasons).
    Q_PROPERTY(QObject* seasons READ seasonsObject CONSTANT)
    // The accent colour taken from the cover (a PanelAccent).
    Q_PROPERTY(QObject* accent READ accentObject CONSTANT)

public:
    // Stores and services that do not exist yet, and the platform's edges.
    // Every member may stay empty: its values then read as none or false and
    // its action does nothing.
    // What the panel asks of one source: what it tells of itself and its
    // playlist store.
    struct SourceSeam {
        // The source's facts; a source without reads as SourcePanelFacts'
        // defaults.
        std::function<SourcePanelFacts()> facts;
        // Fills the store's inputs: PanelInputs' active playlist, track,
        // shuffle and Up Next overlay.
        std::function<void(PanelInputs&)> storeInputs;
        // Calls `changed`, in `context` while it lives, whenever the facts or
        // those inputs may change.
        std::function<void(QObject* context, std::function<void()> changed)> follow;
        // Leaves the playlist in play, for the reason given.
        std::function<void(const QString& reason)> exitPlaylist;
        // Turns the store's own shuffle.
        std::function<void()> toggleShuffle;
    };

    struct Seams {
        // The Up Next queue: true when it took previous or next.
        std::function<bool(PlayerAction)> queueTransport;
        // The lyrics hand-over at a track step.
        std::function<void()> beginLyricsTrackTransition;
        // Fills the Up Next queue and the search pane.
        std::function<void(PanelInputs&)> storeInputs;
        // Each source's own playlist store, asked while it is selected.
        std::map<PlaybackSource, SourceSeam> sources;
        // The coordinator's Music automation prompt.
        std::function<void()> requestMusicAutomationPrompt;
        // The generic haptic pattern; called only while haptics are on.
        std::function<void()> hapticFeedback;
        // Opens a web address; QDesktopServices when empty.
        std::function<bool(const QUrl&)> openUrl;
        // Opens the settings window at its settings section.
        std::function<void()> openSettings;
        // Writes a log line; LogService when empty.
        std::function<void(const QString& message, const QString& category)> log;
        // The ad cover's Open YouTube: brings the ad's browser forward.
        std::function<void()> showYouTubeTabForSkip;
        // The user's time zone, which the seasons follow; the system's when empty.
        SeasonalZone timeZone;
    };


    MiniPlayerModel(NowPlayingService& nowPlaying, SettingsStore& settings, PanelState& panelState,
                    LyricsEngine& lyrics, Clock& clock, UserDefaults& defaults,
                    QObject* parent = nullptr);
    ~MiniPlayerModel() override;

    void setSeams(Seams seams);
    // The zone or the date may have jumped: today's seasons are read again.
    void rereadDate();
    const Seams& seams() const { return seams_; }
    QObject* heart() const { return heart_; }
    void setHeart(QObject* heart);
    QObject* lyricsCoordinator() const { return lyricsCoordinator_; }
    void setLyricsCoordinator(QObject* coordinator);
    QObject* lyricsPane() const { return lyricsPane_; }
    void setLyricsPane(QObject* pane);
    QObject* artwork() const;
    ArtworkLayoutModel& artworkLayout() const { return *artwork_; }
    const PanelInputs& inputs() const { return inputs_; }
    QObject* popover() const;
    PanelSeasons& seasons() const { return *seasons_; }
    QObject* seasonsObject() const;
    PanelAccent& accent() const { return *accent_; }
    QObject* accentObject() const;

    // Layout and motion.
    QString playerLayout() const;
    QString playbackSourceName() const { return toString(inputs_.selectedSource); }
    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool value);

    // Presentation.
    QString titleText() const;
    QString subtitleText() const;
    bool marqueeActive() const;
    QString effectiveArtPath() const;
    QString effectiveArtURL() const;
    QString derivedYouTubeThumb() const;
    bool artworkNeedsFitTreatment() const;
    bool youtubeHasNoTab() const;
    bool showsHardYouTubeLoading() const;
    bool showsYouTubeArtworkSyncing() const;
    bool showsMusicSyncing() const;
    QString refreshURL() const { return inputs_.display.refreshURL; }
    QString displayStateName() const { return inputs_.display.state; }
    double duration() const { return inputs_.display.duration; }
    double position() const { return inputs_.display.position; }
    double loadedArtAspect() const { return inputs_.loadedArtAspect; }
    void setLoadedArtAspect(double aspect);

    // The status line and stack (a PanelStatusLine).
    PanelStatusLine& status() const { return *status_; }
    QObject* statusObject() const;
    PanelSourceSwitching& sources() const { return *sources_; }
    QObject* sourcesObject() const;

    // Apple Music link.
    bool showAppleLink() const;
    Q_INVOKABLE void openAppleLink();
    // Through the openUrl seam; the caller has checked the address.
    void openWebAddress(const QUrl& url);
    Q_INVOKABLE static bool applePillShows(double maxWidth);

    // Transport.
    bool showShuffle() const;
    bool showRepeat() const;
    bool shuffleOn() const;
    bool transportDisabled() const;
    bool transportDimmed() const;
    QString playIcon() const;
    QString repeatMode() const;
    QString repeatSymbol() const;
    double repeatControlOpacity() const;
    QString repeatAccessibilityValue() const;
    PanelTransport& transport() const { return *transport_; }
    QObject* transportObject() const;
    const QString& stableTransportState() const { return stableTransportState_; }

    // Seek bar.
    double seekbarProgress() const;
    bool seekbarCreeping() const { return seekbarCreeping_; }
    std::optional<double> seekDragProgress() const { return seekDragProgress_; }
    void setSeekDragProgress(std::optional<double> value);
    bool isSeekbarInteractive() const;
    bool isSeekbarBlockedByYouTubeAd() const;
    bool isPlaying() const;
    double riderHeight() const;
    bool spooky() const { return inputs_.spooky; }
    QString seekbarSeason() const;
    bool showMiniSeekbar() const { return inputs_.showMiniSeekbar; }

    // Compact layout.
    QString artworkTrackIdentity() const;
    QString heartDriftTrigger() const;
    bool canExpandArt() const;
    bool isArtExpanded() const { return inputs_.isArtExpanded; }
    double playlistModeArtBoost() const;
    double artSide() const;
    double compactLeftColumnTopPadding() const;
    double expandedFavoriteBottomPadding() const;
    QString upNextPreview() const;
    bool hasUpNextLine() const { return inputs_.activeQueueTitle.has_value(); }
    QString upNextText() const;
    QString upNextSymbol() const;
    QString exitButtonHelp() const;
    QString playlistsHelp() const;
    QString pinHelp() const;
    QString expandButtonHelp() const;
    bool isPinned() const { return inputs_.isPinned; }
    bool isMouseOver() const { return inputs_.isMouseOver; }
    ArtworkExpandHint& expandHint() const { return *expandHint_; }
    QObject* expandHintObject() const;
    Q_INVOKABLE void toggleArtworkExpansion();
    Q_INVOKABLE void maybeShowArtworkExpandHint();
    Q_INVOKABLE void exitActivePlaylistContext();
    Q_INVOKABLE void openPlaylists();
    Q_INVOKABLE void togglePin();
    // The generic haptic pattern, while haptics are on.
    void hapticFeedback();

    // The Up Next preview's remaining time, from the display state read at
    // `now`.
    std::optional<double> interpolatedRemaining(Clock::TimePoint now) const;

    // Search pane.
    bool searchPaneShowing() const;
    QString searchGlassPlacement() const;

    // Small static helpers of the layouts.
    Q_INVOKABLE static QString timeLabel(double seconds);
    Q_INVOKABLE static double fittedWidth(const QString& text, double size, const QString& weight,
                                          const QString& design, double available);

public slots:
    // Reads every input again; emits the signal of each group whose values
    // changed.
    void refreshInputs();

signals:
    void heartChanged();
    void lyricsCoordinatorChanged();
    void lyricsPaneChanged();
    // The properties read from the inputs come in groups of what changes
    // together, each with its own signal, emitted only when one of its
    // properties reads differently: a position tick moves the seek bar and
    // wakes no other binding.
    // The song: titles, artwork, length, the Up Next line.
    void trackChanged();
    // Play state, repeat and shuffle, whether the seek bar takes input.
    void transportChanged();
    // The position and the seek bar's progress (also while dragging).
    void positionChanged();
    // The status lines and the loading and syncing marks.
    void statusChanged();
    // The page, layout, settings and panel flags.
    void layoutChanged();
    void reduceMotionChanged();
    // A new reading of the inputs, after the groups' signals; for the models
    // derived from inputs() beside the properties. A position tick alone
    // sends positionChanged instead.
    void inputsChanged();

private:
    // The grouped signals above, as flags, in the order groups_ is given them.
    enum GroupFlag : unsigned {
        trackGroup = 1u << 0,
        transportGroup = 1u << 1,
        positionGroup = 1u << 2,
        statusGroup = 1u << 3,
        layoutGroup = 1u << 4,
        allGroups = (1u << 5) - 1,
    };

    // A position tick: only the display's position moved. The panel takes
    // it once the song's whole second moves (PlayerViewPolicy::takesPositionTick).
    void followPosition();
    void settleTransportState();

    NowPlayingService& nowPlaying_;
    SettingsStore& settings_;
    PanelState& panelState_;
    Clock& clock_;
    Seams seams_;
    // Reads seams_, so it is made after them and gone before them.
    std::unique_ptr<PanelInputsReader> reader_;
    QPointer<QObject> heart_;
    QPointer<QObject> lyricsCoordinator_;
    QPointer<QObject> lyricsPane_;
    // Children: made with the model, gone with it.
    ArtworkLayoutModel* artwork_ = nullptr;
    ArtworkExpandHint* expandHint_ = nullptr;
    PanelStatusLine* status_ = nullptr;
    PanelSourceSwitching* sources_ = nullptr;
    PanelSeasons* seasons_ = nullptr;
    PanelAccent* accent_ = nullptr;
    PanelTransport* transport_ = nullptr;

    PanelInputs inputs_;
    bool reduceMotion_ = false;
    QString stableTransportState_ = QStringLiteral("idle");
    std::optional<double> seekDragProgress_;
    bool seekbarCreeping_ = false;
    // When the model last took in a reading or a position: the Up Next
    // preview's reference time. It moves with the readings, not while the
    // line is read, so that a change shows between the line before and
    // after a reading and its signal is sent.
    Clock::TimePoint upNextClock_;
    PropertyGroups groups_;
    // Follows the readings above, so it is made last and gone first.
    std::unique_ptr<PopoverModel> popover_;
};

} // namespace larkspin
