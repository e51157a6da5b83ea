#pragma once

// QObject first: moc cannot read <concepts> (pulled in by Clock.h) before Qt's own headers.
#include <QObject>

#include "core/async/Clock.h"
#include "ui/chrome/SourceSwitcherOption.h"

#include <QPointF>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>
#include <vector>

namespace larkspin {

class Motion;

// What the source fan draws: its laid-out tiles, the highlighted one, the
// current source's dot, and whether the tiles take the pointer (the source
// button's sticky mode). The button writes the highlight and the clicks
// flag; the fan's view reports hover and clicks back here. A click grows
// its tile for 90 ms before it is reported (at once under reduce motion).
// Main thread.
class SourcePickerModel : public QObject {
    Q_OBJECT
    // In option order: {source, icon, isAvailable, name, tooltip, x, y}, x
    // and y the centre in the window (top-left origin).
    Q_PROPERTY(QVariantList tiles READ tilesVariant NOTIFY tilesChanged)
    // Raised by each showing; the view replays its entrance on a change.
    Q_PROPERTY(int generation READ generation NOTIFY generationChanged)
    // Stored texts; empty for none.
    Q_PROPERTY(QString hoveredSource READ hoveredSourceText NOTIFY hoveredSourceChanged)
    Q_PROPERTY(QString current READ currentText NOTIFY currentChanged)
    Q_PROPERTY(bool clicksEnabled READ clicksEnabled NOTIFY clicksEnabledChanged)
    // The clicked tile, grown until its choice is reported; empty for none.
    Q_PROPERTY(QString selecting READ selectingText NOTIFY selectingChanged)

public:
    struct Tile {
        SourceSwitcherOption option;
        // In the window, top-left origin, y down.
        QPointF localCentre;
        // On screen, bottom-left origin, y up.
        QPointF screenCentre;
        bool operator==(const Tile&) const = default;
    };

    SourcePickerModel(Clock& clock, const Motion& motion, QObject* parent = nullptr);
    ~SourcePickerModel() override;

    const std::vector<Tile>& tiles() const { return tiles_; }
    void setTiles(std::vector<Tile> tiles);
    QVariantList tilesVariant() const;
    int generation() const { return generation_; }
    void raiseGeneration();
    std::optional<PlaybackSource> hoveredSource() const { return hovered_; }
    void setHoveredSource(std::optional<PlaybackSource> source);
    PlaybackSource current() const { return current_; }
    void setCurrent(PlaybackSource source);
    bool clicksEnabled() const { return clicksEnabled_; }
    void setClicksEnabled(bool enabled);
    void setOnSelect(std::function<void(PlaybackSource)> onSelect) { onSelect_ = std::move(onSelect); }
    std::optional<PlaybackSource> selecting() const { return selecting_; }

    // A showing: the current source, no highlight, clicks off, a new
    // generation, the new choice callback, then the laid-out tiles.
    void present(PlaybackSource current, std::function<void(PlaybackSource)> onSelect, std::vector<Tile> tiles);
    // Hover and clicks off; the tiles go unless `keepTiles`.
    void dismiss(bool keepTiles);

    // The tile at a screen point (y up): the nearest centre within 22 pt,
    // the earlier tile on a tie.
    std::optional<PlaybackSource> sourceAt(QPointF screenPoint) const;

    // The view's pointer, honoured only while clicks are enabled: entering a
    // tile highlights it, leaving clears the highlight only if it is still
    // that tile's.
    Q_INVOKABLE void hoverTile(const QString& source, bool inside);
    Q_INVOKABLE void clickTile(const QString& source);

    QString hoveredSourceText() const;
    QString currentText() const { return toString(current_); }
    QString selectingText() const;

signals:
    void tilesChanged();
    void generationChanged();
    void hoveredSourceChanged();
    void currentChanged();
    void clicksEnabledChanged();
    void selectingChanged();

private:
    void report(PlaybackSource source);

    Clock& clock_;
    const Motion& motion_;
    std::vector<Tile> tiles_;
    int generation_ = 0;
    std::optional<PlaybackSource> hovered_;
    PlaybackSource current_ = PlaybackSource::youtube;
    bool clicksEnabled_ = false;
    std::function<void(PlaybackSource)> onSelect_;
    std::optional<PlaybackSource> selecting_;
    // The delayed reports of clicks: none is cancelled by a later click.
    std::vector<Clock::TimerHandle> reports_;
};

} // namespace larkspin
