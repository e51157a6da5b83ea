/*
 * Lets QML ask the swipe hint and volume rules directly, through two singletons that keep no state
 * of their own. Each call converts its arguments where needed, forwards them to the matching
 * policy function and returns the answer as a type QML can read. registerGestureTypes() makes both
 * known to the QML engine.
 */
#include "ui/chrome/GestureTypes.h"

#include "ui/chrome/SwipeHintPolicy.h"
#include "ui/chrome/VolumeHudPolicy.h"

#include <QObject>
#include <QQmlEngine>
#include <QVariant>

namespace larkspin {

namespace {

// QML's door to SwipeHintPolicy. Directions are +1 and -1.
class SwipeHintQml : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The form is looked up again on every call. Since `compact` is an argument, a QML binding
    // that passes a property here is evaluated again when that property changes.
    Q_INVOKABLE double glyphSize(bool compact) const { return SwipeHintPolicy::form(compact).glyphSize; }
    Q_INVOKABLE double shadowRadius(bool compact) const { return SwipeHintPolicy::form(compact).shadowRadius; }
    Q_INVOKABLE double padding(bool compact) const { return SwipeHintPolicy::form(compact).padding; }
    Q_INVOKABLE double intensity(double charge, bool flicking) const
    {
        return SwipeHintPolicy::intensity(charge, flicking);
    }
    Q_INVOKABLE int direction(double charge, bool flicking, int flickDirection) const
    {
        return SwipeHintPolicy::direction(charge, flicking, flickDirection);
    }
    Q_INVOKABLE QString glyph(int direction) const { return SwipeHintPolicy::glyph(direction); }
    Q_INVOKABLE double opacity(double intensity, double flickOpacity) const
    {
        return SwipeHintPolicy::opacity(intensity, flickOpacity);
    }
    Q_INVOKABLE double scale(double intensity, bool reduceMotion) const
    {
        return SwipeHintPolicy::scale(intensity, reduceMotion);
    }
    Q_INVOKABLE double flickOffset(bool compact, int commitDirection) const
    {
        return SwipeHintPolicy::flickOffset(compact, commitDirection);
    }
};

// QML's door to VolumeHudPolicy. A level is a number, or null for none;
// styles are named as the enumeration's cases.
class VolumeHudQml : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Levels arrive as QVariant because a double parameter cannot carry "none": QML's null would
    // turn into the number 0, a real level.
    Q_INVOKABLE bool visible(const QVariant& level) const { return VolumeHudPolicy::isVisible(toLevel(level)); }
    Q_INVOKABLE double fill(const QVariant& level) const { return VolumeHudPolicy::fillFraction(toLevel(level)); }
    Q_INVOKABLE bool atEdge(const QVariant& level) const { return VolumeHudPolicy::isAtEdge(toLevel(level)); }
    Q_INVOKABLE QString glyph(const QVariant& level) const { return VolumeHudPolicy::glyph(toLevel(level)); }
    Q_INVOKABLE double fillHeight(double trackWidth, double trackHeight, double fraction) const
    {
        return VolumeHudPolicy::fillHeight(trackWidth, trackHeight, fraction);
    }
    // Takes the edge answer already worked out, as atEdge() gives it, whereas scale() and offset()
    // take the level itself.
    Q_INVOKABLE double trackFrameWidth(double trackWidth, bool atEdge, bool reduceMotion) const
    {
        return VolumeHudPolicy::trackFrameWidth(trackWidth, atEdge, reduceMotion);
    }
    Q_INVOKABLE double scale(const QString& style, const QVariant& level, bool reduceMotion) const
    {
        return VolumeHudPolicy::scale(toStyle(style), toLevel(level), reduceMotion);
    }
    Q_INVOKABLE double offset(const QString& style, const QVariant& level, bool reduceMotion) const
    {
        return VolumeHudPolicy::horizontalOffset(toStyle(style), toLevel(level), reduceMotion);
    }
    Q_INVOKABLE QVariantMap cover(double width, double height) const
    {
        const auto c = VolumeHudPolicy::cover(width, height);
        // The policy's struct travels as a map, so these keys are the names QML must use. A name
        // misspelt there reads as undefined instead of raising an error here.
        return {{QStringLiteral("side"), c.side},
                {QStringLiteral("trackWidth"), c.trackWidth},
                {QStringLiteral("glyphSize"), c.glyphSize},
                {QStringLiteral("trackHeight"), c.trackHeight},
                {QStringLiteral("spacing"), c.spacing}};
    }

private:
    static VolumeHudPolicy::Level toLevel(const QVariant& level)
    {
        bool ok = false;
        const double value = level.toDouble(&ok);
        // Null and invalid values are tested apart from the conversion, so that a missing level
        // cannot pass as 0. The number 0.4 comes back as 0.4, while undefined or the text "abc"
        // gives none. No range is enforced here: 1.5 goes on to the policy as 1.5.
        if (!level.isValid() || level.isNull() || !ok)
            return std::nullopt;
        return value;
    }
    static VolumeHudPolicy::Style toStyle(const QString& style)
    {
        using Style = VolumeHudPolicy::Style;
        if (style == QLatin1String("cover"))
            return Style::cover;
        if (style == QLatin1String("leadingLane"))
            return Style::leadingLane;
        if (style == QLatin1String("band"))
            return Style::band;
        // Any other name ends here, "lane" as well as an unknown one. The comparisons are exact,
        // so "Cover" also gives lane.
        return Style::lane;
    }
};

} // namespace

void registerGestureTypes()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // The factory runs when an engine first needs the singleton, and that engine then owns the
    // object, which is why it is made without a parent and not deleted here.
    qmlRegisterSingletonType<SwipeHintQml>("Larkspin", 1, 0, "SwipeHint",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new SwipeHintQml; });
    qmlRegisterSingletonType<VolumeHudQml>("Larkspin", 1, 0, "VolumeHud",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new VolumeHudQml; });
}

} // namespace larkspin

#include "GestureTypes.moc"
