/*
 * Gives QML access to marquee text measurement and to the seek bar's rules through two adapters
 * that hold no state, and registers them beside the controller, stepper and pacer types. Calls
 * from QML pass straight through to MarqueeFont, measureMarqueeText or SeekbarPolicy. What QML
 * can't take directly is converted on the way, so an empty optional comes back as -1. Registration
 * only hands types and factories to Qt; the singleton objects are made later, when an engine first
 * needs them.
 */
#include "ui/chrome/MarqueeTypes.h"

#include "ui/chrome/MarqueeController.h"
#include "ui/chrome/MarqueeFont.h"
#include "ui/chrome/MarqueeLoopStepper.h"
#include "ui/chrome/MarqueePacer.h"
#include "ui/chrome/SeekbarPolicy.h"
#include "ui/seasonal/SeasonalTimeline.h"

#include <QFont>
#include <QQmlEngine>

namespace larkspin {

namespace {

// QML's door to MarqueeFont.
class MarqueeQml : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE QFont font(double size, const QString& weight, const QString& design) const
    {
        return MarqueeFont(size, weight, design).font();
    }
    // Takes a finished QFont, so QML can measure with the same font() result that its text item
    // draws with.
    Q_INVOKABLE double textWidth(const QString& text, const QFont& font) const
    {
        return measureMarqueeText(text, font).textWidth;
    }
    Q_INVOKABLE double lineHeight(const QFont& font) const
    {
        // The text is empty because the caller has only a font to ask about, and the measured
        // width is dropped.
        return measureMarqueeText(QString(), font).lineHeight;
    }
};

// QML's door to SeekbarPolicy. Edges are ints: -1 none, 0 start, 1 end.
class SeekbarQml : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE double progress(double value) const { return SeekbarPolicy::drawnProgress(value); }
    Q_INVOKABLE bool active(bool enabled, bool hovering, bool scrubbing) const
    {
        return SeekbarPolicy::isActive(enabled, hovering, scrubbing);
    }
    Q_INVOKABLE double track(bool active) const { return SeekbarPolicy::trackThickness(active); }
    Q_INVOKABLE double knob(bool enabled, bool hovering, bool scrubbing) const
    {
        return SeekbarPolicy::knobDiameter(enabled, hovering, scrubbing);
    }
    Q_INVOKABLE double width(double width) const { return SeekbarPolicy::effectiveWidth(width); }
    Q_INVOKABLE double knobX(double width, double p, double knob) const { return SeekbarPolicy::knobX(width, p, knob); }
    Q_INVOKABLE double fillWidth(double width, double p, double track) const
    {
        return SeekbarPolicy::fillWidth(width, p, track);
    }
    Q_INVOKABLE double sparkX(double width, double p) const { return SeekbarPolicy::sparkX(width, p); }
    Q_INVOKABLE double fraction(double x, double width) const { return SeekbarPolicy::fractionAt(x, width); }
    // The edge to keep after noting a scrub fraction. Arriving at an end is
    // where the alignment haptic would play; this system has no haptics.
    Q_INVOKABLE int noteEdge(int current, double fraction) const
    {
        // The adapter remembers nothing: QML keeps the returned int and passes it back as current
        // on the next call. Losing it between calls would make every note start from no edge.
        const auto note = SeekbarPolicy::noteEdge(toEdge(current), fraction);
        return note.edge ? int(*note.edge) : -1;
    }
    Q_INVOKABLE QString accessibilityValue(double p) const { return SeekbarPolicy::accessibilityValue(p); }
    // -1 when nothing is to be reported.
    Q_INVOKABLE double increment(double p, bool enabled) const
    {
        // A caller must test for -1 before using the result as a progress.
        return SeekbarPolicy::increment(p, enabled).value_or(-1);
    }
    Q_INVOKABLE double decrement(double p, bool enabled) const
    {
        return SeekbarPolicy::decrement(p, enabled).value_or(-1);
    }

private:
    // Compares with the known edges instead of casting, so a stray int such as 7 becomes no edge
    // and not an invalid enumerator. The -1 that noteEdge returns comes back in the same way.
    static std::optional<SeekbarPolicy::Edge> toEdge(int value)
    {
        if (value == int(SeekbarPolicy::Edge::start))
            return SeekbarPolicy::Edge::start;
        if (value == int(SeekbarPolicy::Edge::end))
            return SeekbarPolicy::Edge::end;
        return std::nullopt;
    }
};

} // namespace

void registerMarqueeTypes()
{
    // One flag for the whole process, not one per engine, because QML type registrations are
    // process-wide too.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    qmlRegisterType<MarqueeController>("Larkspin", 1, 0, "MarqueeController");
    qmlRegisterType<MarqueeLoopStepper>("Larkspin", 1, 0, "MarqueeLoopStepper");
    // The engine takes ownership of the object a singleton factory returns, so it is made without
    // a parent and must not be a shared or static instance.
    qmlRegisterSingletonType<MarqueeQml>("Larkspin", 1, 0, "Marquee",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new MarqueeQml; });
    qmlRegisterSingletonType<SeekbarQml>("Larkspin", 1, 0, "Seekbar",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new SeekbarQml; });
    // Made once per engine, after the engine's timeline is installed (the
    // views that install one do so before they load any QML).
    qmlRegisterSingletonType<MarqueePacer>("Larkspin", 1, 0, "MarqueePacer",
        [](QQmlEngine* engine, QJSEngine*) -> QObject* { return new MarqueePacer(SeasonalTimeline::of(engine)); });
}

} // namespace larkspin

#include "MarqueeTypes.moc"
