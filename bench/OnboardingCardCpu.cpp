// What the first-run card costs the CPU while it stands on screen: the card's
// frame with the source tiles over it, shown in a window for a
// while, with the tiles' marks still (reduce motion: the bare baseline) and
// breathing, in the same run. Prints the share of one core each used.
//   QT_QPA_PLATFORM=offscreen build/default/bench/onboarding-card-cpu [seconds]

#include "bench/CountArgument.h"
#include "ui/chrome/ChromeTypes.h"
#include "ui/chrome/Motion.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <sys/resource.h>

#include <cstdio>
#include <memory>

Q_IMPORT_QML_PLUGIN(LarkspinPlugin)

namespace {

// The card as the settings window shows it on the sources page: the guided
// card's frame (glass, rounded clip, rim and shadow in one painted image),
// and the three tiles over a stand-in for the flow that holds only what the
// tiles read.
const char* const cardScene = R"(
import QtQuick
import Larkspin
Item {
    width: 620
    height: 680
    SetupGuidedCard { anchors.fill: parent; view: null }
    QtObject {
        id: flow
        property var tiles: [
            { source: "youtube", title: "YouTube", caption: "In Safari or Chrome", glyph: "play.rectangle.fill",
              selected: true, disabled: false, accessibilityValue: "" },
            { source: "music", title: "Apple Music", caption: "The Music app", glyph: "music.note",
              selected: false, disabled: false, accessibilityValue: "" },
            { source: "spotify", title: "Spotify", caption: "The desktop app", glyph: "waveform.circle",
              selected: false, disabled: false, accessibilityValue: "" }
        ]
        function pickSource(source) {}
    }
    OnboardingSourceCards { x: 28; y: 330; width: 564; flow: flow }
}
)";

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Shows the card with the marks breathing or not and answers the share of
// one core the process used over `seconds` once it stands.
double measure(QQmlEngine& engine, bool breathing, int seconds)
{
    larkspin::Motion::shared().setReduceMotion(!breathing);
    QQuickWindow window;
    window.setColor(Qt::transparent);
    window.resize(620, 680);
    QQmlComponent component(&engine);
    component.setData(cardScene, QUrl(QStringLiteral("qrc:/card-scene.qml")));
    std::unique_ptr<QObject> scene(component.create());
    if (!scene) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return -1;
    }
    qobject_cast<QQuickItem*>(scene.get())->setParentItem(window.contentItem());
    window.show();
    QEventLoop loop;
    // The first frames and the fonts are not what stands on screen.
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec();
    const double before = cpuSeconds();
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    return 100.0 * (cpuSeconds() - before) / seconds;
}

} // namespace

int main(int argc, char** argv)
{
    const std::optional<int> seconds = countArgument(argc, argv, "onboarding-card-cpu", "seconds", 30);
    if (!seconds) {
        return 2;
    }
    QGuiApplication app(argc, argv);
    larkspin::registerChromeTypes();
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    const double still = measure(engine, false, *seconds);
    const double breathing = measure(engine, true, *seconds);
    std::printf("first-run card over %d s, share of one core: still (bare) %.2f %%, breathing %.2f %%, ratio %.1f\n",
                *seconds, still, breathing, still > 0 ? breathing / still : 0.0);
    return 0;
}
