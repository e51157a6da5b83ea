// A lyric line's raster beside the least any raster of it costs: a bare
// one-line text layout of the same text drawn once at the same scale; and a
// stage's first scene, five lines made one after another, beside bare
// layouts of the same five, on a warm thread and on a new one. CPU is the
// process's, so that work the painter hands to Qt's threads counts.
#include "OffscreenGuiMain.h"
#include "desktoplyrics/DesktopLyricsLineRaster.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <benchmark/benchmark.h>

#include <cmath>
#include <thread>

using namespace larkspin;

namespace {

// 60 characters: two rows on a 46-point stage whose text may be 1000 points wide.
const QString kLine = QStringLiteral("Underneath the amber streetlights we keep dancing until dawn");
// A first scene: five lines of 20 to 60 characters.
const QString kScene[] = {
    kLine,
    QStringLiteral("Hold the night a little longer, love"),
    QStringLiteral("Every window hums our song"),
    QStringLiteral("We were young and the city never slept at all"),
    QStringLiteral("Stay until the morning comes"),
};
constexpr double kSize = 46;
constexpr double kTracking = -0.828;
constexpr double kMaxWidth = 1000;
constexpr double kScale = 2;

void BM_LineRaster(benchmark::State& state)
{
    const DesktopLyricsLineRaster::Fonts fonts(kSize, DesktopLyricsFontStyle::sans);
    const auto first = DesktopLyricsLineRaster::make(kLine, fonts, kSize, kTracking, kMaxWidth, kScale, true);
    if (!first || first->rows.size() != 2 || first->soft.isNull()) {
        state.SkipWithError("the line is not two rows with a soft copy");
        return;
    }
    for (auto _ : state) {
        auto raster = DesktopLyricsLineRaster::make(kLine, fonts, kSize, kTracking, kMaxWidth, kScale, true);
        benchmark::DoNotOptimize(raster);
    }
}
BENCHMARK(BM_LineRaster)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(5)->ReportAggregatesOnly(true);

// The same text in the same face, laid out on one line and drawn once into
// an image of its size at the same scale, without rows, cells, halo or soft
// copy.
QImage bareDrawing(const QString& text, const QFont& font, QImage& device)
{
    QTextLayout layout(text, font, &device);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e6);
    layout.endLayout();
    QImage image(int(std::ceil(line.naturalTextWidth() * kScale)), int(std::ceil(line.height() * kScale)),
                 QImage::Format_RGBA8888_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(kScale, kScale);
    layout.draw(&painter, {0, 0});
    return image;
}

QImage pointDevice()
{
    QImage device(1, 1, QImage::Format_RGBA8888_Premultiplied);
    device.setDotsPerMeterX(2835);
    device.setDotsPerMeterY(2835);
    return device;
}

void BM_BareTextLayout(benchmark::State& state)
{
    const QFont font = DesktopLyricsLineRaster::Fonts(kSize, DesktopLyricsFontStyle::sans).font(kLine, kSize);
    QImage device = pointDevice();
    for (auto _ : state)
        benchmark::DoNotOptimize(bareDrawing(kLine, font, device));
}
BENCHMARK(BM_BareTextLayout)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(5)->ReportAggregatesOnly(true);

// A stage's first scene: its fonts made anew, as a layout makes them, and
// five lines made one after another, as its raster queue makes them.
bool rasterScene()
{
    const DesktopLyricsLineRaster::Fonts fonts(kSize, DesktopLyricsFontStyle::sans);
    for (const QString& line : kScene) {
        auto raster = DesktopLyricsLineRaster::make(line, fonts, kSize, kTracking, kMaxWidth, kScale, true);
        if (!raster)
            return false;
        benchmark::DoNotOptimize(raster);
    }
    return true;
}

void bareScene()
{
    QImage device = pointDevice();
    const DesktopLyricsLineRaster::Fonts fonts(kSize, DesktopLyricsFontStyle::sans);
    for (const QString& line : kScene)
        benchmark::DoNotOptimize(bareDrawing(line, fonts.font(line, kSize), device));
}

void BM_FiveLineScene(benchmark::State& state)
{
    for (auto _ : state) {
        if (!rasterScene()) {
            state.SkipWithError("a line of the scene has no raster");
            return;
        }
    }
}
BENCHMARK(BM_FiveLineScene)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(5)->ReportAggregatesOnly(true);

void BM_BareFiveLines(benchmark::State& state)
{
    for (auto _ : state)
        bareScene();
}
BENCHMARK(BM_BareFiveLines)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(5)->ReportAggregatesOnly(true);

// The same on a thread of its own each time, as a new raster queue makes
// its first scene: the thread's font engines and working memory start cold.
void BM_FiveLineSceneOnANewThread(benchmark::State& state)
{
    for (auto _ : state) {
        bool made = false;
        std::thread queue([&] { made = rasterScene(); });
        queue.join();
        if (!made) {
            state.SkipWithError("a line of the scene has no raster");
            return;
        }
    }
}
BENCHMARK(BM_FiveLineSceneOnANewThread)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(5)->ReportAggregatesOnly(true);

void BM_BareFiveLinesOnANewThread(benchmark::State& state)
{
    for (auto _ : state) {
        std::thread queue(bareScene);
        queue.join();
    }
}
BENCHMARK(BM_BareFiveLinesOnANewThread)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    // Fonts need the GUI application; no window is shown.
    return runBenchmarksOffscreen(argc, argv);
}
