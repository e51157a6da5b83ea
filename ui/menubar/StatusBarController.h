#pragma once

#include "core/PlaybackSource.h"
#include "core/PlayerState.h"
#include "core/async/Clock.h"
#include "settings/MenuBarTextStyle.h"
#include "platform/StatusItem.h"
#include "ui/menubar/MenuBarTitleTicker.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace larkspin {

// The status item: its title and icon, its click routing and its menu. Every
// user action except Quit and About leaves through a callback the
// application delegate installs. Main thread.
class StatusBarController : public QObject {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> onToggle;
        std::function<void()> onTransportToggle;
        std::function<void()> onCheckForUpdates;
        std::function<void()> onContextMenu;
        std::function<void()> onOpenSettings;
        std::function<void()> onQuickSearch;
        std::function<void()> onRecogniseSong;
    };

    struct Hooks {
        // The live shortcut of a hot-key action ("quickSearch", …) as key
        // sequence text, or none.
        std::function<std::optional<QString>(const QString& action)> shortcutFor;
        std::function<void()> openAbout;
        std::function<void()> quit; // QCoreApplication::quit when empty
        std::function<bool()> reduceMotion;
        std::function<void(const QString& message, const QString& category)> log;
    };

    // The menu's entries in their order; an entry without its callback (or,
    // for About, its hook) is not shown.
    enum MenuIndex { quickSearchItem = 0, recogniseItem, settingsItem, updateItem, separatorItem, aboutItem, quitItem,
                     menuIndexCount };

    static constexpr Clock::Duration notchCheckDelay{250};
    static constexpr Clock::Duration notchCollapseDuration{60'000};

    StatusBarController(StatusItem& item, Clock& clock, QString displayName, Hooks hooks = {},
                        QObject* parent = nullptr);
    ~StatusBarController() override;

    // Once, when launching has finished; the menu is built from the
    // callbacks given here on the next turn, before anything from outside
    // (a click, the host's look at the menu) can reach the item. Until the
    // first title is drawn the item shows the application's name, or its
    // icon alone when `iconOnly`.
    void install(Callbacks callbacks, bool iconOnly = false);

    void updateTitle(const PlayerState& state, PlaybackSource source, bool forceLarkspinTitle,
                     bool showTransportControl, bool transportIsPlaying, bool iconOnly, MenuBarTextStyle textStyle,
                     bool scrollLongTitles);
    void setUpdateAvailable(bool available);
    void refreshShortcutEquivalents();
    void screenParametersChanged();
    // The wish for less motion changed: the icon and the title are drawn
    // again at once, not at the next song.
    void reduceMotionChanged();

    StatusItem& item() const { return item_; }
    bool isHiddenByNotch() const { return item_.isHiddenByNotch(); }
    bool showsTransportControl() const { return showsTransportControl_; }
    const QString& transportGlyph() const { return transportGlyph_; }
    bool isAnimating() const { return eqRunning_; }
    bool showsStillFrame() const { return eqStill_; }
    bool isScrolling() const { return scrolling_; }
    int equalizerPhase() const { return eqPhase_; }
    // Steps a scrolling title through the item's label, where it draws one.
    const MenuBarTitleTicker& ticker() const { return ticker_; }

    void handleClick(const StatusItem::Click& click);

signals:
    // The item now draws what it draws otherwise (a label, or none): the
    // title wants the current state drawn again.
    void redrawNeeded();

private:
    void buildMenu();
    double measure(const QString& text) const;
    bool hasReadout() const;
    void scheduleNotchCheck();
    void collapseIfHiddenByNotch();
    void setPlayingAnimation(bool playing, bool scrolling);
    void showScrollingTitle(const QString& text, const std::optional<QString>& glyph, double budget, bool playing);
    void hideScrollingTitle();
    void showMusicNote();
    void scheduleEqualizerTick();
    void log(const QString& message) const;

    StatusItem& item_;
    Clock& clock_;
    QString displayName_;
    Hooks hooks_;
    Callbacks callbacks_;
    bool installed_ = false;

    std::optional<QString> lastTitleKey_;
    bool showsTransportControl_ = false;
    QString transportGlyph_;
    Clock::TimerHandle eqTimer_;
    bool eqRunning_ = false;
    bool eqStill_ = false;
    bool eqPlaying_ = false;
    int eqPhase_ = 0;
    Clock::TimePoint notchCollapseUntil_{};
    MenuBarTextStyle lastBudgetStyle_ = MenuBarTextStyle::title;
    std::optional<QString> narrowRetryTitle_;
    bool scrolling_ = false;
    MenuBarTitleTicker ticker_;
    QString lastNativeTitle_;
    Clock::TimePoint scrollSuppressedUntil_{};
    Clock::TimerHandle notchCheck_;
    bool menuBuilt_ = false;
    // Kept for a menu not built yet.
    bool updateAvailable_ = false;
    // Where each entry sits in the item's menu, or -1 when it is left out.
    std::array<int, menuIndexCount> menuPositions_{};
    std::vector<QMetaObject::Connection> connections_;
};

} // namespace larkspin
