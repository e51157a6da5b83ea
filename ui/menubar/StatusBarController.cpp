/*
 * Draws the menu bar item's title, icon and menu, and routes its clicks. updateTitle collects the
 * inputs, lets StatusItemTitlePolicy::compose decide, and draws only when the composed key differs
 * from lastTitleKey_, so code that makes the drawn title stale resets that key. A title goes out
 * either as plain text or through the ticker, and the equalizer bars hold still while it scrolls.
 * Once words are drawn, a delayed check steps down to shorter forms, and at last to the icon,
 * while the notch hides the item.
 */
#include "ui/menubar/StatusBarController.h"

#include "core/async/NextTurn.h"
#include "logging/LogService.h"
#include "ui/menubar/EqualizerFrames.h"
#include "ui/menubar/StatusItemTitlePolicy.h"

#include <QCoreApplication>
#include <QFontMetricsF>

namespace larkspin {

namespace {

QImage musicNoteImage()
{
    // The desktop draws the named symbol; an empty image asks for it.
    return {};
}

} // namespace

StatusBarController::StatusBarController(StatusItem& item, Clock& clock, QString displayName, Hooks hooks,
                                         QObject* parent)
    : QObject(parent)
    , item_(item)
    , clock_(clock)
    , displayName_(std::move(displayName))
    , hooks_(std::move(hooks))
    , ticker_(clock)
{
    // A label counts only while scrolling_ is set; one that arrived after hideScrollingTitle would
    // overwrite the plain title.
    connect(&ticker_, &MenuBarTitleTicker::labelChanged, this, [this](const QString& label, const QString& guide) {
        if (scrolling_ && item_.showsLabel()) {
            item_.setLabel(label, guide);
        }
    });
}

StatusBarController::~StatusBarController()
{
    // These connections start at the item, which is only borrowed here. Cutting them now keeps a
    // signal from reaching handlers after the members are gone; the QObject base would cut them
    // only after that.
    for (const auto& c : connections_) {
        disconnect(c);
    }
}

void StatusBarController::install(Callbacks callbacks, bool iconOnly)
{
    callbacks_ = std::move(callbacks);
    // A second call replaces the callbacks but must not connect again, or one click would be
    // handled twice.
    if (!installed_) {
        installed_ = true;
        connections_.push_back(connect(&item_, &StatusItem::clicked, this, &StatusBarController::handleClick));
        connections_.push_back(connect(&item_, &StatusItem::menuAboutToShow, this, [this] {
            if (callbacks_.onContextMenu) {
                callbacks_.onContextMenu();
            }
        }));
        connections_.push_back(
            connect(&item_, &StatusItem::screenParametersChanged, this, &StatusBarController::screenParametersChanged));
        connections_.push_back(connect(&item_, &StatusItem::showsLabelChanged, this, [this] {
            // A label that went away takes its ticker along at once, and the
            // bars it held still move again; the redraw does the rest.
            hideScrollingTitle();
            // The key does not record whether the item draws a label, so for the same song the
            // redraw would be skipped as identical without this reset.
            lastTitleKey_.reset();
            emit redrawNeeded();
        }));
    }
    if (item_.hasButton()) {
        item_.setTitle(iconOnly ? QString() : displayName_);
        item_.setImage(musicNoteImage(), displayName_);
        if (iconOnly) {
            item_.setAccessibilityLabel(displayName_);
        }
    }
    item_.setVisible(true);
    // A tray cannot tell us before it opens its menu, so the menu exists
    // from the first turn on; nothing about it shows before then, and the
    // item with its first title comes that much sooner.
    onNextTurn(this, [this] { buildMenu(); });
}

void StatusBarController::buildMenu()
{
    // Reached from the turn after install and from a context click; whichever comes first builds
    // the menu and the other does nothing.
    if (menuBuilt_) {
        return;
    }
    menuBuilt_ = true;
    const QPointer<StatusBarController> self(this);
    // The callback is looked up through the member pointer when the entry is chosen, not copied
    // here, so a later install is honoured. Whether the entry appears at all is settled once, when
    // the menu is built.
    auto call = [self](std::function<void()> Callbacks::*member) {
        return [self, member] {
            if (self && (self->callbacks_.*member)) {
                (self->callbacks_.*member)();
            }
        };
    };
    // An entry whose window or service is not there yet would do nothing:
    // it is left out until its callback is installed.
    struct Candidate {
        MenuIndex index;
        StatusItem::MenuEntry entry;
        bool available;
    };
    const Candidate candidates[] = {
        {quickSearchItem,
         {QStringLiteral("Quick Search"), QStringLiteral("magnifyingglass"), {}, false, call(&Callbacks::onQuickSearch)},
         bool(callbacks_.onQuickSearch)},
        {recogniseItem,
         {QStringLiteral("Recognise song"), QStringLiteral("waveform.and.mic"), {}, false,
          call(&Callbacks::onRecogniseSong)},
         bool(callbacks_.onRecogniseSong)},
        {settingsItem,
         {QStringLiteral("Settings\u2026"), QStringLiteral("gearshape"), {}, false, call(&Callbacks::onOpenSettings)},
         bool(callbacks_.onOpenSettings)},
        {updateItem,
         {QStringLiteral("Check for Updates\u2026"), QStringLiteral("arrow.triangle.2.circlepath"), {}, false,
          call(&Callbacks::onCheckForUpdates)},
         bool(callbacks_.onCheckForUpdates)},
        {separatorItem, {{}, {}, {}, true, {}}, true},
        {aboutItem,
         {QStringLiteral("About Larkspin"), QStringLiteral("info.circle"), {}, false,
          [self] {
              if (self && self->hooks_.openAbout) {
                  self->hooks_.openAbout();
              }
          }},
         bool(hooks_.openAbout)},
        {quitItem,
         {QStringLiteral("Quit Larkspin"), QStringLiteral("power"), QStringLiteral("Ctrl+Q"), false,
          [self] {
              // Quit works without a hook, and also when the controller is already gone: both
              // cases end in QCoreApplication::quit.
              if (self && self->hooks_.quit) {
                  self->hooks_.quit();
              } else {
                  QCoreApplication::quit();
              }
          }},
         true},
    };
    QList<StatusItem::MenuEntry> entries;
    // MenuIndex is not a menu position once entries are left out. With no quick search and no
    // recognise callback but the rest present, Settings sits at 0, updates at 1, the separator at
    // 2, About at 3 and Quit at 4; the two missing ones keep -1.
    menuPositions_.fill(-1);
    for (const Candidate& c : candidates) {
        // The separator only parts the entries above it from About and Quit.
        const bool shown = c.index == separatorItem ? !entries.isEmpty() : c.available;
        if (shown) {
            menuPositions_[c.index] = int(entries.size());
            entries.append(c.entry);
        }
    }
    item_.setMenu(entries);
    // The entries were made with default texts. Shortcuts and the update title are applied to the
    // finished menu, which needs menuBuilt_ and the positions set first, as both methods return
    // early otherwise.
    refreshShortcutEquivalents();
    if (updateAvailable_) {
        setUpdateAvailable(true);
    }
}

void StatusBarController::refreshShortcutEquivalents()
{
    if (!menuBuilt_) {
        return;
    }
    const std::pair<MenuIndex, const char*> pairs[] = {
        {quickSearchItem, "quickSearch"}, {recogniseItem, "recogniseSong"}, {settingsItem, "openSettings"}};
    for (const auto& [index, action] : pairs) {
        if (menuPositions_[index] < 0) {
            continue;
        }
        std::optional<QString> shortcut;
        if (hooks_.shortcutFor) {
            shortcut = hooks_.shortcutFor(QString::fromLatin1(action));
        }
        // An action without a shortcut gets an empty text, so one shown earlier is replaced rather
        // than left standing.
        item_.setMenuEntryShortcut(menuPositions_[index], shortcut.value_or(QString()));
    }
}

void StatusBarController::setUpdateAvailable(bool available)
{
    // Stored before the early return so that buildMenu can apply it to a menu that does not exist
    // yet.
    updateAvailable_ = available;
    if (!menuBuilt_ || menuPositions_[updateItem] < 0) {
        return;
    }
    item_.setMenuEntryTitle(menuPositions_[updateItem], available ? QStringLiteral("\u25CF Install Update\u2026")
                                                                  : QStringLiteral("Check for Updates\u2026"));
}

// A notch verdict belongs to the old screen layout, so the collapse ends and the key is forgotten.
// Nothing is drawn here; the next updateTitle does that.
void StatusBarController::screenParametersChanged()
{
    notchCollapseUntil_ = {};
    lastTitleKey_.reset();
}

void StatusBarController::reduceMotionChanged()
{
    // No key reset is needed: the key carries the motion setting, so it differs by itself at the
    // next updateTitle.
    emit redrawNeeded();
}

void StatusBarController::handleClick(const StatusItem::Click& click)
{
    if (!item_.hasButton()) {
        return;
    }
    // Control with the left button counts as a context click, as do the right and middle buttons;
    // this is tested first, so such a click on the glyph opens the menu instead of toggling
    // playback.
    const bool contextClick = (click.button == StatusItem::Button::left && click.control)
                              || click.button == StatusItem::Button::right
                              || click.button == StatusItem::Button::middle;
    if (contextClick) {
        if (callbacks_.onContextMenu) {
            callbacks_.onContextMenu();
        }
        // Covers a click that comes before the deferred build; popUpMenu needs the entries in
        // place.
        buildMenu();
        item_.popUpMenu();
        return;
    }
    // click.x is optional: a click without a position cannot be matched to the glyph and falls
    // through to onToggle. The glyph is the one last drawn, so the zone matches what the user
    // sees.
    if (click.button == StatusItem::Button::left && showsTransportControl_ && click.x
        && StatusItemTitlePolicy::isTransportClick(*click.x, item_.buttonWidth(), measure(transportGlyph_))) {
        if (callbacks_.onTransportToggle) {
            callbacks_.onTransportToggle();
        }
        return;
    }
    if (callbacks_.onToggle) {
        callbacks_.onToggle();
    }
}

double StatusBarController::measure(const QString& text) const
{
    return QFontMetricsF(item_.font()).horizontalAdvance(text);
}

void StatusBarController::updateTitle(const PlayerState& state, PlaybackSource source, bool forceLarkspinTitle,
                                      bool showTransportControl, bool transportIsPlaying, bool iconOnly,
                                      MenuBarTextStyle textStyle, bool scrollLongTitles)
{
    if (!item_.hasButton()) {
        return;
    }
    StatusItemTitlePolicy::Input in;
    in.state = state;
    in.source = source;
    in.forceLarkspinTitle = forceLarkspinTitle;
    // A glyph that no click can reach would be a button that does nothing.
    in.showTransportControl = showTransportControl && item_.reportsClickPosition();
    in.transportIsPlaying = transportIsPlaying;
    in.iconOnly = iconOnly;
    in.textStyle = textStyle;
    in.scrollLongTitles = scrollLongTitles;
    in.reduceMotion = hooks_.reduceMotion && hooks_.reduceMotion();
    in.displayName = displayName_;
    in.lastBudgetStyle = lastBudgetStyle_;
    const auto now = clock_.now();
    // Both limits are compared with one reading of the clock. Nothing fires when they pass: the
    // fuller title returns with the first updateTitle after that.
    in.collapsed = now < notchCollapseUntil_;
    in.suppressed = now < scrollSuppressedUntil_;
    const auto c = StatusItemTitlePolicy::compose(in, [this](const QString& t) { return measure(t); });

    // compose has already ignored the collapse for this draw; clearing it here keeps the next one
    // from collapsing again.
    if (c.budgetStyleChanged) {
        lastBudgetStyle_ = c.budgetStyle;
        notchCollapseUntil_ = {};
        lastTitleKey_.reset();
    }
    // Set before the key check, so even a skipped redraw renews the shorter title that the notch
    // check may fall back to.
    narrowRetryTitle_ = c.narrowRetryTitle;
    if (lastTitleKey_ == c.key) {
        return;
    }
    lastTitleKey_ = c.key;
    showsTransportControl_ = c.showsTransport;
    transportGlyph_ = c.glyph;
    lastNativeTitle_ = c.nativeTitle;

    if (!item_.hasImage()) {
        item_.setImage(musicNoteImage(), displayName_);
    }
    // Only a label scrolls. Where the item draws none, it is given the whole
    // line, whose words reach the user as the tool tip, and the bars keep
    // moving.
    const bool scroll = c.scroll && item_.showsLabel();
    // The bars follow the transport only while a song is shown; under the application's own title
    // the item keeps the note.
    setPlayingAnimation(transportIsPlaying && !forceLarkspinTitle, scroll);
    item_.setToolTip({c.toolTip, c.toolTipTitle, c.toolTipArtist});
    if (scroll) {
        showScrollingTitle(c.scrollingText, c.showsTransport ? std::optional(c.glyph) : std::nullopt, c.budget,
                           transportIsPlaying);
        item_.setAccessibilityLabel(c.scrollingText);
    } else {
        hideScrollingTitle();
        const QString line
            = c.scroll ? c.scrollingText + (c.showsTransport ? QStringLiteral("  ") + c.glyph : QString()) : c.nativeTitle;
        const QString shown = (iconOnly || c.collapsed) ? QString() : line;
        // Visible words need no separate label. With the title empty, the full line, or the
        // display name if there is none, is given to accessibility instead.
        if (!shown.isEmpty()) {
            item_.setAccessibilityLabel(std::nullopt);
        } else {
            item_.setAccessibilityLabel(c.scrollingText.isEmpty() ? displayName_ : c.scrollingText);
        }
        item_.setTitle(shown);
    }
    // Only words can be taken away to make the item narrower, so an icon alone is not checked.
    if (hasReadout()) {
        scheduleNotchCheck();
    }
}

bool StatusBarController::hasReadout() const
{
    // Scrolling text is sent with setLabel rather than setTitle, so scrolling_ is asked as well as
    // the title.
    return !item_.title().isEmpty() || scrolling_;
}

void StatusBarController::scheduleNotchCheck()
{
    const QPointer<StatusBarController> self(this);
    notchCheck_ = clock_.after(notchCheckDelay, [self] {
        if (self) {
            self->collapseIfHiddenByNotch();
        }
    });
}

// Takes one step down per check and schedules another after each but the last. A scrolling line
// with an artist can go to the cut title, then to the song title alone, then to the icon, stopping
// as soon as the item is no longer hidden.
void StatusBarController::collapseIfHiddenByNotch()
{
    if (!item_.hasButton() || !hasReadout() || !item_.isHiddenByNotch()) {
        return;
    }
    if (scrolling_) {
        log(QStringLiteral("menu bar item is under the notch while scrolling; trying the cut title"));
        hideScrollingTitle();
        // Without this suppression the next updateTitle would compose a scrolling title again and
        // put the item back under the notch.
        scrollSuppressedUntil_ = clock_.now() + notchCollapseDuration;
        lastTitleKey_.reset();
        item_.setAccessibilityLabel(std::nullopt);
        item_.setTitle(lastNativeTitle_);
        scheduleNotchCheck();
        return;
    }
    // An updateTitle with an unchanged key may have set the retry title again after it was used.
    // Comparing it with the shown title keeps that step from repeating, so the check goes on to
    // the icon.
    if (narrowRetryTitle_ && *narrowRetryTitle_ != item_.title()) {
        const QString retry = *narrowRetryTitle_;
        narrowRetryTitle_.reset();
        log(QStringLiteral("menu bar item is under the notch with the artist shown; trying the title alone"));
        item_.setTitle(retry);
        scheduleNotchCheck();
        return;
    }
    const auto geometry = item_.buttonGeometry();
    log(QStringLiteral("menu bar item is under the notch at x=%1; showing the icon alone")
            .arg(geometry ? geometry->x() : -1));
    // Until this time compose reports the title as collapsed and updateTitle keeps it empty.
    notchCollapseUntil_ = clock_.now() + notchCollapseDuration;
    item_.setAccessibilityLabel(std::nullopt);
    item_.setTitle({});
}

void StatusBarController::showScrollingTitle(const QString& text, const std::optional<QString>& glyph,
                                             double budget, bool playing)
{
    // Set before ticker_.show, since the labelChanged handler drops labels while this is false and
    // the first one would be lost.
    scrolling_ = true;
    const bool reduceMotion = hooks_.reduceMotion && hooks_.reduceMotion();
    const bool animated = playing && item_.isVisible() && !reduceMotion;
    // The same line keeps its place; a new one reports its first label.
    ticker_.show(text, glyph, budget, [this](const QString& t) { return measure(t); }, animated);
}

void StatusBarController::hideScrollingTitle()
{
    if (!scrolling_) {
        return;
    }
    // Cleared before the ticker, so a label it might still report is ignored.
    scrolling_ = false;
    ticker_.clear();
    // The bars held still for the title: they move again at once, not at
    // the next redraw.
    if (eqStill_ && eqPlaying_) {
        setPlayingAnimation(true, false);
    }
}

void StatusBarController::showMusicNote()
{
    item_.setImage(musicNoteImage(), displayName_);
}

// Chooses between the note (not playing), moving bars, and one still frame (playing with reduced
// motion or a scrolling title). eqRunning_ and eqStill_ are never both true; eqPlaying_ keeps the
// wish so that hideScrollingTitle can start the bars again.
void StatusBarController::setPlayingAnimation(bool playing, bool scrolling)
{
    eqPlaying_ = playing;
    if (!playing) {
        if (!eqRunning_ && !eqStill_) {
            return;
        }
        eqStill_ = false;
        eqRunning_ = false;
        eqTimer_.cancel();
        showMusicNote();
        return;
    }
    const bool reduceMotion = hooks_.reduceMotion && hooks_.reduceMotion();
    if (!reduceMotion && !scrolling) {
        eqStill_ = false;
        // A timer chain is already under way; starting another would advance the phase twice as
        // fast.
        if (eqRunning_) {
            return;
        }
        eqRunning_ = true;
        // eqPhase_ is not reset on a stop, so the bars go on from the frame they had reached.
        item_.setImage(EqualizerFrames::frame(eqPhase_), displayName_);
        scheduleEqualizerTick();
        return;
    }
    eqRunning_ = false;
    eqTimer_.cancel();
    eqStill_ = true;
    item_.setImage(EqualizerFrames::frame(EqualizerFrames::stillFrame), displayName_);
}

void StatusBarController::scheduleEqualizerTick()
{
    const QPointer<StatusBarController> self(this);
    // Each tick arms the next one, and the chain ends when eqRunning_ is false. Without a button
    // the phase stands still but the ticks go on, so the bars move again once the button is back.
    eqTimer_ = clock_.after(Clock::Duration(80), [self] {
        if (!self || !self->eqRunning_) {
            return;
        }
        if (self->item_.hasButton()) {
            self->eqPhase_ = (self->eqPhase_ + 1) % EqualizerFrames::frameCount;
            self->item_.setImage(EqualizerFrames::frame(self->eqPhase_), self->displayName_);
        }
        self->scheduleEqualizerTick();
    });
}

void StatusBarController::log(const QString& message) const
{
    // The hook takes the place of the shared log service; a message never goes to both.
    if (hooks_.log) {
        hooks_.log(message, QStringLiteral("statusbar"));
    } else {
        LogService::shared().log(message, QStringLiteral("statusbar"));
    }
}

} // namespace larkspin
