/*
 * Keeps the state the fan's view draws and turns the pointer events it sends back into one choice
 * callback. The setters emit their signals only on a real change, while raising the generation
 * always signals. `present` and `dismiss` combine the setters for one showing, and both leave
 * clicks off, so `hoverTile` and `clickTile` do nothing until they are enabled again. A click ends
 * in `report`, at once or through a timer, which runs the callback that was set last.
 */
#include "ui/chrome/SourcePickerModel.h"

#include "ui/chrome/Motion.h"
#include "ui/chrome/SourceFanPolicy.h"
#include "ui/chrome/SourceTilePolicy.h"

#include <algorithm>

namespace larkspin {

namespace {

constexpr Clock::Duration kClickReport{90};

QString textOf(const std::optional<PlaybackSource>& source)
{
    return source ? toString(*source) : QString();
}

} // namespace

SourcePickerModel::SourcePickerModel(Clock& clock, const Motion& motion, QObject* parent)
    : QObject(parent), clock_(clock), motion_(motion)
{
}

SourcePickerModel::~SourcePickerModel() = default;

void SourcePickerModel::setTiles(std::vector<Tile> tiles)
{
    // Tiles compare by option and both centres, so the same options laid out at another place
    // still signal.
    if (tiles != tiles_) {
        tiles_ = std::move(tiles);
        emit tilesChanged();
    }
}

QVariantList SourcePickerModel::tilesVariant() const
{
    QVariantList list;
    for (const Tile& tile : tiles_) {
        QVariantMap entry = SourceTilePolicy::toVariant(tile.option);
        entry.insert(QStringLiteral("x"), tile.localCentre.x());
        entry.insert(QStringLiteral("y"), tile.localCentre.y());
        list.append(entry);
    }
    return list;
}

void SourcePickerModel::raiseGeneration()
{
    ++generation_;
    emit generationChanged();
}

void SourcePickerModel::setHoveredSource(std::optional<PlaybackSource> source)
{
    if (source != hovered_) {
        hovered_ = source;
        emit hoveredSourceChanged();
    }
}

void SourcePickerModel::setCurrent(PlaybackSource source)
{
    if (source != current_) {
        current_ = source;
        emit currentChanged();
    }
}

void SourcePickerModel::setClicksEnabled(bool enabled)
{
    if (enabled != clicksEnabled_) {
        clicksEnabled_ = enabled;
        emit clicksEnabledChanged();
    }
}

void SourcePickerModel::present(PlaybackSource current, std::function<void(PlaybackSource)> onSelect,
                                std::vector<Tile> tiles)
{
    setCurrent(current);
    // The old highlight goes before the new tiles arrive, so the view does not draw them with one
    // left from sticky mode.
    setHoveredSource(std::nullopt);
    setClicksEnabled(false);
    raiseGeneration();
    setOnSelect(std::move(onSelect));
    setTiles(std::move(tiles));
}

void SourcePickerModel::dismiss(bool keepTiles)
{
    setHoveredSource(std::nullopt);
    setClicksEnabled(false);
    if (!keepTiles) {
        setTiles({});
    }
}

std::optional<PlaybackSource> SourcePickerModel::sourceAt(QPointF screenPoint) const
{
    // Built in tile order, so the index that comes back also fits `tiles_`.
    std::vector<QPointF> centres;
    centres.reserve(tiles_.size());
    for (const Tile& tile : tiles_) {
        centres.push_back(tile.screenCentre);
    }
    const std::optional<std::size_t> index = SourceFanPolicy::tileAt(centres, screenPoint);
    return index ? std::optional(tiles_[*index].option.source) : std::nullopt;
}

void SourcePickerModel::hoverTile(const QString& source, bool inside)
{
    const std::optional<PlaybackSource> tile = playbackSourceFromString(source);
    if (!clicksEnabled_ || !tile) {
        return;
    }
    // When the pointer goes from A to B and B's enter comes first, A's late leave finds B
    // highlighted and changes nothing.
    if (inside) {
        setHoveredSource(tile);
    } else if (hovered_ == tile) {
        setHoveredSource(std::nullopt);
    }
}

void SourcePickerModel::clickTile(const QString& source)
{
    const std::optional<PlaybackSource> tile = playbackSourceFromString(source);
    if (!clicksEnabled_ || !tile) {
        return;
    }
    if (motion_.reduceMotion()) {
        report(*tile);
        return;
    }
    if (selecting_ != tile) {
        selecting_ = tile;
        emit selectingChanged();
    }
    // Timers that have fired are dropped at the next click, so the list does not grow over the
    // run.
    std::erase_if(reports_, [](const Clock::TimerHandle& timer) { return !timer.isActive(); });
    // Each timer carries its own choice: clicks on two tiles at 0 and 50 ms are reported at 90 and
    // 140 ms. The first report already clears the growth, so the second emits no
    // `selectingChanged`.
    reports_.push_back(clock_.after(kClickReport, [this, chosen = *tile] {
        if (selecting_) {
            selecting_.reset();
            emit selectingChanged();
        }
        report(chosen);
    }));
}

void SourcePickerModel::report(PlaybackSource source)
{
    // Calling an empty std::function would throw, so without a callback the choice is dropped.
    if (onSelect_) {
        // The callback may hide the fan and replace itself: call a copy.
        const std::function<void(PlaybackSource)> onSelect = onSelect_;
        onSelect(source);
    }
}

QString SourcePickerModel::hoveredSourceText() const
{
    return textOf(hovered_);
}

QString SourcePickerModel::selectingText() const
{
    return textOf(selecting_);
}

} // namespace larkspin
