#pragma once

#include "ui/seasonal/SeasonalDecoration.h"

#include <QPointF>
#include <QString>

#include <optional>
#include <vector>

namespace larkspin {

// A gold firework burst that blooms open and fades back to a resting glow
// whenever `trigger` changes (its first value does not count), and once on
// appearing when `bloomsOnAppear`. With `running` false it never blooms and
// rests fully open at `restingOpacity`. Draws into a square item.
// QML: GoldBurst { width; height; trigger; running; rays; seed;
//                  restingOpacity; peakOpacity; bloomsOnAppear }
class GoldBurst : public SeasonalDecoration {
    Q_OBJECT
    Q_PROPERTY(QString trigger READ trigger WRITE setTrigger NOTIFY inputsChanged)
    Q_PROPERTY(int rays READ rays WRITE setRays NOTIFY inputsChanged)
    Q_PROPERTY(int seed READ seed WRITE setSeed NOTIFY inputsChanged)
    Q_PROPERTY(double restingOpacity READ restingOpacity WRITE setRestingOpacity NOTIFY inputsChanged)
    Q_PROPERTY(double peakOpacity READ peakOpacity WRITE setPeakOpacity NOTIFY inputsChanged)
    Q_PROPERTY(bool bloomsOnAppear READ bloomsOnAppear WRITE setBloomsOnAppear NOTIFY inputsChanged)
    // Whether a bloom is under way (its start not yet cleared); for tests.
    Q_PROPERTY(bool blooming READ blooming NOTIFY bloomingChanged)

public:
    struct State {
        double open = 1;
        double opacity = 0;
    };
    struct Ray {
        QPointF start;
        QPointF end;
        std::optional<QPointF> spark; // the falling spark past the tip
    };
    struct Geometry {
        QPointF centre;
        double radius = 0;        // R
        double haloRadius = 0;
        std::vector<QPointF> dots;
        std::vector<Ray> rays;
    };

    static constexpr double envelopeSeconds = 3.3;
    static constexpr Clock::Duration cleanUpDelay{3400};

    explicit GoldBurst(QQuickItem* parent = nullptr);

    // The bloom envelope: how far open and how opaque the burst is
    // `elapsed` seconds into a bloom (absent: at rest).
    static State state(std::optional<double> elapsed, double resting, double peak);
    static Geometry geometry(QSizeF size, int rays, std::int64_t seed, double open);
    // A ray's colour at fraction u of its length, start to tip.
    static QColor rayShade(double u);

    QString trigger() const { return trigger_; }
    void setTrigger(const QString& trigger);
    int rays() const { return rays_; }
    void setRays(int rays);
    int seed() const { return seed_; }
    void setSeed(int seed);
    double restingOpacity() const { return resting_; }
    void setRestingOpacity(double opacity);
    double peakOpacity() const { return peak_; }
    void setPeakOpacity(double opacity);
    bool bloomsOnAppear() const { return bloomsOnAppear_; }
    void setBloomsOnAppear(bool blooms);
    bool blooming() const { return bloomStart_.has_value(); }

    // Starts a bloom now (when running).
    void bloom();

signals:
    void inputsChanged();
    void bloomingChanged();

protected:
    void draw(QPainter& painter, QSizeF size, double t) override;
    bool wantsFrames() const override { return running() && bloomStart_.has_value(); }
    void screenPresenceChanged(bool onScreen) override;

private:
    void cleanUp();
    void changed();

    QString trigger_;
    bool triggerSet_ = false;
    int rays_ = 0;
    int seed_ = 0;
    double resting_ = 1;
    double peak_ = 1;
    bool bloomsOnAppear_ = false;
    std::optional<double> bloomStart_;
    Clock::TimerHandle cleanUp_;
};

} // namespace larkspin
