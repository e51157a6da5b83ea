#pragma once

// QObject first: moc cannot read <concepts> (pulled in by Clock.h) before Qt's own headers.
#include <QObject>

#include "ui/chrome/SeasonalCalendar.h"
#include "ui/panel/PanelInputs.h"

#include <QVariantList>

#include <optional>

namespace larkspin {

class MiniPlayerModel;

// The panel's seasonal layers, from today's seasons in the model's inputs:
// the plan of decorations for the current layout and mode, which seasonal
// layers show and what they hold, whether they move, and the New Year
// midnight tick that, with the song, keys their one-shot effects. Made with
// the panel's model: nothing seasonal runs before the panel is first made.
// Main thread.
class PanelSeasons : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasPlan READ hasPlan NOTIFY changed)
    // "", "christmas" or "newYear": the plan's season.
    Q_PROPERTY(QString season READ seasonName NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(QString momentKey READ momentKey NOTIFY changed)
    Q_PROPERTY(int midnightTick READ midnightTick NOTIFY changed)
    Q_PROPERTY(bool backLayerShown READ backLayerShown NOTIFY changed)
    Q_PROPERTY(bool frontLayerShown READ frontLayerShown NOTIFY changed)
    Q_PROPERTY(bool headerGapShown READ headerGapShown NOTIFY changed)
    // The header gap holds hanging baubles instead (the plan has them).
    Q_PROPERTY(bool headerBaubles READ headerBaubles NOTIFY changed)
    // The plan has the small tree (at the popover transport row's trailing end).
    Q_PROPERTY(bool tree READ tree NOTIFY changed)
    // Goes up when the layers hold other decorations (a new plan or layout),
    // and only then, so the layers are rebuilt only then.
    Q_PROPERTY(int layersRevision READ layersRevision NOTIFY layersChanged)

public:
    PanelSeasons(MiniPlayerModel& model, Clock& clock, SeasonalZone zone, QObject* parent = nullptr);

    // Reads the model's inputs again (it follows their changes by itself).
    void update();

    const std::optional<SeasonalPolicy::Plan>& plan() const { return reading_.plan; }
    bool hasPlan() const { return reading_.plan.has_value(); }
    QString seasonName() const;
    bool running() const;
    QString momentKey() const;
    int midnightTick() const { return midnightTick_; }
    bool backLayerShown() const;
    bool frontLayerShown() const;
    bool headerGapShown() const;
    bool headerBaubles() const { return reading_.plan && reading_.plan->baubles; }
    bool tree() const { return reading_.plan && reading_.plan->tree; }
    bool midnightWatchActive() const { return midnight_.isActive(); }
    int layersRevision() const { return layersRevision_; }

    // The layers' decorations at a size, each a map of kind, x, y, width,
    // height and the decoration's arguments.
    Q_INVOKABLE QVariantList backLayer(double width, double height) const;
    // `controlsLeft`: where the controls along the layer's top edge begin, in
    // the layer; a negative value when there are none.
    Q_INVOKABLE QVariantList frontLayer(double width, double controlsLeft = -1) const;
    Q_INVOKABLE static bool headerBurstFits(double gapWidth);

signals:
    // Something above reads differently.
    void changed();
    void layersChanged();

private:
    struct Reading {
        std::optional<SeasonalPolicy::Plan> plan;
        PlayerLayout layout = PlayerLayout::compact;
        bool running = false;
        QString momentKey;
        bool back = false;
        bool front = false;
        bool operator==(const Reading&) const = default;
    };
    Reading read() const;
    bool artworkLyricsMode() const;
    void followLyricsCoordinator();

    MiniPlayerModel& model_;
    NewYearMidnightWatch midnight_;
    Reading reading_;
    int midnightTick_ = 0;
    int layersRevision_ = 0;
    QMetaObject::Connection lyricsMode_;
};

} // namespace larkspin
