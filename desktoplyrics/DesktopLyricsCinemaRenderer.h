#pragma once

#include "desktoplyrics/DesktopLyricsCinema.h"
#include "desktoplyrics/DesktopLyricsCinemaLayers.h"
#include "desktoplyrics/DesktopLyricsCinemaMotion.h"
#include "desktoplyrics/DesktopLyricsCinemaSlots.h"
#include "desktoplyrics/DesktopLyricsLineMotion.h"
#include "desktoplyrics/DesktopLyricsLineLayer.h"
#include "desktoplyrics/DesktopLyricsLineRaster.h"
#include "desktoplyrics/DesktopLyricsRasterStore.h"
#include "desktoplyrics/DesktopLyricsRendering.h"
#include "desktoplyrics/LayerNode.h"

#include <QMap>
#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace larkspin {

class Clock;

// The desktop lyrics' look on one stage: the lines around the current one in
// slots, in gentle perspective when they flow, moving on springs from slot to
// slot; the current line filling piece by piece in step with the song; dots
// in long gaps; a scrim and a glow behind, coloured for the wallpaper; the
// whole stage fading out some seconds after the last line.
//
// It keeps a tree of layers with their animations; a stage item draws the
// tree and asks for frames while animations run. Rasters are set in type on
// a serial queue of their own; a scene that needs rasters it lacks keeps the
// old picture until they arrive. Times are media times from MediaClock;
// lyric times are projected from the scene's anchor with the wall clock.
// Main thread only.
class DesktopLyricsCinemaRenderer final : public DesktopLyricsRendering {
public:
    using Log = std::function<void(const QString& line)>;

    DesktopLyricsCinemaRenderer(Clock& clock, Log log);
    ~DesktopLyricsCinemaRenderer() override;

    void layout(const DesktopLyricsLayout::Metrics& metrics, double scale) override;
    void show(const DesktopLyricsScene& scene) override;
    void clear() override;
    double fadeOut() override;
    std::optional<QRectF> textBounds() const override;
    int animationCount() const override;

    // What the stage item draws, and the time its animations run in.
    const LayerPtr& rootLayer() const { return layers_.root; }
    const MediaClock& mediaClock() const { return media_; }
    // Called after every change to the tree, for whoever draws it.
    void setTreeChanged(std::function<void()> changed) { treeChanged_ = std::move(changed); }

    // What tests and the benches look at.
    using Layers = DesktopLyricsCinemaLayers;
    const Layers& layers() const { return layers_; }
    const std::map<qint64, std::shared_ptr<DesktopLyricsLineLayer>>& lineLayers() const { return lines_; }
    const std::map<qint64, std::shared_ptr<const DesktopLyricsLineRaster>>& rasters() const { return rasters_.rasters(); }
    qint64 shownIndex() const { return shownIndex_; }
    bool hasContent() const { return hasContent_; }
    bool isLeaving() const { return isLeaving_; }
    QColor fillColour() const;
    bool halo() const { return halo_; }
    // The lyric time the content runs at, at media time t.
    double lyricTimeAt(double mediaTime) const { return clock_.lyricAt(mediaTime); }
    SerialQueue& rasterQueue() { return rasters_.queue(); }

private:
    using LyricClock = DesktopLyricsCinemaMotion::LyricClock;

    enum class Presentation { stacked, oneLine };

    using Assignment = std::map<qint64, DesktopLyricsCinema::Slot>;
    using LinePtr = std::shared_ptr<DesktopLyricsLineLayer>;
    using RasterPtr = std::shared_ptr<const DesktopLyricsLineRaster>;

    // Dispatch, clearing, covering, expiry and fade-out.
    QMatrix4x4 depthPlane() const;
    void clearContent();
    void resumeFromWindows(const DesktopLyricsScene& scene, double lyric, double now, std::size_t signature);
    void scheduleExpiry(const DesktopLyricsScene& scene, double now);
    void fade(double seconds, double now);
    double now() const;
    // The stage's font size over the design size (1 without metrics).
    double designScale() const;
    DesktopLyricsLineLayer* currentLine() const;
    double projectedLyricTime(const DesktopLyricsScene& scene) const;
    void changed() const;

    // Rasters, build, entrance and song change.
    double rasterPixelScale(bool depth) const;
    RasterPtr raster(qint64 index, const DesktopLyricsScene& scene);
    LinePtr line(qint64 index, const DesktopLyricsScene& scene);
    bool awaitRasters(const DesktopLyricsScene& scene, std::size_t signature, bool depth);
    void prefetch(const DesktopLyricsScene& scene);
    void build(const DesktopLyricsScene& scene, double lyric, double now);
    void appear(const DesktopLyricsScene& scene, double now);
    void songChange(const DesktopLyricsScene& scene, double lyric, double now);

    // Slots.
    Assignment assignment(qint64 active, Presentation presentation, std::optional<qint64> lineCount) const;
    QMap<DesktopLyricsCinema::Slot, double> slotTops(const Assignment& assignment) const;
    void place(DesktopLyricsLineLayer& line, DesktopLyricsCinema::Slot slot, double top);
    DesktopLyricsStackShape shape() const;
    // Only with metrics.
    DesktopLyricsCinemaSlots::StageGeometry geometry() const;
    Presentation presentationOf(const DesktopLyricsScene& scene) const;
    double lift() const;

    // Next-line motion and the waiting dots.
    void nextLine(const DesktopLyricsScene& scene, double lyric, double now);
    DesktopLyricsLineMotion::MoveGeometry moveGeometry() const;
    void logLine(const DesktopLyricsScene& scene, double lyric) const;

    // The current line's fill.
    void applyActiveTimeline(const DesktopLyricsScene& scene, double now);

    // Look, dim and cover.
    // linesStay: false when a song change replaces the lines right after,
    // so a halo change leaves them to it instead of setting them again.
    void updateLook(const DesktopLyricsScene& scene, double now, bool crossfade, bool linesStay);
    void dimChanged(bool dimmed, double now);
    void coveredChanged(bool covered, double now);

    Clock& wallClock_;
    MediaClock media_;
    Log log_;
    std::function<void()> treeChanged_;

    Layers layers_;
    std::optional<DesktopLyricsLayout::Metrics> metrics_;
    double scale_ = 2;
    std::optional<DesktopLyricsLineRaster::Fonts> fonts_;
    std::optional<DesktopLyricsScene> scene_;
    std::size_t signature_ = 0;
    qint64 shownIndex_ = -1;
    bool hasContent_ = false;
    bool isCovered_ = false;
    bool isDimmed_ = false;
    LyricClock clock_;
    std::map<qint64, LinePtr> lines_;
    DesktopLyricsColour fillColour_;
    std::optional<DesktopLyricsColour> glowColour_;
    bool halo_ = false;
    bool depthOn_ = false;
    bool isLeaving_ = false;
    std::optional<DesktopLyricsScene> latest_;
    bool staleUnderWindows_ = false;
    bool rastersJustArrived_ = false;

    // Declared last: its queue's jobs finish before anything above goes.
    DesktopLyricsRasterStore rasters_{QStringLiteral("com.quillmarsh.larkspin.desktop-lyrics.raster")};
};

} // namespace larkspin
