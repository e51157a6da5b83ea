#pragma once

#include "ui/seasonal/SeasonalDecoration.h"

#include <QColor>
#include <QString>

#include <optional>
#include <vector>

namespace larkspin {

// A sagging string of small bulbs across the item (a strip 14 to 18 points
// high) that twinkle while running and light up in a running wave, the
// chase, when `chaseTrigger` changes while running (its first value does
// not count). One segment per `spacing` points of width, two bulbs each.
// QML: FairyLights { width; height; chaseTrigger; running; spacing; sag; bulbScale; seed }
class FairyLights : public SeasonalDecoration {
    Q_OBJECT
    Q_PROPERTY(QString chaseTrigger READ chaseTrigger WRITE setChaseTrigger NOTIFY inputsChanged)
    Q_PROPERTY(double spacing READ spacing WRITE setSpacing NOTIFY inputsChanged)
    Q_PROPERTY(double sag READ sag WRITE setSag NOTIFY inputsChanged)
    Q_PROPERTY(double bulbScale READ bulbScale WRITE setBulbScale NOTIFY inputsChanged)
    Q_PROPERTY(int seed READ seed WRITE setSeed NOTIFY inputsChanged)
    // Whether a chase has been started (it is never cleared); for tests.
    Q_PROPERTY(bool chased READ chased NOTIFY inputsChanged)

public:
    struct Bulb {
        QPointF anchor; // where it hangs on the wire
        QColor color;
        double tilt = 0;    // radians about the anchor
        double chase = 0;   // c
        double twinkle = 1; // b
    };

    static constexpr double chaseSeconds = 1.6;

    explicit FairyLights(QQuickItem* parent = nullptr);

    static const std::vector<QColor>& palette();
    static int segments(double width, double spacing);
    static double chaseLevel(std::optional<double> chase, int bulbCount, int k);
    static double twinkleLevel(bool running, std::int64_t seed, int k, double t);
    static std::vector<Bulb> bulbs(double width, double spacing, double sag, std::int64_t seed, bool running,
                                   double t, std::optional<double> chase);
    // The whole string in a painter of the given size, for decoration time t
    // and the seconds since the chase began.
    static void draw(QPainter& painter, QSizeF size, double t, std::optional<double> chase, bool running,
                     double spacing, double sag, double bulbScale, std::int64_t seed);

    QString chaseTrigger() const { return chaseTrigger_; }
    void setChaseTrigger(const QString& trigger);
    double spacing() const { return spacing_; }
    void setSpacing(double spacing);
    double sag() const { return sag_; }
    void setSag(double sag);
    double bulbScale() const { return bulbScale_; }
    void setBulbScale(double scale);
    int seed() const { return seed_; }
    void setSeed(int seed);
    bool chased() const { return chaseStart_.has_value(); }

signals:
    void inputsChanged();

protected:
    void draw(QPainter& painter, QSizeF size, double t) override;

private:
    void changed();

    QString chaseTrigger_;
    bool triggerSet_ = false;
    double spacing_ = 28;
    double sag_ = 3;
    double bulbScale_ = 1;
    int seed_ = 0;
    std::optional<double> chaseStart_;
};

} // namespace larkspin
