/*
 * Turns one button's press, move and release into a tap, a choice or open tiles. `press` starts
 * the hold timer; if it fires, `openFan` shows the shared fan window or falls back to inline
 * tiles, and later moves go to `slide`. `release` then chooses a tile, enters sticky mode or,
 * without a hold, reports a tap. Choices go through `collapse` before `choose`, so the tiles are
 * closed when `selected` is emitted. The services are looked up at each use and may lack a clock
 * or a fan.
 */
#include "ui/chrome/SourceSwitcherMachine.h"

#include "ui/chrome/SourceFan.h"
#include "ui/chrome/SourceFanPolicy.h"
#include "ui/chrome/SourcePickerModel.h"
#include "ui/chrome/SourceTilePolicy.h"

#include <QLineF>
#include <QQmlEngine>

namespace larkspin {

namespace {

// The services of one engine, its child.
class SourceSwitcherBackend : public QObject {
public:
    SourceSwitcherBackend(SourceSwitcherServices services, QQmlEngine& engine)
        : QObject(&engine), services(std::move(services))
    {
        // `of` finds the object by this name alone: without Q_OBJECT, findChild cannot tell this
        // class from another QObject child of the engine.
        setObjectName(QStringLiteral("sourceSwitcherServices"));
    }

    static SourceSwitcherBackend* of(const QQmlEngine* engine)
    {
        if (!engine) {
            return nullptr;
        }
        return engine->findChild<SourceSwitcherBackend*>(QStringLiteral("sourceSwitcherServices"),
                                                         Qt::FindDirectChildrenOnly);
    }

    SourceSwitcherServices services;
};

double distance(QPointF a, QPointF b)
{
    return QLineF(a, b).length();
}

} // namespace

void installSourceSwitcherServices(QQmlEngine& engine, SourceSwitcherServices services)
{
    // The old services go first, so a lookup finds just one object. References returned by
    // `services()` end here and must not be kept across this call.
    delete SourceSwitcherBackend::of(&engine);
    new SourceSwitcherBackend(std::move(services), engine);
}

SourceSwitcherMachine::SourceSwitcherMachine(QObject* parent) : QObject(parent) {}

SourceSwitcherMachine::SourceSwitcherMachine(SourceSwitcherServices services, QObject* parent)
    : QObject(parent), services_(std::move(services))
{
}

SourceSwitcherMachine::~SourceSwitcherMachine()
{
    // The fan is shared by the buttons, so it is hidden only if this one has its tiles in it.
    if (usingChildWindow_ && services().fan) {
        services().fan->hide();
    }
}

const SourceSwitcherServices& SourceSwitcherMachine::services() const
{
    if (services_) {
        return *services_;
    }
    // A button made by QML: its engine's services, asked each time, so the
    // app can install them after the scene is made and take them back
    // before the fan goes.
    if (const SourceSwitcherBackend* backend = SourceSwitcherBackend::of(qmlEngine(this))) {
        return backend->services;
    }
    // With neither clock nor fan, presses still work as taps. Static, because a reference to it is
    // returned.
    static const SourceSwitcherServices none;
    return none;
}

void SourceSwitcherMachine::setCurrent(const QString& source)
{
    const std::optional<PlaybackSource> next = playbackSourceFromString(source);
    if (!next || *next == current_) {
        return;
    }
    current_ = *next;
    if (usingChildWindow_ && services().fan) {
        services().fan->model().setCurrent(current_);
    }
    emit currentChanged();
    collapse();
}

void SourceSwitcherMachine::setOptions(const QVariantList& options)
{
    if (options == optionsVariant_) {
        return;
    }
    optionsVariant_ = options;
    options_.clear();
    // Entries with an unknown source are skipped, so `options_` can be shorter than the list
    // given; tile indexes count in `options_`.
    for (const QVariant& entry : options) {
        const QVariantMap map = entry.toMap();
        if (const std::optional<PlaybackSource> source =
                playbackSourceFromString(map.value(QStringLiteral("source")).toString())) {
            options_.push_back({*source, map.value(QStringLiteral("icon")).toString(),
                                map.value(QStringLiteral("isAvailable")).toBool()});
        }
    }
    emit optionsChanged();
}

QVariantList SourceSwitcherMachine::inlineTiles() const
{
    QVariantList tiles;
    for (std::size_t i = 0; i < options_.size(); ++i) {
        QVariantMap tile = SourceTilePolicy::toVariant(options_[i]);
        const QPointF offset = SourceFanPolicy::inlineOffset(i, options_.size());
        tile.insert(QStringLiteral("x"), offset.x());
        tile.insert(QStringLiteral("y"), offset.y());
        tiles.append(tile);
    }
    return tiles;
}

QString SourceSwitcherMachine::hoveredSourceText() const
{
    return hovered_ ? toString(*hovered_) : QString();
}

void SourceSwitcherMachine::press(QPointF globalPoint, QRectF buttonOnScreen, QWindow* window)
{
    // A second press during the first is ignored and leaves its start point and timer alone.
    if (pressing_) {
        return;
    }
    pressing_ = true;
    longPressed_ = false;
    pressAt_ = globalPoint;
    pointer_ = globalPoint;
    buttonOnScreen_ = buttonOnScreen;
    window_ = window;
    // Without a clock no hold can complete, and each release counts as a click.
    if (Clock* clock = services().clock) {
        holdTimer_ = clock->after(holdTime, [this] { longPressed(); });
    }
}

void SourceSwitcherMachine::move(QPointF globalPoint)
{
    if (!pressing_) {
        return;
    }
    pointer_ = globalPoint;
    // From (100, 100), a move to (106, 108) is exactly 10 away and keeps the press; (107, 108) is
    // about 10.6 away and ends it.
    if (!longPressed_) {
        // Moving away before the hold completes is not a hold, nor a click.
        if (distance(globalPoint, pressAt_) > pressSlop) {
            // The press is over, so the release that follows is ignored and sends no tap.
            endGesture();
        }
        return;
    }
    slide(globalPoint);
}

void SourceSwitcherMachine::release(QPointF globalPoint)
{
    if (!pressing_) {
        return;
    }
    // Read first, because `endGesture` clears it.
    const bool held = longPressed_;
    endGesture();
    if (!held) {
        // A click: it closes sticky tiles, else it is the owner's tap.
        const bool wasSticky = stickyOpen_;
        collapse();
        if (!wasSticky) {
            emit tapped();
        }
        return;
    }
    if (!holdActive_) {
        return;
    }
    // The release point counts as a last move, so a slide that crosses the threshold only here
    // still chooses instead of going sticky.
    slide(globalPoint);
    if (!dragMoved_) {
        enterStickyMode();
        return;
    }
    // A slide that left every tile still chooses the last one it touched.
    std::optional<PlaybackSource> candidate = currentHover(globalPoint);
    if (!candidate) {
        candidate = lastTouched_;
    }
    // `collapse` clears the highlight and the last touched tile, so the choice is already in a
    // local copy.
    collapse();
    if (candidate) {
        choose(*candidate);
    }
}

void SourceSwitcherMachine::cancel()
{
    if (!pressing_) {
        return;
    }
    // A press taken away before its hold completes leaves sticky tiles open; only a held fan
    // closes.
    const bool held = longPressed_;
    endGesture();
    if (held && holdActive_) {
        collapse();
    }
}

void SourceSwitcherMachine::chooseInline(const QString& source)
{
    const std::optional<PlaybackSource> tile = playbackSourceFromString(source);
    // The fan window's tiles report through the callback given to `show`, not through here.
    if (!stickyOpen_ || usingChildWindow_ || !tile) {
        return;
    }
    collapse();
    choose(*tile);
}

void SourceSwitcherMachine::collapse()
{
    stickyTimer_.cancel();
    // A change of source or the button going away mid-press ends the press too.
    endGesture();
    // The state is copied and cleared before the fan hides and the signal goes out, so a handler
    // that calls back finds the machine at rest. At rest already, nothing is emitted.
    const bool wasUsing = usingChildWindow_;
    const bool changed = holdActive_ || stickyOpen_ || hovered_ || usingChildWindow_;
    holdActive_ = false;
    stickyOpen_ = false;
    hovered_.reset();
    lastTouched_.reset();
    dragMoved_ = false;
    slideStart_.reset();
    usingChildWindow_ = false;
    if (wasUsing && services().fan) {
        services().fan->hide();
    }
    if (changed) {
        emit stateChanged();
    }
}

void SourceSwitcherMachine::longPressed()
{
    longPressed_ = true;
    if (!holdActive_) {
        openFan();
    }
}

void SourceSwitcherMachine::openFan()
{
    holdActive_ = true;
    play(HapticPattern::levelChange);
    hovered_.reset();
    lastTouched_.reset();
    dragMoved_ = false;
    // The slide is measured from where the pointer is as the tiles open.
    slideStart_ = pointer_;
    const bool wasUsing = usingChildWindow_;
    usingChildWindow_ = false;
    SourceFan* fan = services().fan;
    if (fan) {
        // The fan keeps the callback and may run it late, after a click's delay, when this button
        // could be gone; the guarded pointer then turns it into nothing.
        QPointer<SourceSwitcherMachine> self(this);
        usingChildWindow_ = fan->show(options_, current_, buttonOnScreen_, window_, [self](PlaybackSource source) {
            if (self) {
                self->collapse();
                self->choose(source);
            }
        });
    }
    // Held again from sticky mode where the fan no longer fits: the old
    // fan goes, the inline tiles come.
    if (wasUsing && !usingChildWindow_ && fan) {
        fan->hide();
    }
    emit stateChanged();
}

void SourceSwitcherMachine::slide(QPointF globalPoint)
{
    if (!slideStart_) {
        slideStart_ = globalPoint;
    }
    // Sliding stays on once begun, even if the pointer comes back. From (200, 50), reaching (203,
    // 54) is exactly 5 away and starts it; until then no tile is highlighted, even under the
    // pointer.
    if (!dragMoved_ && distance(globalPoint, *slideStart_) >= slideThreshold) {
        dragMoved_ = true;
    }
    const std::optional<PlaybackSource> candidate = dragMoved_ ? currentHover(globalPoint) : std::nullopt;
    if (candidate == hovered_) {
        return;
    }
    // Felt on entering a tile, not on leaving one for empty space.
    if (candidate) {
        play(HapticPattern::alignment);
    }
    hovered_ = candidate;
    if (candidate) {
        lastTouched_ = candidate;
    }
    if (usingChildWindow_ && services().fan) {
        services().fan->model().setHoveredSource(candidate);
    }
    emit stateChanged();
}

std::optional<PlaybackSource> SourceSwitcherMachine::currentHover(QPointF globalPoint)
{
    if (!isOpen()) {
        return std::nullopt;
    }
    if (usingChildWindow_) {
        const SourceFan* fan = services().fan;
        // The services can be taken back while the tiles are open; then no tile is hit.
        return fan ? fan->sourceAt(globalPoint) : std::nullopt;
    }
    // The pointer is made relative to the button as it stood at the press: with its corner at
    // (300, 20), a pointer at (313, 33) becomes (13, 13), the centre of the 26 pt button.
    const std::optional<std::size_t> index =
        SourceFanPolicy::inlineTileAt(options_.size(), globalPoint - buttonOnScreen_.topLeft(), buttonSide);
    return index ? std::optional(options_[*index].source) : std::nullopt;
}

void SourceSwitcherMachine::enterStickyMode()
{
    // Both flags change before the one signal below, so the view does not see the tiles closed in
    // between.
    holdActive_ = false;
    stickyOpen_ = true;
    hovered_.reset();
    lastTouched_.reset();
    if (usingChildWindow_ && services().fan) {
        services().fan->model().setHoveredSource(std::nullopt);
        services().fan->model().setClicksEnabled(true);
    }
    // After a second hold out of sticky mode the earlier timer may still run; cancelling it gives
    // the tiles their full time again.
    stickyTimer_.cancel();
    if (Clock* clock = services().clock) {
        stickyTimer_ = clock->after(stickyTime, [this] { collapse(); });
    }
    emit stateChanged();
}

void SourceSwitcherMachine::choose(PlaybackSource source)
{
    // Choosing the current source just closes the tiles, which the callers have already done.
    if (source == current_) {
        return;
    }
    play(HapticPattern::generic);
    // `current_` is not changed here: it follows when the owner writes the `current` property.
    emit selected(toString(source));
}

void SourceSwitcherMachine::endGesture()
{
    pressing_ = false;
    longPressed_ = false;
    // Left running, the timer would open the tiles after the press had ended.
    holdTimer_.cancel();
}

void SourceSwitcherMachine::play(HapticPattern pattern)
{
    services().haptics.play(pattern);
}

} // namespace larkspin
