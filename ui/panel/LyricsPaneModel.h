#pragma once

// QObject first: moc cannot read <concepts> (pulled in by Clock.h) before Qt's own headers.
#include <QObject>
#include <QString>
#include <QStringList>

#include "core/async/Clock.h"
#include "lyrics/DesktopLyricsPlayerButton.h"
#include "ui/chrome/PropertyGroups.h"

#include <functional>
#include <memory>
#include <optional>

class QWindow;

namespace larkspin {

class LyricsEngine;
class LyricsOffsetKeys;
class MiniPlayerModel;
class NowPlayingService;
class PanelState;

// The panel's lyrics pane: what its top bar, seek bar, content and offset
// badge show, and what they do. While the pane is on screen (lyrics mode on
// a shown panel) it is the engine's `panel` consumer and listens for the
// timing offset keys; every entry into lyrics mode starts with a fresh
// presentation (the preview, or the list under the tray; no scrub, no
// badge). Reads the player model's inputs; main thread; every collaborator
// outlives it.
class LyricsPaneModel : public QObject {
    Q_OBJECT
    // The song.
    Q_PROPERTY(QString songTitle READ songTitle NOTIFY trackChanged)
    Q_PROPERTY(QString artistName READ artistName NOTIFY trackChanged)
    Q_PROPERTY(QString coverURL READ coverURL NOTIFY trackChanged)
    Q_PROPERTY(QString thumbURL READ thumbURL NOTIFY trackChanged)
    Q_PROPERTY(QString videoID READ videoID NOTIFY trackChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY trackChanged)
    // The seek bar.
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY positionChanged)
    Q_PROPERTY(QString totalText READ totalText NOTIFY positionChanged)
    Q_PROPERTY(double seekProgress READ seekProgress NOTIFY positionChanged)
    // The controls.
    Q_PROPERTY(bool seekEnabled READ seekEnabled NOTIFY controlsChanged)
    Q_PROPERTY(bool adPlaying READ adPlaying NOTIFY controlsChanged)
    Q_PROPERTY(bool transportDisabled READ transportDisabled NOTIFY controlsChanged)
    Q_PROPERTY(bool showsDesktopButton READ showsDesktopButton NOTIFY controlsChanged)
    // "absent", "off", "on" or "onHidden", and its help text.
    Q_PROPERTY(QString desktopButton READ desktopButtonName NOTIFY controlsChanged)
    Q_PROPERTY(QString desktopButtonHelp READ desktopButtonHelp NOTIFY controlsChanged)
    Q_PROPERTY(bool isPinned READ isPinned NOTIFY controlsChanged)
    Q_PROPERTY(bool inPopover READ inPopover NOTIFY controlsChanged)
    // The lyrics.
    // "loading", "failure", "notFound", "preview" or "list".
    Q_PROPERTY(QString content READ content NOTIFY lyricsChanged)
    Q_PROPERTY(bool expanded READ expanded NOTIFY lyricsChanged)
    // The preview's previous, active and next texts (empty outside the lines).
    Q_PROPERTY(QStringList previewTexts READ previewTexts NOTIFY lyricsChanged)
    // The preview's active row's identity: "active3-" and the line.
    Q_PROPERTY(QString previewKey READ previewKey NOTIFY lyricsChanged)
    Q_PROPERTY(QString offsetLabel READ offsetLabel NOTIFY lyricsChanged)
    Q_PROPERTY(bool offsetBadgeVisible READ offsetBadgeVisible NOTIFY badgeChanged)
    // Counts entries into lyrics mode: the view starts afresh on each.
    Q_PROPERTY(int entry READ entry NOTIFY entryChanged)

public:
    // The settle after a committed scrub and the badge's stay.
    static constexpr Clock::Duration kSeekSettle{1500};
    static constexpr Clock::Duration kBadgeStay{1600};

    struct Services {
        LyricsEngine& engine;
        NowPlayingService& nowPlaying;
        PanelState& panelState;
        MiniPlayerModel& player;
        Clock& clock;
    };

    // Every member may stay empty: it then reads as none or absent.
    struct Seams {
        // What the desktop lyrics' button shows; absent while none exist.
        std::function<DesktopLyricsPolicy::PlayerButton()> desktopButton;
        // The desktop-lyrics button's click.
        std::function<void()> toggleDesktopLyrics;
        // The quick-search window, whose keys are its own.
        std::function<const QWindow*()> quickSearchWindow;
    };

    LyricsPaneModel(Services services, Seams seams, QObject* parent = nullptr);
    ~LyricsPaneModel() override;

    bool isOnScreen() const { return onScreen_; }
    bool hasOffsetKeys() const;

    QString songTitle() const;
    QString artistName() const;
    QString coverURL() const;
    QString thumbURL() const;
    QString videoID() const;
    bool isPlaying() const;

    double displayPosition() const;
    QString elapsedText() const;
    QString totalText() const;
    double seekProgress() const;
    std::optional<double> seekDragProgress() const { return dragProgress_; }
    std::optional<double> pendingSeekTarget() const { return pendingTarget_; }

    bool seekEnabled() const;
    bool adPlaying() const;
    bool transportDisabled() const;
    bool showsDesktopButton() const;
    QString desktopButtonName() const;
    QString desktopButtonHelp() const;
    bool isPinned() const;
    bool inPopover() const;

    QString content() const;
    bool expanded() const { return expanded_; }
    QStringList previewTexts() const;
    QString previewKey() const;
    QString offsetLabel() const;
    bool offsetBadgeVisible() const { return badgeVisible_; }
    int entry() const { return entry_; }

    // The scrub bar's report: `ended` false while the drag moves.
    Q_INVOKABLE void scrub(double progress, bool ended);
    // Seeks to the published line at `index` when the lyrics are synced.
    Q_INVOKABLE void seekToLineAt(int index);
    Q_INVOKABLE void setExpanded(bool expanded);
    Q_INVOKABLE void retry();
    // The close button: back to the player, with a new layout pass.
    Q_INVOKABLE void close();
    // The no-lyrics view's Back.
    Q_INVOKABLE void back();
    Q_INVOKABLE void togglePin();
    Q_INVOKABLE void toggleDesktopLyrics();
    Q_INVOKABLE void setHovered(bool inside);
    // How the list follows the active line moving from `from` to `to`:
    // "none", "atOnce" or "spring".
    Q_INVOKABLE QString scrollFor(int from, int to) const;
    // The line the list centres when it opens or the song changes.
    Q_INVOKABLE int restingLine(int active) const;

    // The offset keys' actions; each shows the badge.
    void shiftOffset(double delta);
    void resetOffset();

signals:
    void trackChanged();
    void positionChanged();
    void controlsChanged();
    void lyricsChanged();
    void badgeChanged();
    void entryChanged();

private:
    enum GroupFlag : unsigned {
        trackGroup = 1u << 0,
        positionGroup = 1u << 1,
        controlsGroup = 1u << 2,
        lyricsGroup = 1u << 3,
        badgeGroup = 1u << 4,
        allGroups = (1u << 5) - 1,
    };

    DesktopLyricsPolicy::PlayerButton desktopButton() const;
    void followPanel();
    void enterLyricsMode();
    void appear();
    void disappear();
    void followPosition(double position);
    void settleScrub(int generation);
    void flashOffsetBadge();

    Services s_;
    Seams seams_;
    PropertyGroups groups_;
    std::unique_ptr<LyricsOffsetKeys> keys_;
    bool inLyricsMode_ = false;
    // The layout was the popover at the last reading.
    bool expandedByLayout_ = false;
    // The player's position at the last reading.
    double shownPosition_ = 0;
    bool onScreen_ = false;
    int entry_ = 0;
    bool expanded_ = false;
    std::optional<double> dragProgress_;
    std::optional<double> pendingTarget_;
    int pendingGeneration_ = 0;
    Clock::TimerHandle settle_;
    bool badgeVisible_ = false;
    Clock::TimerHandle badgeHide_;
};

} // namespace larkspin
