#pragma once

#include "core/PlayerState.h"
#include "core/async/Clock.h"
#include "ui/notch/NotchFullScreenWatcher.h"
#include "ui/notch/NotchGeometry.h"
#include "ui/chrome/SeasonalCalendar.h"
#include "ui/notch/NotchPillView.h"
#include "ui/notch/NotchSeasonalHost.h"
#include "ui/notch/NotchScreen.h"
#include "ui/notch/NotchWindow.h"

#include <QObject>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWindow;

namespace larkspin {

// Owns the notch window: which screen it hangs on, its size and place for
// the pill's state (grow at once, shrink 0.42 s later), showing and hiding it
// with the user's wish and stepping aside while something full screen covers
// its screen. Reads no setting itself: every input comes through a provider,
// read when it is needed. Main thread.
class NotchPlayerController : public QObject {
    Q_OBJECT
public:
    struct Services {
        Clock& clock;
        NotchWindowFactory& windows;
        NotchTextWidths& widths;
        // A new pill view each time the window is built.
        std::function<std::unique_ptr<NotchPillView>()> makeView;
        // The screens, the primary first.
        std::function<QList<NotchScreen>()> screens;
        std::function<PlayerState()> displayState;
        std::function<bool()> reduceMotion;
        std::unique_ptr<NotchFullScreenWatcher> fullScreen;
        std::function<void(const QString& message)> log;
        // The user's zone, for the New Year midnight; the system's when empty.
        SeasonalZone timeZone;
    };

    static constexpr Clock::Duration shrinkDelay{420};
    // Below a screen whose top panel is hidden.
    static constexpr int hiddenPanelGap = 26;

    explicit NotchPlayerController(Services services, QObject* parent = nullptr);
    ~NotchPlayerController() override;

    // The providers; the owner may set them at any time.
    std::function<bool()> showArtwork = [] { return true; };
    std::function<std::optional<QString>()> lyricLine = [] { return std::optional<QString>(); };
    std::function<QString()> lyricIdentity = [] { return QString(); };
    std::function<bool()> showLyrics = [] { return false; };
    std::function<bool()> peekOnTrackChange = [] { return true; };
    std::function<bool()> hidesInFullScreen = [] { return true; };
    std::function<double()> lyricContentWidth = [] { return 0.0; };
    std::function<std::optional<SeasonalPolicy::Season>()> season = [] {
        return std::optional<SeasonalPolicy::Season>();
    };

    // Whether this desktop can show the notch at all.
    bool available() const;
    void setVisible(bool visible);
    void reposition(bool force);
    void refreshFullScreen();
    // The coordinator published a new state: the pill follows it.
    void displayStateChanged();
    // A screen came, went or changed its geometry.
    void screensChanged();

    bool wantsVisible() const { return wantsVisible_; }
    bool isShown() const { return bool(window_); }
    NotchState currentState() const { return currentState_; }
    NotchWindow* window() const { return window_.get(); }
    NotchPillView* view() const { return view_.get(); }
    // The seasonal window around the pill and what it shows, while a season is on.
    NotchWindow* seasonalWindow() const { return seasonalWindow_.get(); }
    NotchSeasonalHost* seasonalHost() const { return seasonalHost_.get(); }
    bool midnightWatchActive() const { return midnight_->isActive(); }
    const NotchFullScreenWatcher& fullScreen() const { return *fullScreen_; }
    // Whether the window is the notch's (its gestures are the pill's).
    bool isNotchWindow(const QWindow* window) const;

private:
    struct RepositionKey {
        QRect screenFrame;
        QRect visibleFrame;
        double notchWidth = 0;
        double notchInset = 0;
        bool showArtwork = false;
        bool showLyrics = false;
        bool hasLyric = false;
        QString lyricIdentity;
        double lyricContentWidth = 0;
        QString title;
        NotchState state = NotchState::collapsed;
        std::optional<SeasonalPolicy::Season> season;
        bool operator==(const RepositionKey&) const = default;
    };

    void show();
    void hide();
    void applyFullScreen();
    void restage(NotchState state);
    bool peekAllowed() const;
    void syncSeasonalWindow(std::optional<SeasonalPolicy::Season> season, const QRect& screen, double bandTop,
                            const QSizeF& pill, const QString& title);
    void removeSeasonalWindow();
    void midnightCrossed();
    NotchViewInputs inputs(bool showArtwork, bool showLyrics, const std::optional<QString>& line,
                           const QString& identity, double laneWidth) const;
    void log(const QString& message) const;

    Services s_;
    std::unique_ptr<NotchFullScreenWatcher> fullScreen_;
    std::unique_ptr<NotchPillView> view_;
    std::unique_ptr<NotchWindow> window_;
    std::unique_ptr<NotchSeasonalHost> seasonalHost_;
    // Goes before the host it shows.
    std::unique_ptr<NotchWindow> seasonalWindow_;
    std::unique_ptr<NewYearMidnightWatch> midnight_;
    NotchState currentState_ = NotchState::collapsed;
    std::optional<RepositionKey> lastRepositionKey_;
    Clock::TimerHandle shrink_;
    bool wantsVisible_ = false;
};

} // namespace larkspin
