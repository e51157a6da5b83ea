// larkspin-chrome-host: started by a Chromium-family browser when the
// companion extension opens its native-messaging port. Relays JSON messages
// between the extension (standard input and output) and the app's loopback
// bridge. Logs go to standard error only.

#include "bridge/wire/YouTubeBridgeConstants.h"
#include "chrome-host/AppBridge.h"
#include "core/async/SerialQueue.h"
#include "core/async/SystemClock.h"
#include "chrome-host/HostLog.h"
#include "chrome-host/NativeMessaging.h"
#include "chrome-host/ParentBrowser.h"

#include <QCoreApplication>

#include <csignal>
#include <unistd.h>

using namespace larkspin;

namespace {

void endAtOnce(int)
{
    ::_exit(0);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);

    AppBridge::Settings settings;
    settings.port = YouTubeBridgeConstants::loopbackPortIn(QProcessEnvironment::systemEnvironment());
    settings.token = YouTubeBridgeConstants::token();
    settings.parentBrowserBundleID = ParentBrowser::identify();

    HostLog::log(QStringLiteral("Larkspin Chrome Native Host v%1 starting").arg(QLatin1String(AppBridge::kVersion)));

    SystemClock clock;
    AppBridge bridge(settings, clock);
    bridge.onMessage = [](const QJsonObject& message) {
        NativeMessaging::writeAll(STDOUT_FILENO, NativeMessaging::encode(message));
    };
    bridge.connectIfNeeded();

    // Standard input is read with blocking reads, as one job on a queue of
    // its own that runs for the life of the process.
    SerialQueue reader(QStringLiteral("Larkspin.HostStdin"));
    reader.async([&bridge] {
        const auto outcome = NativeMessaging::readMessages(STDIN_FILENO, [&bridge](QJsonObject message) {
            const bool isHello = message.value(QStringLiteral("type")).toString() == QLatin1String("HELLO");
            bridge.send(message);
            if (isHello) {
                bridge.connectIfNeeded();
            }
        });
        switch (outcome.end) {
        case NativeMessaging::ReadEnd::invalidLength:
            HostLog::log(QStringLiteral("Invalid message length: %1").arg(outcome.length));
            break;
        case NativeMessaging::ReadEnd::notAnObject:
            HostLog::log(QStringLiteral("JSON parse error"));
            break;
        case NativeMessaging::ReadEnd::closed:
            break;
        }
        HostLog::log(QStringLiteral("stdin closed (Chrome disconnected)"));
        // Queued behind the messages already handed over, so what was read
        // reaches the app (or is counted as lost) before the program ends.
        bridge.finish([] { QCoreApplication::exit(0); });
    });

    // A browser gone from the other end of standard output must not end the
    // host while it still relays what it read: writes fail instead.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGTERM, endAtOnce);
    std::signal(SIGINT, endAtOnce);

    app.exec();
    // The reader may still be blocked in read(); end without unwinding it (the
    // queue's destructor would wait for the job).
    ::_exit(0);
}
