#pragma once

// QObject first: moc cannot read <concepts> (pulled in by Clock.h) before Qt's own headers.
#include "platform/StatusItem.h"
#include <QObject>

#include "core/PlayerAction.h"
#include "core/PlayerState.h"
#include "core/async/Clock.h"
#include "core/async/TaskSlot.h"
#include "ui/chrome/PropertyGroups.h"
#include "ui/notch/NotchPillView.h"

#include <QColor>
#include <QEasingCurve>
#include <QCoroTask>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

namespace larkspin {

class HeartBridge;
class Motion;
class NotchTextWidths;
class TrackpadGestureService;

// The notch pill's decisions: which of its three states it shows (hover with
// its delays, a short peek on a song change, lyric lines coming and going),
// the sizes and radii of that state, the cover's tint, the trackpad lean and
// volume level, and the actions of its buttons and context menu.
// NotchPlayerView.qml draws and animates what this says. It never touches a
// window: the controller hears of every state before the pill takes it.
// Every wait is on the injected clock. Main thread.
class NotchPlayerViewModel : public QObject, public NotchPillView {
    Q_OBJECT
    // The pill: its state, the sizes of that state and how the last change moves.
    Q_PROPERTY(int state READ stateValue NOTIFY pillChanged)
    Q_PROPERTY(bool ribbonShowing READ ribbonShowing NOTIFY pillChanged)
    Q_PROPERTY(bool showArtwork READ showArtwork NOTIFY pillChanged)
    Q_PROPERTY(bool showLyrics READ showLyrics NOTIFY pillChanged)
    Q_PROPERTY(double notchInset READ notchInset NOTIFY pillChanged)
    Q_PROPERTY(double pillWidth READ pillWidth NOTIFY pillChanged)
    Q_PROPERTY(double pillHeight READ pillHeight NOTIFY pillChanged)
    Q_PROPERTY(double lane READ lane NOTIFY pillChanged)
    Q_PROPERTY(double lyricTextWidth READ lyricTextWidth NOTIFY pillChanged)
    Q_PROPERTY(double expandedWidth READ expandedWidth NOTIFY pillChanged)
    Q_PROPERTY(double titleColumnWidth READ titleColumnWidth NOTIFY pillChanged)
    Q_PROPERTY(double cornerRadius READ cornerRadius NOTIFY pillChanged)
    Q_PROPERTY(double topRadius READ topRadius NOTIFY pillChanged)
    // The part of the pill that takes the pointer, in the pill's coordinates.
    Q_PROPERTY(QRectF hitArea READ hitArea NOTIFY pillChanged)
    // An Animation: how the last commit moves the bands, and how the pill's
    // width moves after its last change (a commit, a new title, a new lane).
    Q_PROPERTY(int stateAnimation READ stateAnimation NOTIFY pillChanged)
    Q_PROPERTY(int widthAnimation READ widthAnimation NOTIFY pillChanged)
    // The song.
    Q_PROPERTY(bool hasTrack READ hasTrack NOTIFY songChanged)
    Q_PROPERTY(QString cleanedTitle READ cleanedTitle NOTIFY songChanged)
    Q_PROPERTY(QString displayTitle READ displayTitle NOTIFY songChanged)
    Q_PROPERTY(double titleWidth READ titleWidth NOTIFY songChanged)
    Q_PROPERTY(QString artist READ artist NOTIFY songChanged)
    Q_PROPERTY(QString artPath READ artPath NOTIFY songChanged)
    Q_PROPERTY(QString artURL READ artURL NOTIFY songChanged)
    Q_PROPERTY(QString refreshURL READ refreshURL NOTIFY songChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY songChanged)
    Q_PROPERTY(QString playPauseTitle READ playPauseTitle NOTIFY songChanged)
    Q_PROPERTY(QString playPauseSymbol READ playPauseSymbol NOTIFY songChanged)
    // The lyric line on display; it follows the input line only through a commit.
    Q_PROPERTY(bool hasShownLine READ hasShownLine NOTIFY lyricChanged)
    Q_PROPERTY(QString shownLine READ shownLine NOTIFY lyricChanged)
    Q_PROPERTY(QString shownIdentity READ shownIdentity NOTIFY lyricChanged)
    Q_PROPERTY(QColor coverTint READ coverTint NOTIFY tintChanged)
    Q_PROPERTY(QColor barsTint READ barsTint NOTIFY tintChanged)
    Q_PROPERTY(QString season READ season NOTIFY pillChanged)
    // The trackpad: the lean, the volume slide's level, the swipe hint.
    Q_PROPERTY(double swipeLean READ swipeLean NOTIFY gesturesChanged)
    Q_PROPERTY(bool swipeTracking READ swipeTracking NOTIFY gesturesChanged)
    Q_PROPERTY(bool hasVolumeLevel READ hasVolumeLevel NOTIFY gesturesChanged)
    Q_PROPERTY(double volumeLevel READ volumeLevel NOTIFY gesturesChanged)
    Q_PROPERTY(QString volumeSymbol READ volumeSymbol NOTIFY gesturesChanged)
    Q_PROPERTY(double swipeCharge READ swipeCharge NOTIFY gesturesChanged)
    Q_PROPERTY(bool swipeArmed READ swipeArmed NOTIFY gesturesChanged)
    Q_PROPERTY(int swipeCommitCount READ swipeCommitCount NOTIFY gesturesChanged)
    // +1 when the last committed swipe went to the next song, -1 back.
    Q_PROPERTY(int swipeCommitDirection READ swipeCommitDirection NOTIFY gesturesChanged)
    Q_PROPERTY(int swipeNextTick READ swipeNextTick NOTIFY ticksChanged)
    Q_PROPERTY(int swipePrevTick READ swipePrevTick NOTIFY ticksChanged)
    Q_PROPERTY(bool bandPressed READ bandPressed NOTIFY pressChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY motionChanged)
    // The shared favourite bridge (isFavorite, canFavorite, tick); may be null.
    Q_PROPERTY(QObject* heart READ heartObject CONSTANT)

public:
    // NotchState's values, for QML.
    enum PillState { Collapsed = int(NotchState::collapsed), Lyric = int(NotchState::lyric), Expanded = int(NotchState::expanded) };
    Q_ENUM(PillState)

    enum Animation {
        Snap,
        Reveal,
        Settle,
        // The 0.14 s ease-in-out that stands in for every spring under reduce motion.
        Reduced,
        // The 0.26 s curve a collapsed pill eases to a new title's width with.
        TitleEase,
        None,
    };
    Q_ENUM(Animation)

    using ResolveTint = std::function<QCoro::Task<std::optional<QColor>>(QString key, QString artPath, QString artURL)>;
    using Log = std::function<void(const QString& message, const QString& category)>;

    struct Services {
        Clock& clock;
        NotchTextWidths& textWidths;
        HeartBridge* heart = nullptr;
        // None: the pill neither leans nor shows a volume level nor counts swipes.
        TrackpadGestureService* gestures = nullptr;
        // The accent colour of a cover (AccentColorResolver::resolveColor).
        ResolveTint resolveTint;
        std::function<void(PlayerAction)> send;
        std::function<void()> openPlayer;
        std::function<void()> openSettings;
        // Pops a menu up at a point of the screen in a window of its own: the
        // notch window is too small to hold it.
        std::function<void(const QPoint& at, const QList<StatusItem::MenuEntry>& entries)> popUpMenu;
        // The reduce-motion setting, followed as it changes; Motion::shared() when null.
        Motion* motion = nullptr;
        Log log;
    };

    static constexpr Clock::Duration hoverInDelay{180};
    static constexpr Clock::Duration hoverOutDelay{350};
    static constexpr Clock::Duration peekDuration{2600};
    static constexpr int reducedMs = 140;
    static constexpr int titleEaseMs = 260;

    explicit NotchPlayerViewModel(Services services, QObject* parent = nullptr);
    ~NotchPlayerViewModel() override;

    // NotchPillView
    void setInputs(const NotchViewInputs& inputs) override;
    void setDisplayState(const PlayerState& state) override;
    NotchState state() const override { return state_; }
    void setOnStateChange(std::function<void(NotchState)> onStateChange) override;
    void shown() override;
    QObject* qmlModel() override { return this; }

    // The state the pill should show for a lyric line.
    NotchState targetState(const std::optional<QString>& line) const;
    // Moves the pill to its target state, telling onStateChange first when
    // that state differs from the one shown.
    void commit();
    // Asks for the tint of the current cover unless it is shown or on its way.
    void refreshCoverTint();

    bool hoverActive() const { return hoverActive_; }
    bool peekActive() const { return peekActive_; }
    NotchGeometry geometry() const;

    int stateValue() const { return int(state_); }
    bool ribbonShowing() const;
    bool showArtwork() const { return inputs_.showArtwork; }
    bool showLyrics() const { return inputs_.showLyrics; }
    double notchInset() const { return inputs_.notchInset; }
    double pillWidth() const;
    double pillHeight() const;
    double lane() const;
    double lyricTextWidth() const;
    double expandedWidth() const;
    double titleColumnWidth() const;
    double cornerRadius() const;
    double topRadius() const;
    QRectF hitArea() const;
    int stateAnimation() const { return stateAnimation_; }
    int widthAnimation() const { return widthAnimation_; }

    bool hasTrack() const;
    QString cleanedTitle() const;
    QString displayTitle() const;
    double titleWidth() const;
    QString artist() const { return display_.artist; }
    QString artPath() const { return display_.artPath; }
    QString artURL() const { return display_.artURL; }
    QString refreshURL() const { return display_.refreshURL; }
    bool playing() const;
    QString playPauseTitle() const;
    QString playPauseSymbol() const;

    bool hasShownLine() const { return shownLine_.has_value(); }
    QString shownLine() const { return shownLine_.value_or(QString()); }
    QString shownIdentity() const { return shownIdentity_; }
    QColor coverTint() const { return coverTint_; }
    // Gold in the New Year, else the cover's tint.
    QColor barsTint() const;
    // "christmas", "newYear" or "" out of season.
    QString season() const;

    double swipeLean() const;
    bool swipeTracking() const { return gestureReading_.tracking; }
    bool hasVolumeLevel() const { return gestureReading_.volumeLevel.has_value(); }
    double volumeLevel() const;
    QString volumeSymbol() const;
    double swipeCharge() const { return gestureReading_.charge; }
    bool swipeArmed() const { return gestureReading_.armed; }
    int swipeCommitCount() const { return gestureReading_.commitCount; }
    int swipeCommitDirection() const { return gestureReading_.lastWasPrevious ? -1 : 1; }
    int swipeNextTick() const { return swipeNextTick_; }
    int swipePrevTick() const { return swipePrevTick_; }
    bool bandPressed() const { return bandPressed_; }
    bool reduceMotion() const { return reduceMotion_; }
    QObject* heartObject() const;

    // The pointer came onto or left the hit area.
    Q_INVOKABLE void hoverEntered();
    Q_INVOKABLE void hoverExited();
    Q_INVOKABLE void pressDown();
    Q_INVOKABLE void pressUp();
    // A tap on the pill and the menu's "Open Player".
    Q_INVOKABLE void openPlayer();
    Q_INVOKABLE void openSettings();
    Q_INVOKABLE void togglePlayback();
    Q_INVOKABLE void previousTrack();
    Q_INVOKABLE void nextTrack();
    // The right click's menu, in its order.
    QList<StatusItem::MenuEntry> contextMenu();
    // Opens that menu at a point of the screen (global coordinates).
    Q_INVOKABLE void openContextMenu(QPointF at);
    // Runs the favourite toggle while a favourite is possible.
    Q_INVOKABLE void toggleFavourite();
    // The level bars (NotchLevelBarsPolicy): one bar of a width x height
    // drawing at a moment in seconds, and the alpha of all three. The flags
    // are arguments so that QML bindings follow them.
    Q_INVOKABLE QRectF levelBar(int index, double width, double height, bool active, bool reduceMotion,
                                double seconds) const;
    Q_INVOKABLE double levelBarAlpha(bool active) const;
    // The milliseconds and the curve of an Animation.
    Q_INVOKABLE int animationDuration(int animation) const;
    Q_INVOKABLE QEasingCurve animationCurve(int animation) const;

signals:
    void pillChanged();
    void songChanged();
    void lyricChanged();
    void tintChanged();
    void gesturesChanged();
    void ticksChanged();
    void pressChanged();
    void motionChanged();

private:
    enum Group : unsigned {
        pillGroup = 1u << 0,
        songGroup = 1u << 1,
        lyricGroup = 1u << 2,
        tintGroup = 1u << 3,
        gesturesGroup = 1u << 4,
        ticksGroup = 1u << 5,
        pressGroup = 1u << 6,
        motionGroup = 1u << 7,
    };

    // What the model last read of the gesture service.
    struct GestureReading {
        double liveTravel = 0;
        bool tracking = false;
        std::optional<double> volumeLevel;
        double charge = 0;
        bool armed = false;
        int commitCount = 0;
        bool lastWasPrevious = false;
        bool operator==(const GestureReading&) const = default;
    };

    // Runs a change and signals the groups it changed; a change that moves
    // the pill's width also says how that width moves.
    template <typename Change>
    void update(unsigned groups, Change&& change);

    void setHoverActive(bool active);
    void scheduleHover(bool entering);
    void trackChanged(const QString& oldTrack, const QString& newTrack);
    void endPeek();
    void readGestures();
    void setTint(const QColor& tint);
    QCoro::Task<> resolveTint(QString key, QString artPath, QString artURL, std::stop_token stop);
    void log(const QString& message) const;
    NotchGeometry computeGeometry() const;

    Services services_;
    Motion& motion_;
    PropertyGroups groups_;
    std::function<void(NotchState)> onStateChange_;

    NotchViewInputs inputs_;
    PlayerState display_;
    bool committing_ = false;
    bool recommit_ = false;
    NotchState state_ = NotchState::collapsed;
    bool hoverActive_ = false;
    bool peekActive_ = false;
    bool bandPressed_ = false;
    int swipeNextTick_ = 0;
    int swipePrevTick_ = 0;
    std::optional<QString> shownLine_;
    QString shownIdentity_;
    QColor coverTint_ = Qt::white;
    QString coverTintKey_;
    bool reduceMotion_ = false;
    int stateAnimation_ = Snap;
    int widthAnimation_ = None;
    GestureReading gestureReading_;
    // The geometry of the values as they stand: a change reads it for each
    // of the pill's properties, before and after. update() drops it.
    mutable std::optional<NotchGeometry> geometry_;

    Clock::TimerHandle hoverTimer_;
    Clock::TimerHandle peekTimer_;
    TaskSlot tintTask_;
};

} // namespace larkspin
