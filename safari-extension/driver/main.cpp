// larkspin-safari-extension-driver: the Safari extension's handler over a
// scripted Safari with one YouTube page playing a song, dialling the app's
// loopback bridge like the real extension. For trying the relay against a
// running app and for the process tests. Log lines go to standard error; each
// command the page applies is printed on standard output as
// "applied command=<name> playing=<0|1> position=<seconds>".

#include "bridge/wire/YouTubeBridgeConstants.h"
#include "core/async/SystemClock.h"
#include "safari-extension/SafariExtensionHandler.h"
#include "safari-extension/driver/ScriptedSafari.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <mutex>

using namespace larkspin;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Safari extension relay over a scripted YouTube page"));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("The app's bridge port (default: LARKSPIN_BRIDGE_PORT, else the build's)."),
                                  QStringLiteral("port"));
    const QCommandLineOption token(QStringLiteral("token"), QStringLiteral("The bridge token (default: the build's)."),
                                   QStringLiteral("token"));
    const QCommandLineOption title(QStringLiteral("title"), QStringLiteral("The song's title."), QStringLiteral("text"),
                                   QStringLiteral("Driver Song"));
    const QCommandLineOption artist(QStringLiteral("artist"), QStringLiteral("The song's channel."),
                                    QStringLiteral("text"), QStringLiteral("Driver Artist"));
    const QCommandLineOption duration(QStringLiteral("duration"), QStringLiteral("Length in seconds."),
                                      QStringLiteral("seconds"), QStringLiteral("240"));
    const QCommandLineOption position(QStringLiteral("position"), QStringLiteral("Start position in seconds."),
                                      QStringLiteral("seconds"), QStringLiteral("30"));
    const QCommandLineOption paused(QStringLiteral("paused"), QStringLiteral("Start paused."));
    parser.addOptions({port, token, title, artist, duration, position, paused});
    parser.process(app);

    quint16 bridgePort = YouTubeBridgeConstants::loopbackPortIn(QProcessEnvironment::systemEnvironment());
    if (parser.isSet(port)) {
        bool ok = false;
        const uint value = parser.value(port).toUInt(&ok);
        if (!ok || value < 1 || value > 65535) {
            std::fprintf(stderr, "--port needs a number from 1 to 65535\n");
            return 2;
        }
        bridgePort = static_cast<quint16>(value);
    }
    ScriptedSafari::Song song;
    song.title = parser.value(title);
    song.artist = parser.value(artist);
    song.duration = std::max(0.0, parser.value(duration).toDouble());
    song.position = std::clamp(parser.value(position).toDouble(), 0.0, song.duration);
    song.playing = !parser.isSet(paused);

    std::mutex logMutex;
    SystemClock clock;
    // The handler's clock is its own: a SystemClock arms its timers on the
    // thread that asks, and the handler asks only from its thread.
    SystemClock handlerClock;
    std::unique_ptr<SafariExtensionHandler> handler;
    ScriptedSafari safari(
        clock, song,
        [&handler](const QString& name, std::shared_ptr<SafariPage> page, std::optional<QVariantMap> userInfo) {
            handler->messageReceived(name, std::move(page), std::move(userInfo));
        },
        [](const QString& command, bool playing, double at) {
            std::printf("applied command=%s playing=%d position=%g\n", qPrintable(command), playing ? 1 : 0, at);
            std::fflush(stdout);
        });
    handler = std::make_unique<SafariExtensionHandler>(
        safari, handlerClock,
        SafariExtensionHandler::Settings{
            .port = bridgePort,
            .token = parser.value(token),
            .log = [&logMutex](const QString& line) {
                const std::lock_guard lock(logMutex);
                std::fprintf(stderr, "[safariext] %s\n", qPrintable(line));
            }});
    safari.start();
    const int code = app.exec();
    handler.reset();
    return code;
}
