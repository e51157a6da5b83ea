// A lyric line's raster beside the least any raster of it costs: a bare
// one-line text layout of the same text drawn once at the same scale.
#include "desktoplyrics/DesktopLyricsLineRaster.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <benchmark/benchmark.h>

#include <cmath>

using namespace larkspin;

namespace {

// 60 characters: two rows on a 46-point stage whose text may be 1000 points wide.
const QString kLine = QStringLiteral("Underneath the amber streetlights we keep dancing until dawn");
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
BENCHMARK(BM_LineRaster)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Baseline: the same text in the same face, laid out on one line and drawn
// once into an image of its size at the same scale, without rows, cells,
// halo or soft copy.
void BM_BareTextLayout(benchmark::State& state)
{
    const QFont font = DesktopLyricsLineRaster::Fonts(kSize, DesktopLyricsFontStyle::sans).font(kLine, kSize);
    QImage device(1, 1, QImage::Format_RGBA8888_Premultiplied);
    device.setDotsPerMeterX(2835);
    device.setDotsPerMeterY(2835);
    for (auto _ : state) {
        QTextLayout layout(kLine, font, &device);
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
        painter.end();
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_BareTextLayout)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    // Fonts need the GUI application; no window is shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
