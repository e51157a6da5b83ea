/*
 * Draws a stage's lyrics by pushing properties into a QML item it creates once. Both layout() and
 * show() store their input and end in present(), which needs a loaded view, metrics and a scene
 * together, so either may come first. present() turns the policy's lines into measured ones,
 * compares them with the set on screen and replaces it, with a cross-fade where the policy gives
 * one. The list of shown lines also answers textBounds() and tells fadeOut() whether there is
 * anything to fade. A leaving fade lasts until clear() or the next show() ends it.
 */
#include "ui/desktoplyrics/DesktopLyricsTextRenderer.h"

#include "ui/chrome/Typography.h"
#include "ui/lyrics/LyricTextPolicy.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QVariantList>
#include <QVariantMap>
#include <QtDebug>

#include <algorithm>
#include <cmath>

namespace larkspin {

namespace TextPolicy = DesktopLyricsTextPolicy;

namespace {

const QUrl kStageView(QStringLiteral("qrc:/qt/qml/Larkspin/DesktopLyricsTextStage.qml"));

// Rounds to the nearest whole millisecond: the 0.25 seconds of the leaving fade become 250.
int milliseconds(double seconds)
{
    return int(std::lround(seconds * 1000));
}

// Every line is set at the stage's font size and scaled to its tier, as one
// picture of the line would be.
QFont stageFont(const DesktopLyricsLayout::Metrics& metrics)
{
    const bool serif = metrics.fontStyle == DesktopLyricsFontStyle::serif;
    QFont font(serif ? QStringLiteral("DejaVu Serif") : Typography::ui());
    font.setWeight(serif ? QFont::DemiBold : QFont::Bold);
    // Pixel sizes are whole numbers of at least 1, so a size of 30.4 is set as 30. measure()
    // divides by this rounded size, which gives the lost fraction back through the scale.
    font.setPixelSize(std::max(1, int(std::lround(metrics.fontSize))));
    font.setLetterSpacing(QFont::AbsoluteSpacing, metrics.tracking);
    return font;
}

} // namespace

DesktopLyricsTextRenderer::DesktopLyricsTextRenderer(QQmlEngine& engine)
{
    QQmlComponent component(&engine, kStageView);
    std::unique_ptr<QObject> object(component.create());
    auto* item = qobject_cast<QQuickItem*>(object.get());
    // The cast also yields null when nothing was created. A created object that is no item is
    // still held by the unique pointer and goes with it.
    if (!item) {
        qWarning("desktop: the stage's view did not load: %s", qPrintable(component.errorString()));
        return;
    }
    // Ownership moves to root_ here; without the release both pointers would delete the item.
    object.release();
    root_.reset(item);
    // Keeps the QML engine's garbage collector from deleting an item that root_ owns.
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    root_->setProperty("leaveMs", milliseconds(TextPolicy::leaveSeconds));
    root_->setProperty("dimmedOpacity", TextPolicy::dimmedOpacity);
}

// Defined here, where QQuickItem is a complete type: the header only declares it, and root_ needs
// the full type to delete it.
DesktopLyricsTextRenderer::~DesktopLyricsTextRenderer() = default;

void DesktopLyricsTextRenderer::layout(const DesktopLyricsLayout::Metrics& metrics, double)
{
    // Qt draws each window at its screen's device pixel ratio by itself, so
    // the scale needs nothing here.
    metrics_ = metrics;
    present(false);
}

void DesktopLyricsTextRenderer::show(const DesktopLyricsScene& scene)
{
    scene_ = scene;
    // The scene is kept all the same, and the first layout() presents it.
    if (!metrics_) {
        return;
    }
    // A scene during the leaving fade starts the stage afresh.
    const bool fresh = leaving_;
    if (leaving_) {
        // clear() resets scene_ too, so the scene just stored is carried across it.
        const std::optional<DesktopLyricsScene> kept = scene_;
        clear();
        scene_ = kept;
    }
    present(fresh);
}

void DesktopLyricsTextRenderer::clear()
{
    scene_.reset();
    shown_.clear();
    leaving_ = false;
    if (!root_) {
        return;
    }
    root_->setProperty("leaving", false);
    // Zero before the lists are emptied, so that no cross-fade length from an earlier set is left
    // when they change.
    root_->setProperty("crossfadeMs", 0);
    root_->setProperty("leavingLines", QVariantList());
    root_->setProperty("lines", QVariantList());
}

double DesktopLyricsTextRenderer::fadeOut()
{
    // Lines that are there but at zero strength count as nothing to fade.
    const bool visible =
        std::any_of(shown_.begin(), shown_.end(), [](const Shown& s) { return s.line.opacity > 0; });
    // Zero tells the caller that this call started no fade, which is also the answer while one is
    // already running.
    if (!root_ || leaving_ || !visible) {
        return 0;
    }
    leaving_ = true;
    root_->setProperty("leaving", true);
    return TextPolicy::leaveSeconds;
}

std::optional<QRectF> DesktopLyricsTextRenderer::textBounds() const
{
    QList<TextPolicy::Line> lines;
    for (const Shown& s : shown_) {
        lines.append(s.line);
    }
    const auto reported = TextPolicy::reported(lines);
    if (!reported) {
        return std::nullopt;
    }
    // The policy hands back a copy of one of the lines given to it, so comparing by value leads
    // back to the measured entry and its bounds.
    const auto it = std::find_if(shown_.begin(), shown_.end(), [&](const Shown& s) { return s.line == *reported; });
    return it->bounds;
}

int DesktopLyricsTextRenderer::animationCount() const
{
    return root_ ? root_->property("runningAnimations").toInt() : 0;
}

void DesktopLyricsTextRenderer::present(bool fresh)
{
    if (!root_ || !metrics_ || !scene_) {
        return;
    }
    const QFont font = stageFont(*metrics_);
    // Font, colours and dimming are set before the lines are compared, so a scene that changes
    // only these still takes effect.
    root_->setProperty("family", font.family());
    root_->setProperty("weight", int(font.weight()));
    root_->setProperty("pixelSize", font.pixelSize());
    root_->setProperty("letterSpacing", font.letterSpacing());
    const DesktopLyricsColour colour = TextPolicy::textColour(*scene_);
    root_->setProperty("colour", QColor::fromRgbF(float(colour.red), float(colour.green), float(colour.blue)));
    root_->setProperty("outlineColour",
                       QColor::fromRgbF(0, 0, 0, float(TextPolicy::outlineStrength(scene_->scrimStrength))));
    root_->setProperty("dimmed", scene_->dimmed);

    QList<Shown> next = measure(TextPolicy::lines(*scene_, *metrics_));
    // An equal set leaves the lists alone, so repeating a scene neither restarts a cross-fade nor
    // cuts one short.
    if (next == shown_) {
        return;
    }
    // A fade needs a set on both sides: the first lines after a clear(), and the change to an
    // empty set, happen at once.
    const bool fade = !fresh && !shown_.isEmpty() && !next.isEmpty() && TextPolicy::crossfade(*scene_) > 0;
    const auto toQml = [](const QList<Shown>& shown) {
        QVariantList out;
        for (const Shown& s : shown) {
            out.append(QVariantMap{{QStringLiteral("text"), s.text},
                                   {QStringLiteral("x"), s.bounds.x()},
                                   {QStringLiteral("y"), s.bounds.y()},
                                   {QStringLiteral("scale"), s.scale},
                                   {QStringLiteral("opacity"), s.line.opacity},
                                   {QStringLiteral("distance"), s.line.distance}});
        }
        return out;
    };
    root_->setProperty("crossfadeMs", fade ? milliseconds(TextPolicy::crossfade(*scene_)) : 0);
    // Must read shown_ before the next set is moved into it.
    root_->setProperty("leavingLines", fade ? toQml(shown_) : QVariantList());
    shown_ = std::move(next);
    root_->setProperty("lines", toQml(shown_));
}

QList<DesktopLyricsTextRenderer::Shown>
DesktopLyricsTextRenderer::measure(const QList<TextPolicy::Line>& lines) const
{
    const QFont font = stageFont(*metrics_);
    const QFontMetricsF fm(font);
    QList<Shown> out;
    for (const TextPolicy::Line& line : lines) {
        // With the font at 40 pixels, a line of size 30 gets the scale 0.75.
        const double scale = line.fontSize / font.pixelSize();
        // Written as a negation so that a scale that is not a number is left out along with zero
        // and negative ones.
        if (!(scale > 0)) {
            continue;
        }
        // One line of bounded length, as every lyric view shows it.
        QString text = LyricTextPolicy::displayText(line.text);
        if (metrics_->maxTextWidth > 0) {
            // The metrics measure unscaled text, so the limit is scaled the other way: at scale
            // 0.5 a width of 600 allows 1200 unscaled points, which draw as 600.
            text = fm.elidedText(text, Qt::ElideRight, metrics_->maxTextWidth / scale);
        }
        const double width = fm.horizontalAdvance(text) * scale;
        // Centred on textCentreX: a width of 300 around 400 starts at 250.
        out.append(Shown{line, text, scale,
                         QRectF(metrics_->textCentreX - width / 2, line.top, width, fm.height() * scale)});
    }
    return out;
}

} // namespace larkspin
