#pragma once

// QObject first: moc cannot read <concepts> (pulled in by Clock.h) before Qt's own headers.
#include <QObject>
#include <QString>

#include "core/PlayerState.h"
#include "core/async/Clock.h"
#include "lyrics/DesktopLyricsPlayerButton.h"
#include "ui/lyrics/LyricsViewState.h"
#include "ui/panel/FloatingLyricsPolicy.h"

#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

class QWindow;

namespace QCoro {
template <typename T> class Task;
}

namespace larkspin {

class DesktopLyricsStatus;
class LyricsEngine;
class NowPlayingService;
class PanelState;
class SettingsStore;
class TaskSlot;

// The panel's side of the lyrics: the artwork layout's lyrics overlay (its
// consumer claim on the lyrics engine, Escape, the reopen guard), what the
// layouts' lyrics buttons offer, the desktop-lyrics button's state and
// click, the panes that give way to the desktop lyrics and come back, the lyrics availability probe and the re-targeting
// after a manual skip. Main thread; every collaborator outlives it.
class PanelLyricsCoordinator : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool artworkLyricsMode READ artworkLyricsMode WRITE setArtworkLyricsMode NOTIFY
                   artworkLyricsModeChanged)
    // "absent", "lyrics" or "onYourDesktop".
    Q_PROPERTY(QString lyricsEntry READ lyricsEntryName NOTIFY lyricsEntryChanged)
    // The engine's lyrics as the lyric views read them; none when not given.
    Q_PROPERTY(larkspin::LyricsViewState* view READ view CONSTANT)
    // What the desktop-lyrics button shows: "absent", "off", "on" or
    // "onHidden", and its help text (empty for absent).
    Q_PROPERTY(QString desktopButton READ desktopButtonName NOTIFY desktopButtonChanged)
    Q_PROPERTY(QString desktopButtonHelp READ desktopButtonHelp NOTIFY desktopButtonChanged)

public:
    // How long a closed overlay cannot be reopened from the artwork layout,
    // so the click or key that closed it does not open it again.
    static constexpr Clock::Duration reopenGuard{500};
    // A skip re-targets the lyrics this long after it, and checks again as
    // often while the source is still loading the new song.
    static constexpr Clock::Duration skipSettle{800};
    static constexpr int skipExtraChecks = 5;

    struct Services {
        LyricsEngine& engine;
        NowPlayingService& nowPlaying;
        SettingsStore& settings;
        PanelState& panelState;
        Clock& clock;
        LyricsViewState* view = nullptr;
    };

    // Every member may stay empty: it then reads as none or false.
    struct Seams {
        // What the desktop-lyrics controller publishes; without it no desktop
        // line shows and the desktop-lyrics button is absent.
        DesktopLyricsStatus* desktopStatus = nullptr;
        // The coordinator's source is still loading its new song (or has
        // passed its soft time-out doing so).
        std::function<bool()> trackChangeLoading;
        std::function<bool()> adPlaying;
        // The generic haptic pattern; called only while haptics are on.
        std::function<void()> hapticFeedback;
        // The player panel's window and the quick-search window, for Escape.
        std::function<const QWindow*()> playerWindow;
        std::function<const QWindow*()> quickSearchWindow;
    };

    PanelLyricsCoordinator(Services services, Seams seams, QObject* parent = nullptr);
    ~PanelLyricsCoordinator() override;

    bool artworkLyricsMode() const { return artworkLyricsMode_; }
    void setArtworkLyricsMode(bool on);
    FloatingLyricsPolicy::EntryPoint lyricsEntry() const { return entry_; }
    QString lyricsEntryName() const { return FloatingLyricsPolicy::toString(entry_); }
    LyricsViewState* view() const { return s_.view; }
    FloatingLyricsPolicy::Desktop desktopFacts() const;
    QString desktopButtonName() const;
    QString desktopButtonHelp() const;
    FloatingLyricsPolicy::Pane openLyricsPane() const;
    FloatingLyricsPolicy::Pane lyricsYieldedToDesktop() const { return yielded_; }
    bool lyricsHandedToDesktop() const { return handed_; }
    Clock::TimePoint lyricsReopenGuardUntil() const { return reopenGuardUntil_; }
    QString lyricsSearchDetails() const;

    // The artwork layout's "music.mic": opens the overlay once the guard has passed.
    Q_INVOKABLE void openArtworkLyrics();
    // The overlay's close control.
    Q_INVOKABLE void closeArtworkLyrics();
    // A click on the overlay's line `index`: a synced line seeks the song to
    // its time, and the lyrics follow as after any seek of the user's.
    Q_INVOKABLE void seekToArtworkLyric(int index);
    Q_INVOKABLE void returnLyricsFromDesktop();
    // The desktop-lyrics button's click: flips the setting, and hands the
    // lyrics over when that switched them on.
    Q_INVOKABLE void toggleDesktopLyrics();
    // The compact and popover layouts' "music.mic".
    Q_INVOKABLE void toggleLyricsPage();

    // The user switched desktop lyrics on from the panel: the open pane gives
    // way as soon as the desktop button shows them on.
    void handLyricsToDesktop();
    void applyFloatingLyricsRule();
    // The panel's transport step, before previous or next.
    void beginLyricsTrackTransition();
    void refreshArtworkLyricsContext();

public slots:
    void desktopFactsMayHaveChanged();

signals:
    void artworkLyricsModeChanged();
    void lyricsEntryChanged();
    void desktopButtonChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void appear();
    void refreshAvailability();
    void followDisplayState(const PlayerState& state);
    void followLayout();
    void updateEntry();
    void close(FloatingLyricsPolicy::Pane pane);
    void reopen(FloatingLyricsPolicy::Pane pane);
    void setEscapeWatch(bool on);
    void playHaptic();
    bool isLyricsMode() const;
    QCoro::Task<void> runSkip(std::stop_token token);

    Services s_;
    Seams seams_;
    bool artworkLyricsMode_ = false;
    FloatingLyricsPolicy::Pane yielded_ = FloatingLyricsPolicy::Pane::none;
    bool handed_ = false;
    Clock::TimePoint reopenGuardUntil_{};
    FloatingLyricsPolicy::EntryPoint entry_ = FloatingLyricsPolicy::EntryPoint::absent;
    FloatingLyricsPolicy::Desktop facts_;
    QString searchDetails_;
    QString refreshURL_;
    bool watchingEscape_ = false;
    // Each skip runs its own; finished ones are dropped at the next skip.
    std::vector<std::unique_ptr<TaskSlot>> skips_;
};

} // namespace larkspin
