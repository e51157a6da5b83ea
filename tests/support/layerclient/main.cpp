// A Wayland client for tests on a compositor of their own, in one of four
// roles:
//   larkspin-test-layer-client stage X Y W H RRGGBB
//     a desktop-lyrics stage's window at that frame (top-left coordinates),
//     filled with the colour, ordered in, printing "pressed X Y" for each
//     button press it gets (which should be none);
//   larkspin-test-layer-client notch X Y W H RRGGBB
//     the notch's window at that frame as the notch plans it (top-left
//     coordinates, from the output's top), filled with the colour, in front;
//   larkspin-test-layer-client window RRGGBB
//     an ordinary window filled with the colour that prints "pressed X Y"
//     for each button press it gets and "key TEXT" for each key;
//   larkspin-test-layer-client panel X Y W H TRAYX TRAYY RRGGBB
//     the player panel's window at that frame (top-left coordinates), filled
//     with the colour, shown hanging from a tray clicked at that point; it
//     then reads lines "hide", "show", "release" (the keyboard, as the
//     panel starts to fade out) and "resize W H" from its input, printing
//     "shown" after each show and "done" after the others, and "key TEXT"
//     for each key it gets.
// Each prints "shown" once its window is up.

#include "core/FrameRect.h"
#include "core/async/SystemClock.h"
#include "platform/linux/WaylandLayerSurface.h"
#include "ui/chrome/FloatingPanel.h"
#include "ui/chrome/ScreenGeometry.h"
#include "ui/chrome/WaylandPanelSurface.h"
#include "ui/desktoplyrics/WaylandDesktopStageWindow.h"
#include "ui/notch/WaylandNotchWindow.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QQuickWindow>
#include <QRasterWindow>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <memory>

#include <unistd.h>

namespace {

class FilledWindow final : public QRasterWindow {
public:
    explicit FilledWindow(QColor colour) : colour_(colour) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(QPoint(0, 0), size()), colour_);
        if (!told_) {
            told_ = true;
            std::printf("shown\n");
            std::fflush(stdout);
        }
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        std::printf("pressed %d %d\n", int(event->position().x()), int(event->position().y()));
        std::fflush(stdout);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        std::printf("key %s\n", qPrintable(event->text()));
        std::fflush(stdout);
    }

private:
    QColor colour_;
    bool told_ = false;
};

// Tells of every press the stage's window gets, which should be none.
class PressReport final : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* press = static_cast<QMouseEvent*>(event);
            std::printf("pressed %d %d\n", int(press->position().x()), int(press->position().y()));
            std::fflush(stdout);
        }
        return QObject::eventFilter(watched, event);
    }
};

// Tells of every key the panel's window gets.
class KeyReport final : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            std::printf("key %s\n", qPrintable(static_cast<QKeyEvent*>(event)->text()));
            std::fflush(stdout);
        }
        return QObject::eventFilter(watched, event);
    }
};

void tell(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

void tellShownOnFirstFrame(QQuickWindow& window)
{
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [once] {
        QObject::disconnect(*once);
        std::printf("shown\n");
        std::fflush(stdout);
    });
}

int usage()
{
    std::fprintf(stderr, "usage: larkspin-test-layer-client stage|notch X Y W H RRGGBB | window RRGGBB"
                         " | panel X Y W H TRAYX TRAYY RRGGBB\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    larkspin::WaylandLayerShell::prepareBeforeApplication();
    // The window is its colour to its edges: no frame of Qt's drawing.
    qputenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1");
    QGuiApplication app(argc, argv);
    const QStringList arguments = QGuiApplication::arguments().mid(1);
    if (arguments.size() == 6 && arguments[0] == QLatin1String("stage")) {
        const QRect rect(arguments[1].toInt(), arguments[2].toInt(), arguments[3].toInt(), arguments[4].toInt());
        larkspin::SystemClock clock;
        const auto frame = larkspin::FrameRect::fromQt(QRectF(rect), larkspin::ScreenGeometry::primaryHeight());
        larkspin::WaylandDesktopStageWindow stage(1, frame, clock, [](const QString& line) {
            std::fprintf(stderr, "%s\n", qPrintable(line));
        });
        stage.quickWindow().setColor(QColor(QLatin1Char('#') + arguments[5]));
        tellShownOnFirstFrame(stage.quickWindow());
        PressReport presses;
        stage.quickWindow().installEventFilter(&presses);
        stage.orderFrontRegardless();
        return app.exec();
    }
    if (arguments.size() == 6 && arguments[0] == QLatin1String("notch")) {
        const QRectF frame(arguments[1].toInt(), arguments[2].toInt(), arguments[3].toInt(), arguments[4].toInt());
        larkspin::SystemClock clock;
        larkspin::WaylandNotchWindow notch(clock, frame, larkspin::WaylandNotchWindow::Shape::cut,
                                           [](const QString& line) { std::fprintf(stderr, "%s\n", qPrintable(line)); });
        notch.quickWindow().setColor(QColor(QLatin1Char('#') + arguments[5]));
        tellShownOnFirstFrame(notch.quickWindow());
        notch.orderFront();
        return app.exec();
    }
    if (arguments.size() == 8 && arguments[0] == QLatin1String("panel")) {
        larkspin::FloatingPanel panel;
        const QRect planned(arguments[1].toInt(), arguments[2].toInt(), arguments[3].toInt(), arguments[4].toInt());
        panel.setGeometry(planned);
        panel.setColor(QColor(QLatin1Char('#') + arguments[7]));
        const QPoint tray(arguments[5].toInt(), arguments[6].toInt());
        larkspin::WaylandPanelSurface surface(
            [](const QString& line) { std::fprintf(stderr, "%s\n", qPrintable(line)); });
        KeyReport keys;
        panel.installEventFilter(&keys);
        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(&input, &QSocketNotifier::activated, &panel, [&] {
            char buffer[256];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer - 1);
            if (n <= 0) {
                QGuiApplication::quit();
                return;
            }
            for (const QString& line : QString::fromLatin1(buffer, int(n)).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                const QStringList words = line.split(QLatin1Char(' '));
                if (words[0] == QLatin1String("hide")) {
                    surface.hide(panel);
                    tell("done");
                } else if (words[0] == QLatin1String("show")) {
                    tellShownOnFirstFrame(panel);
                    surface.show(panel, larkspin::PanelSurface::Hanging{tray, planned});
                } else if (words[0] == QLatin1String("float")) {
                    tellShownOnFirstFrame(panel);
                    surface.show(panel, std::nullopt);
                } else if (words[0] == QLatin1String("release")) {
                    surface.releaseKeyboard(panel);
                    tell("done");
                } else if (words[0] == QLatin1String("resize") && words.size() == 3) {
                    panel.resize(words[1].toInt(), words[2].toInt());
                    tell("done");
                }
            }
        });
        tellShownOnFirstFrame(panel);
        surface.show(panel, larkspin::PanelSurface::Hanging{tray, planned});
        return app.exec();
    }
    if (arguments.size() == 2 && arguments[0] == QLatin1String("window")) {
        FilledWindow window(QColor(QLatin1Char('#') + arguments[1]));
        window.setTitle(QStringLiteral("larkspin-test-window"));
        window.resize(300, 200);
        window.show();
        return app.exec();
    }
    return usage();
}
