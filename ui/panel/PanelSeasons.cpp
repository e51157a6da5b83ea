/*
 * Keeps one reading of the seasonal layers and announces how it changes. The model's signals lead
 * to update(), which reads again, compares the result with the kept reading and emits when they
 * differ; the getters answer from the kept reading. Crossing midnight takes a separate path that
 * raises the tick, which goes into the moment key. The decoration lists are not kept: they are
 * built from the kept plan on each call, for the size asked.
 */
#include "ui/panel/PanelSeasons.h"

#include "ui/panel/MiniPlayerModel.h"
#include "ui/panel/PanelLyricsCoordinator.h"
#include "ui/panel/SeasonalLayersPolicy.h"

namespace larkspin {

namespace Layers = SeasonalLayersPolicy;

namespace {

QVariantList toVariant(const std::vector<Layers::Placement>& layer)
{
    QVariantList out;
    for (const Layers::Placement& p : layer) {
        // Copying the decoration's own arguments first means the five keys inserted below replace
        // any argument of the same name.
        QVariantMap m = p.args;
        m.insert(QStringLiteral("kind"), p.kind);
        m.insert(QStringLiteral("x"), p.frame.x());
        m.insert(QStringLiteral("y"), p.frame.y());
        m.insert(QStringLiteral("width"), p.frame.width());
        m.insert(QStringLiteral("height"), p.frame.height());
        out.push_back(m);
    }
    return out;
}

} // namespace

PanelSeasons::PanelSeasons(MiniPlayerModel& model, Clock& clock, SeasonalZone zone, QObject* parent)
    : QObject(parent)
    , model_(model)
    , midnight_(clock, std::move(zone))
{
    // The tick is not a field of Reading, so this sends changed without comparing. It must go up
    // before read(), which puts it into the moment key.
    connect(&midnight_, &NewYearMidnightWatch::crossed, this, [this] {
        ++midnightTick_;
        reading_ = read();
        emit changed();
    });
    connect(&model_, &MiniPlayerModel::inputsChanged, this, &PanelSeasons::update);
    connect(&model_, &MiniPlayerModel::reduceMotionChanged, this, &PanelSeasons::update);
    connect(&model_, &MiniPlayerModel::lyricsCoordinatorChanged, this, &PanelSeasons::followLyricsCoordinator);
    // Also takes the first reading and sets the midnight watch, through update().
    followLyricsCoordinator();
}

void PanelSeasons::followLyricsCoordinator()
{
    // Without this a replaced coordinator that is still alive would go on triggering updates. On
    // the first call the handle is empty and nothing is disconnected.
    disconnect(lyricsMode_);
    if (auto* lyrics = qobject_cast<PanelLyricsCoordinator*>(model_.lyricsCoordinator())) {
        lyricsMode_ = connect(lyrics, &PanelLyricsCoordinator::artworkLyricsModeChanged, this, &PanelSeasons::update);
    }
    update();
}

bool PanelSeasons::artworkLyricsMode() const
{
    const auto* lyrics = qobject_cast<const PanelLyricsCoordinator*>(model_.lyricsCoordinator());
    return lyrics && lyrics->artworkLyricsMode();
}

PanelSeasons::Reading PanelSeasons::read() const
{
    const PanelInputs& in = model_.inputs();
    Reading r;
    r.plan = Layers::panelPlan(in, model_.reduceMotion());
    r.layout = in.layout;
    r.running = Layers::running(r.plan, in.isPanelVisible);
    r.momentKey = SeasonalPolicy::momentKey(model_.artworkTrackIdentity(), midnightTick_);
    r.back = Layers::backLayerShown(r.plan, in.layout, in.searchPaneOpen);
    r.front = Layers::frontLayerShown(r.plan, in.searchPaneOpen, artworkLyricsMode());
    return r;
}

void PanelSeasons::update()
{
    // Set ahead of the early return, so the watch follows the season even when the reading comes
    // out equal.
    midnight_.setActive(model_.inputs().winterSeason == SeasonalPolicy::Season::newYear);
    Reading next = read();
    if (next == reading_) {
        return;
    }
    // Worked out before the move overwrites the old reading. If just running or a shown flag
    // flipped, the revision stays and changed goes out alone.
    const bool otherLayers = next.plan != reading_.plan || next.layout != reading_.layout;
    reading_ = std::move(next);
    if (otherLayers) {
        ++layersRevision_;
        emit layersChanged();
    }
    emit changed();
}

QString PanelSeasons::seasonName() const
{
    return reading_.plan ? SeasonalPolicy::toString(reading_.plan->season) : QString();
}

bool PanelSeasons::running() const
{
    return reading_.running;
}

QString PanelSeasons::momentKey() const
{
    return reading_.momentKey;
}

bool PanelSeasons::backLayerShown() const
{
    return reading_.back;
}

bool PanelSeasons::frontLayerShown() const
{
    return reading_.front;
}

bool PanelSeasons::headerGapShown() const
{
    return Layers::headerGapShown(reading_.plan);
}

QVariantList PanelSeasons::backLayer(double width, double height) const
{
    return reading_.plan ? toVariant(Layers::backLayer(*reading_.plan, model_.inputs().layout, width, height)) : QVariantList();
}

QVariantList PanelSeasons::frontLayer(double width, double controlsLeft) const
{
    // Zero counts as a real position; the default -1 becomes no controls at all.
    const std::optional<double> controls = controlsLeft >= 0 ? std::optional(controlsLeft) : std::nullopt;
    return reading_.plan ? toVariant(Layers::frontLayer(*reading_.plan, model_.inputs().layout, width, controls))
                         : QVariantList();
}

bool PanelSeasons::headerBurstFits(double gapWidth)
{
    return Layers::headerBurstFits(gapWidth);
}

} // namespace larkspin
