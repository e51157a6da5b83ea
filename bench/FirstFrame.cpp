// When a window first reaches the screen (its first frame swapped), for
// bench/measure-first-frame, one window per process so that nothing is warm:
//   first-frame bare <image>   a bare Qt Quick window of the first-run card's
//                              size and kind (frameless, see-through) with the
//                              app's fonts and one image: the baseline;
//   first-frame settings       the settings window with its pages (over the
//                              benchmarks' fakes), as the tray's "Settings…"
//                              opens it the first time, in the renderer the
//                              app chooses (the bare window keeps Qt's
//                              default; QT_QUICK_BACKEND sets both alike).
// Prints "first-frame: <what> opened after A ms, drawn after B ms (C ms from
// open, D ms of CPU)", counted from the start of the program; the open is
// where the window starts being made, and D the CPU time of all the
// program's threads from the open to the frame (which a loaded machine
// stretches less than the wall time).

#include "bench/SettingsWindowWorld.h"
#include "platform/linux/DisplayServerScreens.h"
#include "ui/chrome/Rendering.h"
#include "ui/chrome/SymbolCatalog.h"
#include "ui/chrome/Typography.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>
#include <QtQml/qqmlextensionplugin.h>

#include <sys/resource.h>

#include <cstdio>
#include <memory>

Q_IMPORT_QML_PLUGIN(LarkspinPlugin)

namespace {

const char* const bareScene = R"(
import QtQuick
Rectangle {
    required property string uiFamily
    required property string symbolFamily
    required property string glyph
    required property url image
    radius: 24
    color: Qt.rgba(0.11, 0.11, 0.12, 1)
    Column {
        anchors.centerIn: parent
        spacing: 12
        Image { anchors.horizontalCenter: parent.horizontalCenter; source: image; width: 128; height: 128 }
        Text { anchors.horizontalCenter: parent.horizontalCenter; text: "What do you listen with?"; color: "white"
               font.family: uiFamily; font.pixelSize: 22; font.weight: Font.DemiBold }
        Text { anchors.horizontalCenter: parent.horizontalCenter; text: "Pick one to start. Add the others any time."
               color: "#aaaaaa"; font.family: uiFamily; font.pixelSize: 13 }
        Text { anchors.horizontalCenter: parent.horizontalCenter; text: glyph; color: "white"
               font.family: symbolFamily; font.pixelSize: 18 }
    }
}
)";

QElapsedTimer started;
qint64 openedAt = 0;
double cpuAtOpen = 0;

double cpuMilliseconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

void markOpen()
{
    openedAt = started.elapsed();
    cpuAtOpen = cpuMilliseconds();
}

void reportFirstFrame(QQuickWindow& window, const char* what)
{
    // Queued from the render thread: a second frame may be queued before
    // the first is reported.
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [what, once] {
        if (!QObject::disconnect(*once)) {
            return;
        }
        const qint64 drawn = started.elapsed();
        std::printf("first-frame: %s opened after %lld ms, drawn after %lld ms (%lld ms from open, %.0f ms of CPU)\n",
                    what, (long long)openedAt, (long long)drawn, (long long)(drawn - openedAt),
                    cpuMilliseconds() - cpuAtOpen);
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
}

int bare(const QString& image)
{
    // The fonts and the engine come before the open, as in the app.
    if (!larkspin::SymbolCatalog::loadFonts()) {
        std::fprintf(stderr, "first-frame: the symbol fonts did not load\n");
        return 1;
    }
    QQmlEngine engine;
    markOpen();
    auto window = std::make_unique<QQuickWindow>();
    QSurfaceFormat format = window->format();
    format.setAlphaBufferSize(8);
    window->setFormat(format);
    window->setColor(Qt::transparent);
    window->setFlags(Qt::Window | Qt::FramelessWindowHint);
    window->resize(620, 680);
    QQmlComponent component(&engine);
    component.setData(bareScene, QUrl());
    const auto glyph = QStringLiteral("music.note");
    auto* item = qobject_cast<QQuickItem*>(component.createWithInitialProperties({
        {QStringLiteral("uiFamily"), larkspin::Typography::ui()},
        {QStringLiteral("symbolFamily"), larkspin::SymbolCatalog::shared().family(glyph)},
        {QStringLiteral("glyph"), larkspin::SymbolCatalog::shared().text(glyph)},
        {QStringLiteral("image"), QUrl::fromLocalFile(image)},
    }));
    if (!item) {
        std::fprintf(stderr, "first-frame: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    item->setParent(window.get());
    item->setParentItem(window->contentItem());
    item->setSize(window->size());
    reportFirstFrame(*window, "bare window");
    window->show();
    return QGuiApplication::exec();
}

int settings()
{
    larkspin::bench::SettingsWindowWorld world;
    markOpen();
    auto coordinator = world.makeCoordinator(world.services.get());
    coordinator->show(larkspin::SetupStartSection::settings);
    if (!coordinator->window()) {
        return 1;
    }
    reportFirstFrame(*coordinator->window(), "settings window");
    return QGuiApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    started.start();
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 3 && arguments[1] == QStringLiteral("bare")) {
        return bare(arguments[2]);
    }
    if (arguments.size() == 2 && arguments[1] == QStringLiteral("settings")) {
        larkspin::Rendering::chooseRenderer(larkspin::directRenderingOffered());
        return settings();
    }
    std::fprintf(stderr, "usage: first-frame bare <image> | first-frame settings\n");
    return 2;
}
