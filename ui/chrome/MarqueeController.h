#pragma once

#include "ui/chrome/MarqueeConfiguration.h"
#include "ui/chrome/MarqueePolicy.h"

#include <QList>
#include <QObject>
#include <QQmlParserStatus>

#include <optional>

namespace larkspin {

// The brain of one marquee line (MarqueeLayerView.qml). QML writes the
// configuration fields, the line's size, the reduce-motion setting and
// whether its window shows; the controller applies each change as the rules
// of MarqueePolicy say and publishes where the two copies sit, the edge fade,
// and a motion snapshot. The snapshot changes only on a restart, and each
// restart bumps `generation`: that is the view's cue to rebuild its one
// animation from x = 0, so timing changes wait for the next restart and an
// identical configuration never disturbs a running scroll. Main thread.
class MarqueeController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    // Configuration.
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY configurationChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY configurationChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY configurationChanged)
    Q_PROPERTY(double speed READ speed WRITE setSpeed NOTIFY configurationChanged)
    Q_PROPERTY(double spacing READ spacing WRITE setSpacing NOTIFY configurationChanged)
    Q_PROPERTY(bool gapFollowsWidth READ gapFollowsWidth WRITE setGapFollowsWidth NOTIFY configurationChanged)
    Q_PROPERTY(double startDelay READ startDelay WRITE setStartDelay NOTIFY configurationChanged)
    Q_PROPERTY(bool animated READ animated WRITE setAnimated NOTIFY configurationChanged)
    Q_PROPERTY(double edgeFade READ edgeFade WRITE setEdgeFade NOTIFY configurationChanged)
    Q_PROPERTY(double staticTrailingFadeFraction READ staticTrailingFadeFraction WRITE setStaticTrailingFadeFraction NOTIFY configurationChanged)
    Q_PROPERTY(bool bounces READ bounces WRITE setBounces NOTIFY configurationChanged)
    Q_PROPERTY(double endHold READ endHold WRITE setEndHold NOTIFY configurationChanged)
    // Surroundings.
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY surroundingsChanged)
    Q_PROPERTY(double height READ height WRITE setHeight NOTIFY surroundingsChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY surroundingsChanged)
    Q_PROPERTY(bool windowVisible READ windowVisible WRITE setWindowVisible NOTIFY surroundingsChanged)
    // Measurements (change with text and font only).
    Q_PROPERTY(double textWidth READ textWidth NOTIFY measured)
    Q_PROPERTY(double lineHeight READ lineHeight NOTIFY measured)
    // Layout.
    Q_PROPERTY(bool scrolling READ scrolling NOTIFY laidOut)
    Q_PROPERTY(double textY READ textY NOTIFY laidOut)
    Q_PROPERTY(double copyWidth READ copyWidth NOTIFY laidOut)
    Q_PROPERTY(double trailingX READ trailingX NOTIFY laidOut)
    Q_PROPERTY(bool trailingVisible READ trailingVisible NOTIFY laidOut)
    Q_PROPERTY(double scrollWidth READ scrollWidth NOTIFY laidOut)
    Q_PROPERTY(int fadeKind READ fadeKind NOTIFY laidOut)
    Q_PROPERTY(QList<qreal> fadeLocations READ fadeLocations NOTIFY laidOut)
    Q_PROPERTY(QList<qreal> fadeAlphas READ fadeAlphas NOTIFY laidOut)
    // Motion snapshot, taken at each restart. Loop: from 0 to -distance in
    // cycleMs, forever, after delayMs once. Bounce: hold holdMs, move to
    // -distance in travelMs, hold endHoldMs, move back in travelMs, forever.
    Q_PROPERTY(int generation READ generation NOTIFY restarted)
    Q_PROPERTY(int motion READ motion NOTIFY restarted)
    Q_PROPERTY(double distance READ distance NOTIFY restarted)
    Q_PROPERTY(int delayMs READ delayMs NOTIFY restarted)
    Q_PROPERTY(int cycleMs READ cycleMs NOTIFY restarted)
    Q_PROPERTY(int travelMs READ travelMs NOTIFY restarted)
    Q_PROPERTY(int holdMs READ holdMs NOTIFY restarted)
    Q_PROPERTY(int endHoldMs READ endHoldMs NOTIFY restarted)
public:
    enum Motion { None = 0, Loop = 1, Bounce = 2 };
    Q_ENUM(Motion)
    enum FadeKindValue { NoFade = 0, BothEdges = 1, TrailingEdge = 2 };
    Q_ENUM(FadeKindValue)

    explicit MarqueeController(QObject* parent = nullptr);
    ~MarqueeController() override;

    // The one way to change what is shown. Cheap for an identical
    // configuration; measures only for new text or font.
    void apply(const MarqueeConfiguration& configuration);
    const std::optional<MarqueeConfiguration>& configuration() const { return applied_; }

    QString text() const { return pending_.text; }
    QFont font() const { return pending_.font; }
    QColor color() const { return pending_.color; }
    double speed() const { return pending_.speed; }
    double spacing() const { return pending_.spacing; }
    bool gapFollowsWidth() const { return pending_.gapFollowsWidth; }
    double startDelay() const { return pending_.startDelay; }
    bool animated() const { return pending_.animated; }
    double edgeFade() const { return pending_.edgeFade; }
    double staticTrailingFadeFraction() const { return pending_.staticTrailingFadeFraction; }
    bool bounces() const { return pending_.bounces; }
    double endHold() const { return pending_.endHold; }
    void setText(const QString& value);
    void setFont(const QFont& value);
    void setColor(const QColor& value);
    void setSpeed(double value);
    void setSpacing(double value);
    void setGapFollowsWidth(bool value);
    void setStartDelay(double value);
    void setAnimated(bool value);
    void setEdgeFade(double value);
    void setStaticTrailingFadeFraction(double value);
    void setBounces(bool value);
    void setEndHold(double value);

    double width() const { return width_; }
    double height() const { return height_; }
    bool reduceMotion() const { return reduceMotion_; }
    bool windowVisible() const { return windowVisible_; }
    void setWidth(double value);
    void setHeight(double value);
    void setReduceMotion(bool value);
    void setWindowVisible(bool value);

    double textWidth() const { return textWidth_; }
    double lineHeight() const { return lineHeight_; }

    bool scrolling() const { return layout_.scrolling; }
    double textY() const { return layout_.y; }
    double copyWidth() const { return layout_.leadingFrame.width(); }
    double trailingX() const { return layout_.trailingFrame.x(); }
    bool trailingVisible() const { return layout_.trailingVisible; }
    double scrollWidth() const { return layout_.scrollWidth; }
    int fadeKind() const { return int(layout_.fade.kind); }
    QList<qreal> fadeLocations() const;
    QList<qreal> fadeAlphas() const;

    int generation() const { return generation_; }
    int motion() const { return motion_; }
    double distance() const { return distance_; }
    int delayMs() const { return delayMs_; }
    int cycleMs() const { return cycleMs_; }
    int travelMs() const { return travelMs_; }
    int holdMs() const { return holdMs_; }
    int endHoldMs() const { return endHoldMs_; }

    void classBegin() override;
    void componentComplete() override;

signals:
    void configurationChanged();
    void surroundingsChanged();
    void measured();
    void laidOut();
    void restarted();

private:
    template <typename T>
    void change(T MarqueeConfiguration::*field, const T& value);
    void measure();
    void layoutLayers();
    void restart();

    MarqueeConfiguration pending_;
    std::optional<MarqueeConfiguration> applied_;
    bool complete_ = true; // false only while QML is still setting initial values
    double width_ = 0;
    double height_ = 0;
    bool reduceMotion_ = false;
    bool windowVisible_ = false;
    double textWidth_ = 0;
    double lineHeight_ = 0;
    double laidOutWidth_ = 0;
    MarqueePolicy::Layout layout_;
    int generation_ = 0;
    int motion_ = None;
    double distance_ = 0;
    int delayMs_ = 0;
    int cycleMs_ = 0;
    int travelMs_ = 0;
    int holdMs_ = 0;
    int endHoldMs_ = 0;
};

} // namespace larkspin
