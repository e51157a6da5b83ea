// What the active lyric line's wipe costs while it stands on screen: a window
// with the line as still plain text (the bare baseline), as plain text under a
// Qt Quick animation (what a wipe redrawn on every frame would cost at least),
// then as the wipe with the song paused and playing, in the same run over the
// real lyrics engine on the system clock. Prints each one's frames a second
// and share of one core.
//   QT_QPA_PLATFORM=offscreen build/default/bench/lyric-wipe-cpu [seconds]

#include "bench/CountArgument.h"
#include "core/async/SystemClock.h"
#include "lyrics/LyricsEngine.h"
#include "lyrics/LyricsProviding.h"
#include "ui/chrome/ChromeTypes.h"
#include "ui/lyrics/LyricsTypes.h"
#include "ui/lyrics/LyricsViewState.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <sys/resource.h>

#include <cstdio>
#include <memory>

Q_IMPORT_QML_PLUGIN(LarkspinPlugin)

namespace {

using namespace larkspin;

const char* const lineScene = R"(
import QtQuick
import Larkspin
Item {
    id: scene
    width: 320
    height: 120
    property var clock: null
    property bool wipe
    property bool animated
    Text {
        visible: !scene.wipe
        SequentialAnimation on opacity {
            running: scene.animated
            loops: Animation.Infinite
            NumberAnimation { to: 0.99; duration: 500 }
            NumberAnimation { to: 1; duration: 500 }
        }
        width: parent.width
        text: "Underneath the sodium lights we counted every car"
        font.family: Typography.rounded
        font.pixelSize: 20
        font.weight: Font.Bold
        color: "white"
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
    }
    LyricWipeText {
        objectName: "wipe"
        visible: scene.wipe
        width: parent.width
        text: "Underneath the sodium lights we counted every car"
        font.family: Typography.rounded
        font.pixelSize: 20
        font.weight: Font.Bold
        clock: scene.clock
    }
}
)";

// A line every 6 s, as a song sings them: across the 320-point line the
// edge moves by more than a pixel on every frame of the wipe's clock.
class SungLines final : public LyricsProviding {
public:
    QCoro::Task<LyricsFetchResult> fetchLyrics(LyricsTrackContext context, std::stop_token) override
    {
        QList<LyricLine> lines;
        for (int i = 0; i < 200; ++i) {
            lines.append({QString::number(i), 6.0 * i, QStringLiteral("Underneath"), std::nullopt, std::nullopt});
        }
        co_return LyricsResult{context.title, {}, {}, LyricsProvider::lrclib, lines, true, std::nullopt};
    }
};

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Figure {
    double framesPerSecond = 0;
    double coreShare = 0;
};

enum class Line { still, animated, wipe };

Figure measure(QQmlEngine& engine, LyricsViewState& view, Line line, int seconds)
{
    QQuickWindow window;
    window.setColor(Qt::black);
    window.resize(320, 120);
    QQmlComponent component(&engine);
    component.setData(lineScene, QUrl(QStringLiteral("qrc:/line-scene.qml")));
    std::unique_ptr<QObject> scene(component.create());
    if (!scene) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return {};
    }
    scene->setProperty("clock", QVariant::fromValue(view.wipe()));
    scene->setProperty("wipe", line == Line::wipe);
    scene->setProperty("animated", line == Line::animated);
    int frames = 0;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&frames] { ++frames; });
    qobject_cast<QQuickItem*>(scene.get())->setParentItem(window.contentItem());
    window.show();
    // The first frames and the fonts are not what stands on screen.
    runFor(1000);
    const int framesBefore = frames;
    const double before = cpuSeconds();
    runFor(seconds * 1000);
    return {double(frames - framesBefore) / seconds, 100.0 * (cpuSeconds() - before) / seconds};
}

} // namespace

int main(int argc, char** argv)
{
    const std::optional<int> seconds = countArgument(argc, argv, "lyric-wipe-cpu", "seconds", 10);
    if (!seconds) {
        return 2;
    }
    QGuiApplication app(argc, argv);
    // The engine reads and may write its offsets in the settings: keep them here.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    registerChromeTypes();
    registerLyricsTypes();

    SystemClock clock;
    SungLines provider;
    LyricsEngine lyrics(provider, clock);
    LyricsViewState view(lyrics, clock);
    LyricsTrackContext song;
    song.source = LyricsSource::youtube;
    song.title = QStringLiteral("Song");
    song.rawTitle = song.title;
    song.videoID = song.title;
    lyrics.addConsumer(LyricsConsumer::panel, song, 1, false);
    lyrics.followPlayback(song, false, 1, false);
    runFor(600);

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    const Figure bare = measure(engine, view, Line::still, *seconds);
    const Figure animated = measure(engine, view, Line::animated, *seconds);
    const Figure paused = measure(engine, view, Line::wipe, *seconds);
    lyrics.setPlaying(true);
    const Figure playing = measure(engine, view, Line::wipe, *seconds);
    std::printf("lyric line over %d s each, frames a second and share of one core:\n"
                "  still text (bare)  %5.1f  %5.2f %%\n  animated text      %5.1f  %5.2f %%\n"
                "  wipe, paused       %5.1f  %5.2f %%\n  wipe, playing      %5.1f  %5.2f %%\n",
                *seconds, bare.framesPerSecond, bare.coreShare, animated.framesPerSecond, animated.coreShare,
                paused.framesPerSecond, paused.coreShare, playing.framesPerSecond, playing.coreShare);
    return 0;
}
