#pragma once

// A cinema renderer on a 1920 × 1080 display under a ManualClock, with a
// scripted song: rasters are set with the fonts Debian installs (so the
// tests need the view tests' GUI main), and time moves only when a test
// moves it.
#include "core/async/ManualClock.h"
#include "desktoplyrics/DesktopLyricsCinemaRenderer.h"
#include "desktoplyrics/DesktopLyricsLayout.h"

#include <QCoreApplication>
#include <QStringList>

#include <chrono>
#include <cmath>

namespace larkspin::testing {

using Movement = DesktopLyricsEnergyPolicy::EffectiveMovement;
using Fill = DesktopLyricsEnergyPolicy::Fill;

// Eight lines; an instrumental gap of 16 s after the fourth.
inline QList<LyricLine> scriptedSong()
{
    const QList<std::pair<double, const char*>> script{
        {10, "Under the lamps of the harbour"}, {14, "we counted the ships going out"},
        {18, "one for the morning"},            {22, "two for the rain"},
        {40, "and the tide came in"},           {44, "slow as a held breath"},
        {48, "over the stones"},                {52, "home again"},
    };
    QList<LyricLine> lines;
    for (const auto& [time, text] : script) {
        lines.append(LyricLine{QString::number(lines.size()), time, QString::fromUtf8(text), std::nullopt, std::nullopt});
    }
    return lines;
}

// The animation under a key, or none.
inline const Animation* animationOn(const LayerPtr& layer, const char* key)
{
    return layer ? layer->animation(QString::fromLatin1(key)) : nullptr;
}

// The indices that have line layers, ascending.
inline QList<qint64> builtLines(const DesktopLyricsCinemaRenderer& renderer)
{
    QList<qint64> built;
    for (const auto& [index, layer] : renderer.lineLayers()) {
        built << index;
    }
    return built;
}

struct CinemaStage {
    ManualClock clock;
    QStringList log;
    DesktopLyricsCinemaRenderer renderer{clock, [this](const QString& line) { log << line; }};
    DesktopLyricsLayout::Metrics metrics = DesktopLyricsLayout::metrics(
        DesktopLyricsPosition::centre, DesktopLyricsCurrentLine::middle, DesktopLyricsLineCount::five,
        DesktopLyricsFontStyle::sans, FrameRect{0, 0, 1920, 1080}, FrameRect{0, 0, 1920, 1050}, 0);
    QList<LyricLine> lines = scriptedSong();

    explicit CinemaStage(bool laidOut = true)
    {
        if (laidOut) {
            renderer.layout(metrics, 1);
        }
    }

    double wall() const { return double(clock.nowMs()) / 1000.0; }
    double media() const { return renderer.mediaClock().now(); }

    // The song at `songTime` now, on line `active`, flowing with a sweep fill.
    DesktopLyricsScene scene(qint64 active, double songTime, bool running = true,
                             Movement movement = Movement::flow(Fill::sweep(30))) const
    {
        DesktopLyricsScene s;
        s.songKey = QStringLiteral("harbour");
        s.lines = lines;
        s.activeIndex = active;
        s.anchor = LyricsClockAnchor{songTime, wall(), running, 0};
        s.movement = movement;
        s.transitionMaxFPS = 60;
        s.playbackRate = 1;
        return s;
    }

    // Lets a raster batch finish and its arrival replay the newest scene.
    void settle()
    {
        renderer.rasterQueue().waitForIdle();
        QCoreApplication::processEvents();
    }

    void show(const DesktopLyricsScene& s)
    {
        renderer.show(s);
        settle();
    }

    // Moves time as a drawing stage would: ended animations go, and their
    // completions run.
    void advance(double seconds)
    {
        clock.advance(std::chrono::milliseconds(std::llround(seconds * 1000)));
        removeEndedAnimations(*renderer.rootLayer(), media());
    }

    const DesktopLyricsLineLayer* line(qint64 index) const
    {
        const auto found = renderer.lineLayers().find(index);
        return found == renderer.lineLayers().end() ? nullptr : found->second.get();
    }

    double shown(const LayerPtr& layer, QStringView keyPath) const
    {
        return presented(*layer, keyPath, media()).value_or(NAN);
    }
};

} // namespace larkspin::testing
