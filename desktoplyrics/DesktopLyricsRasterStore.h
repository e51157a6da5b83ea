#pragma once

#include "core/async/SerialQueue.h"
#include "desktoplyrics/DesktopLyricsLayout.h"
#include "desktoplyrics/DesktopLyricsLineRaster.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace larkspin {

// The line rasters one stage keeps, by line index, all made under one key
// (the text of every condition a raster depends on, so that rasters made
// under others are never mixed in), and the serial queue that sets them in
// type off the main thread. A batch is what a scene waits for; only the
// newest batch is taken in. Main thread, but for the jobs on the queue,
// which read only what was copied for them.
class DesktopLyricsRasterStore {
public:
    using RasterPtr = std::shared_ptr<const DesktopLyricsLineRaster>;

    // What making a raster needs, copied when a job starts.
    struct Inputs {
        DesktopLyricsLineRaster::Fonts fonts;
        double fontSize = 0;
        double tracking = 0;
        double maxTextWidth = 0;
        double pixelScale = 1;
        bool halo = false;
    };

    // "" without metrics; else the lines' signature, the font style, size
    // and widest row, the pixel scale and the halo, joined by "|", numbers
    // in their shortest form with a digit after the point ("2.0").
    static QString key(const std::optional<DesktopLyricsLayout::Metrics>& metrics, std::size_t signature,
                       double pixelScale, bool halo);

    // What a stage's rasters are made with; none without metrics or fonts.
    static std::optional<Inputs> inputs(const std::optional<DesktopLyricsLayout::Metrics>& metrics,
                                        const std::optional<DesktopLyricsLineRaster::Fonts>& fonts, double pixelScale,
                                        bool halo);

    explicit DesktopLyricsRasterStore(QString queueLabel);

    // The raster of `index` under `key`, made at once when the store has
    // none; another key empties the store first. None when no raster comes out.
    RasterPtr raster(qint64 index, const QString& text, const QString& key, const Inputs& inputs);
    bool holds(qint64 index, const QString& key) const;

    // Makes the jobs' rasters on the queue; `arrived` runs on the main
    // thread with them stored, unless a newer batch or cancelBatch came
    // first.
    void startBatch(std::vector<std::pair<qint64, QString>> jobs, const QString& key, const Inputs& inputs,
                    std::function<void()> arrived);
    bool batchRunningFor(const QString& key) const;
    void cancelBatch();

    // Makes one line's raster ahead under the store's key; it is kept when it
    // arrives under the same key, the index has none yet and `keep` agrees.
    void prefetch(qint64 index, const QString& text, const Inputs& inputs, std::function<bool(qint64)> keep);
    bool prefetching(qint64 index) const { return prefetching_.contains(index); }

    void keepOnly(qint64 first, qint64 last);
    // The rasters go; the key stays.
    void dropRasters() { rasters_.clear(); }
    // Rasters, prefetches and key go.
    void clear();

    const std::map<qint64, RasterPtr>& rasters() const { return rasters_; }
    SerialQueue& queue() { return queue_; }

private:
    struct Batch {
        QString key;
        int id = 0;
    };

    void takeKey(const QString& key);

    std::map<qint64, RasterPtr> rasters_;
    QString key_;
    QSet<qint64> prefetching_;
    std::optional<Batch> drawing_;
    int drawingID_ = 0;
    // Declared last: the queue's jobs finish before anything above goes, and
    // arrivals check `alive_` before they touch the store.
    QObject alive_;
    SerialQueue queue_;
};

} // namespace larkspin
