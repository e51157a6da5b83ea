// The library page's first frame after a 5,000-track list is opened: the
// page's QML over its real model (the favourites, recent history and
// local-files stores in a temporary folder, the coordinator, the tests' fake
// YouTube lists), offscreen in a window of the panel's playlist size, from
// the click's call until the frame is drawn. The bare baseline draws the
// same change in the same window size with an empty page: an item that
// appears.

#include "bench/LibraryPageWorld.h"
#include "ui/chrome/ChromeTypes.h"
#include "ui/chrome/MarqueeTypes.h"
#include "ui/chrome/Motion.h"
#include "ui/librarypage/KeyedListModel.h"
#include "ui/librarypage/LibraryPageModel.h"
#include "ui/librarypage/LibraryPageTypes.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <memory>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(LarkspinPlugin)

using namespace larkspin;

namespace {

constexpr QSize panelSize{320, 460};

Playlist bigList()
{
    static const char* const words[] = {"evening", "morning", "river", "light", "shadow", "summer", "blue", "road"};
    Playlist p;
    p.id = QStringLiteral("PL-big");
    p.title = QStringLiteral("Everything");
    for (int i = 0; i < 5000; ++i) {
        Track t;
        t.id = QStringLiteral("id-%1").arg(i);
        t.title = QStringLiteral("%1 %2 %3").arg(QLatin1String(words[i % 8]), QLatin1String(words[(i / 8) % 8])).arg(i);
        t.artist = QStringLiteral("Artist %1").arg(i % 97);
        p.items.append(t);
    }
    return p;
}

// The page with its stores, showing the YouTube library list.
class PageWorld : public bench::LibraryPageWorld {
public:
    PageWorld()
        : LibraryPageWorld(PlaybackSource::youtube, {}, [](LibraryPageWorld& world) { world.youtube.lists = {bigList()}; })
    {
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view.setInitialProperties({{QStringLiteral("page"), QVariant::fromValue<QObject*>(page.get())}});
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Larkspin/LibraryPage.qml")));
        if (view.status() != QQuickView::Ready) {
            qFatal("the library page did not load");
        }
        view.resize(panelSize);
        view.show();
        settle();
        view.grabWindow();
    }

    QQuickView view;
};

// What the open list holds and what of it the first frame drew.
struct OpenedList {
    int rows = 0;
    int drawnRows = 0;
};

// The rows the track list has laid out inside its viewport: the delegates
// the frame drew (the list makes rows as they are read, so these and its
// cache margin are all the rows it made).
int drawnRows(const PageWorld& world)
{
    const auto* list = world.view.rootObject()->findChild<QQuickItem*>(QStringLiteral("trackList"));
    const auto* content = list ? list->property("contentItem").value<QQuickItem*>() : nullptr;
    if (!content) {
        qFatal("the page has no track list");
    }
    const double top = list->property("contentY").toDouble();
    const double bottom = top + list->height();
    int drawn = 0;
    for (const QQuickItem* row : content->childItems()) {
        if (row->isVisible() && row->height() > 0 && row->y() < bottom && row->y() + row->height() > top) {
            ++drawn;
        }
    }
    return drawn;
}

// Opens the 5,000-track list and draws its first frame: seconds from the
// click's call until the frame is drawn, and what the open list held.
double openBigList(PageWorld& world, OpenedList& opened)
{
    QElapsedTimer timer;
    timer.start();
    world.page->openPlaylist(QStringLiteral("PL-big"));
    // The model refreshes on the next turn of the event loop.
    while (world.page->trackRows()->count() == 0) {
        QCoreApplication::processEvents();
    }
    const QImage frame = world.view.grabWindow();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    benchmark::DoNotOptimize(frame.width());
    opened = {world.page->trackRows()->count(), drawnRows(world)};
    return seconds;
}

long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

long maxResidentKB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The first list opened in the process: registered first, so it runs before
// anything else has opened a list; one iteration per process (run the
// program a few times for a median).
void BM_OpenPlaylistFirstFrameCold(benchmark::State& state)
{
    PageWorld world;
    const long faultsBefore = minorFaults();
    const long residentBefore = maxResidentKB();
    OpenedList opened;
    for (auto _ : state) {
        state.SetIterationTime(openBigList(world, opened));
    }
    state.counters["pageFaults"] = double(minorFaults() - faultsBefore);
    state.counters["residentKB"] = double(maxResidentKB() - residentBefore);
    state.counters["rows"] = opened.rows;
    state.counters["drawnRows"] = opened.drawnRows;
}
BENCHMARK(BM_OpenPlaylistFirstFrameCold)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// The bare cost of the memory a first list needs: touching as many fresh
// pages as the cold open faulted in, each for the first time, as a fresh
// process's heap growth does: 3,300 pages when every row made its values
// and a menu at once, 1,400 since rows are made when the list reads them.
void BM_BareFreshPages(benchmark::State& state)
{
    const long pageSize = sysconf(_SC_PAGESIZE);
    const std::size_t bytes = std::size_t(state.range(0)) * std::size_t(pageSize);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) {
            qFatal("no memory");
        }
        auto* bytesOf = static_cast<volatile char*>(memory);
        for (std::size_t at = 0; at < bytes; at += std::size_t(pageSize)) {
            bytesOf[at] = 1;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        munmap(memory, bytes);
    }
}
BENCHMARK(BM_BareFreshPages)->Arg(3300)->Arg(1400)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_OpenPlaylistFirstFrame(benchmark::State& state)
{
    PageWorld world;
    OpenedList opened;
    for (auto _ : state) {
        state.SetIterationTime(openBigList(world, opened));

        world.page->back();
        world.settle();
        world.view.grabWindow();
    }
    // Read while the list was open: going back empties it.
    state.counters["rows"] = opened.rows;
    state.counters["drawnRows"] = opened.drawnRows;
}
BENCHMARK(BM_OpenPlaylistFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

void BM_BarePageFirstFrame(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Bare.qml"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qFatal("no temporary folder");
    }
    file.write("import QtQuick\nRectangle { color: '#1c1c1e'; property bool shown: false\n"
               "Item { anchors.fill: parent; visible: parent.shown } }\n");
    file.close();
    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setSource(QUrl::fromLocalFile(path));
    QQuickItem* root = view.rootObject();
    if (!root) {
        qFatal("the bare page did not load");
    }
    view.resize(panelSize);
    view.show();
    QCoreApplication::processEvents();
    view.grabWindow();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        root->setProperty("shown", true);
        QCoreApplication::processEvents();
        const QImage frame = view.grabWindow();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        benchmark::DoNotOptimize(frame.width());

        root->setProperty("shown", false);
        QCoreApplication::processEvents();
        view.grabWindow();
    }
}
BENCHMARK(BM_BarePageFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    registerChromeTypes();
    registerMarqueeTypes();
    registerLibraryPageTypes();
    Motion::shared().setReduceMotion(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
