#pragma once

// QObject first: moc cannot read <concepts> (pulled in by Clock.h) before Qt's own headers.
#include <QObject>
#include <QPointer>

#include "core/async/Clock.h"
#include "platform/Haptics.h"
#include "ui/chrome/SourceSwitcherOption.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVariantList>

#include <optional>
#include <vector>

class QQmlEngine;
class QWindow;

namespace larkspin {

class SourceFan;

// What every source button of one QML engine shares: the clock its hold and
// sticky timers run on, the haptics gate and the app's source fan (none: the
// buttons always draw their inline tiles).
struct SourceSwitcherServices {
    Clock* clock = nullptr;
    Haptics haptics;
    SourceFan* fan = nullptr;
};
// Gives the engine's source buttons their services, replacing any before;
// the clock and the fan must outlive the engine, or be replaced first.
void installSourceSwitcherServices(QQmlEngine& engine, SourceSwitcherServices services);

// The source button's behaviour, fed the pointer in global screen
// coordinates: a click asks its owner to switch (`tapped`); holding for
// 0.3 s opens the source tiles (the fan window, else inline tiles over the
// button) and sliding onto a tile and letting go chooses it (`selected`);
// letting go without sliding leaves the tiles open for clicks, for 6 s at
// most (sticky). Moving 10 pt before the hold completes cancels the press.
// A change of the current source and the button's going away close the
// tiles. Main thread.
class SourceSwitcherMachine : public QObject {
    Q_OBJECT
    // The owner's values: the selected source's stored text and the offered
    // sources ({source, icon, isAvailable, ...} as PanelSourceSwitching gives them).
    Q_PROPERTY(QString current READ current WRITE setCurrent NOTIFY currentChanged)
    Q_PROPERTY(QVariantList options READ options WRITE setOptions NOTIFY optionsChanged)
    // The inline tiles: the options with {x, y}, each tile's centre offset
    // from the button's centre (y down).
    Q_PROPERTY(QVariantList inlineTiles READ inlineTiles NOTIFY optionsChanged)
    // The tiles are open: held, or sticky.
    Q_PROPERTY(bool open READ isOpen NOTIFY stateChanged)
    Q_PROPERTY(bool holdActive READ holdActive NOTIFY stateChanged)
    Q_PROPERTY(bool stickyOpen READ stickyOpen NOTIFY stateChanged)
    // The fan window shows the tiles; else the button draws them inline.
    Q_PROPERTY(bool usingChildWindow READ usingChildWindow NOTIFY stateChanged)
    // The tile under the sliding pointer; empty for none.
    Q_PROPERTY(QString hoveredSource READ hoveredSourceText NOTIFY stateChanged)

public:
    // For QML: the services come from the engine (installSourceSwitcherServices).
    explicit SourceSwitcherMachine(QObject* parent = nullptr);
    SourceSwitcherMachine(SourceSwitcherServices services, QObject* parent = nullptr);
    ~SourceSwitcherMachine() override;

    static constexpr Clock::Duration holdTime{300};
    static constexpr Clock::Duration stickyTime{6000};
    static constexpr double pressSlop = 10;
    static constexpr double slideThreshold = 5;
    static constexpr double buttonSide = 26;

    QString current() const { return toString(current_); }
    void setCurrent(const QString& source);
    QVariantList options() const { return optionsVariant_; }
    void setOptions(const QVariantList& options);
    QVariantList inlineTiles() const;
    bool isOpen() const { return holdActive_ || stickyOpen_; }
    bool holdActive() const { return holdActive_; }
    bool stickyOpen() const { return stickyOpen_; }
    bool usingChildWindow() const { return usingChildWindow_; }
    std::optional<PlaybackSource> hoveredSource() const { return hovered_; }
    QString hoveredSourceText() const;

    // The pointer on the button. `press` also gives where the button is on
    // screen and the window it is in (none: the inline tiles are used).
    Q_INVOKABLE void press(QPointF globalPoint, QRectF buttonOnScreen, QWindow* window);
    Q_INVOKABLE void move(QPointF globalPoint);
    Q_INVOKABLE void release(QPointF globalPoint);
    // The press was taken away (another item grabbed the pointer).
    Q_INVOKABLE void cancel();
    // An inline tile clicked; only while sticky.
    Q_INVOKABLE void chooseInline(const QString& source);
    // Back to rest: the tiles close, the fan window hides.
    Q_INVOKABLE void collapse();

signals:
    void currentChanged();
    void optionsChanged();
    void stateChanged();
    // A click outside sticky mode: the owner switches as it sees fit.
    void tapped();
    // A source other than the current one was chosen.
    void selected(const QString& source);

private:
    const SourceSwitcherServices& services() const;
    void longPressed();
    void openFan();
    void slide(QPointF globalPoint);
    std::optional<PlaybackSource> currentHover(QPointF globalPoint);
    void enterStickyMode();
    void choose(PlaybackSource source);
    void endGesture();
    void play(HapticPattern pattern);

    // Given by the C++ constructor; else the engine's.
    std::optional<SourceSwitcherServices> services_;
    PlaybackSource current_ = PlaybackSource::youtube;
    QVariantList optionsVariant_;
    std::vector<SourceSwitcherOption> options_;

    // The press in progress.
    bool pressing_ = false;
    bool longPressed_ = false;
    QPointF pressAt_;
    QPointF pointer_;
    QRectF buttonOnScreen_;
    QPointer<QWindow> window_;
    Clock::TimerHandle holdTimer_;

    bool holdActive_ = false;
    bool stickyOpen_ = false;
    bool usingChildWindow_ = false;
    std::optional<PlaybackSource> hovered_;
    // The last tile the slide touched: the highlight goes when the pointer
    // leaves the tiles, the choice stays.
    std::optional<PlaybackSource> lastTouched_;
    std::optional<QPointF> slideStart_;
    bool dragMoved_ = false;
    Clock::TimerHandle stickyTimer_;
};

} // namespace larkspin
