/*
 * Sets lyric lines in type, either at once or on a serial queue, and keeps the results by line
 * index under a single key. Queued results return to the main thread through onNextTurn and are
 * checked there: a batch must still be the newest one, a prefetch must still match the store's
 * key. A change of key empties the rasters and the prefetch marks together, so results made under
 * different conditions never share the map.
 */
#include "desktoplyrics/DesktopLyricsRasterStore.h"

#include "core/async/NextTurn.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QStringList>

namespace larkspin {

namespace {

// 2 becomes "2.0" and 1.5 stays as it is. A text with an exponent, and "inf" or "nan", which both
// contain an n, gets no suffix.
QString keyNumber(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1Char('n'))) {
        text += QStringLiteral(".0");
    }
    return text;
}

DesktopLyricsRasterStore::RasterPtr make(const QString& text, const DesktopLyricsRasterStore::Inputs& in)
{
    std::optional<DesktopLyricsLineRaster> made =
        DesktopLyricsLineRaster::make(text, in.fonts, in.fontSize, in.tracking, in.maxTextWidth, in.pixelScale, in.halo);
    return made ? std::make_shared<const DesktopLyricsLineRaster>(std::move(*made)) : nullptr;
}

} // namespace

QString DesktopLyricsRasterStore::key(const std::optional<DesktopLyricsLayout::Metrics>& metrics,
                                      std::size_t signature, double pixelScale, bool halo)
{
    if (!metrics) {
        return {};
    }
    return QStringList{QString::number(signature),
                       metrics->fontStyle == DesktopLyricsFontStyle::serif ? QStringLiteral("serif")
                                                                           : QStringLiteral("sans"),
                       keyNumber(metrics->fontSize), keyNumber(metrics->maxTextWidth), keyNumber(pixelScale),
                       halo ? QStringLiteral("true") : QStringLiteral("false")}
        .join(QLatin1Char('|'));
}

std::optional<DesktopLyricsRasterStore::Inputs> DesktopLyricsRasterStore::inputs(
    const std::optional<DesktopLyricsLayout::Metrics>& metrics, const std::optional<DesktopLyricsLineRaster::Fonts>& fonts,
    double pixelScale, bool halo)
{
    if (!metrics || !fonts) {
        return std::nullopt;
    }
    return Inputs{*fonts, metrics->fontSize, metrics->tracking, metrics->maxTextWidth, pixelScale, halo};
}

DesktopLyricsRasterStore::DesktopLyricsRasterStore(QString queueLabel) : queue_(std::move(queueLabel)) {}

// A running batch is left alone here; when it arrives it brings its own key with it.
void DesktopLyricsRasterStore::takeKey(const QString& key)
{
    if (key != key_) {
        rasters_.clear();
        prefetching_.clear();
        key_ = key;
    }
}

DesktopLyricsRasterStore::RasterPtr DesktopLyricsRasterStore::raster(qint64 index, const QString& text,
                                                                     const QString& key, const Inputs& inputs)
{
    takeKey(key);
    // A hit is returned without comparing text or inputs, so the key has to stand for both.
    if (const auto found = rasters_.find(index); found != rasters_.end()) {
        return found->second;
    }
    // A line built before its raster arrived is set at once rather than left out.
    RasterPtr made = make(text, inputs);
    if (made) {
        rasters_[index] = made;
    } else {
        rasters_.erase(index);
    }
    // A failure is not remembered: the next call for this index tries again.
    return made;
}

bool DesktopLyricsRasterStore::holds(qint64 index, const QString& key) const
{
    return key == key_ && rasters_.contains(index);
}

bool DesktopLyricsRasterStore::batchRunningFor(const QString& key) const
{
    return drawing_ && drawing_->key == key;
}

void DesktopLyricsRasterStore::cancelBatch() { drawing_.reset(); }

void DesktopLyricsRasterStore::startBatch(std::vector<std::pair<qint64, QString>> jobs, const QString& key,
                                          const Inputs& inputs, std::function<void()> arrived)
{
    // Replacing the batch retires the one before it. Its jobs still run to their end on the queue,
    // but its id no longer matches when they arrive. The key alone could not tell apart two
    // batches started under the same key.
    drawing_ = Batch{key, ++drawingID_};
    // The job works on its copies and only passes `self` along; the pointer is first used on the
    // main thread, after `alive` has been checked.
    queue_.async([jobs = std::move(jobs), inputs, key, id = drawingID_, arrived = std::move(arrived),
                  alive = QPointer<QObject>(&alive_), self = this] {
        std::vector<std::pair<qint64, RasterPtr>> made;
        for (const auto& [index, text] : jobs) {
            if (RasterPtr raster = make(text, inputs)) {
                made.emplace_back(index, std::move(raster));
            }
        }
        onNextTurn(QCoreApplication::instance(), [alive, self, key, id, made = std::move(made), arrived] {
            if (!alive || !self->drawing_ || self->drawing_->id != id) {
                return;
            }
            // Emptied before the callback runs, so that `arrived` sees no batch running and can
            // start the next one.
            self->drawing_.reset();
            self->takeKey(key);
            for (const auto& [index, raster] : made) {
                // try_emplace leaves a raster in place that raster() made for the same key while
                // the batch was running.
                self->rasters_.try_emplace(index, raster);
            }
            // Called even when no raster came out, so whoever waits for the batch is not left
            // waiting.
            arrived();
        });
    });
}

void DesktopLyricsRasterStore::prefetch(qint64 index, const QString& text, const Inputs& inputs,
                                        std::function<bool(qint64)> keep)
{
    // Marked before the job is queued, so prefetching() answers true until the result arrives or
    // the key changes.
    prefetching_.insert(index);
    queue_.async([index, text, inputs, key = key_, keep = std::move(keep), alive = QPointer<QObject>(&alive_),
                  self = this] {
        RasterPtr made = make(text, inputs);
        onNextTurn(QCoreApplication::instance(), [alive, self, index, key, keep, made = std::move(made)] {
            // Under another key there is no mark to take back: takeKey and clear empty the marks
            // whenever they change the key.
            if (!alive || self->key_ != key) {
                return;
            }
            // The mark goes whether or not the raster is kept; otherwise this index would look as
            // if it were still on its way.
            self->prefetching_.remove(index);
            if (made && !self->rasters_.contains(index) && keep(index)) {
                self->rasters_[index] = made;
            }
        });
    });
}

void DesktopLyricsRasterStore::keepOnly(qint64 first, qint64 last)
{
    // Both ends are kept. Prefetches under way are not touched; their `keep` decides when they
    // arrive.
    std::erase_if(rasters_, [&](const auto& entry) { return entry.first < first || entry.first > last; });
}

// A running batch is not stopped by this and would fill the store again under its own key;
// cancelBatch is what prevents that.
void DesktopLyricsRasterStore::clear()
{
    rasters_.clear();
    prefetching_.clear();
    key_.clear();
}

} // namespace larkspin
