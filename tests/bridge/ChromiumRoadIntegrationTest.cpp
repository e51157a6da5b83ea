#include "bridge/ChromeExtensionSupport.h"
#include "bridge/YouTubeSafariExtensionBridge.h"
#include "bridge/wire/YouTubeBridgeConstants.h"
#include "core/async/SystemClock.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FreePort.h"
#include "tests/support/RealTimeWait.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace larkspin;

namespace {

using test::ChildProcess;
using test::waitUntil;

// A fixed extension id: the first 32 hex digits of the SHA-256 of the public
// key, with 0-f mapped to a-p.
QString extensionIdFor(const QByteArray& publicKeyDer)
{
    const QByteArray hex = QCryptographicHash::hash(publicKeyDer, QCryptographicHash::Sha256).toHex().left(32);
    QString id;
    for (const char c : hex) {
        const int v = QByteArray(1, c).toInt(nullptr, 16);
        id += QChar('a' + v);
    }
    return id;
}

// The companion extension's stand-in: it opens the native port, introduces
// itself, reports a tab and acknowledges every command with a fresh state.
QByteArray backgroundScript(const QString& token)
{
    return QStringLiteral(R"JS(
const TOKEN = "%1";
let seq = 0;
function state(playing) {
  seq += 1;
  return { url: "https://www.youtube.com/watch?v=abcdefghijk", videoId: "abcdefghijk",
           title: "Road test", duration: 200, currentTime: 1, playing, volume: 1, muted: false,
           playbackRate: 1, captionsEnabled: false, theaterEnabled: false, fullscreenEnabled: false,
           uuid: "tab-1", seq, updatedAtMs: Date.now(), v: 16 };
}
const port = chrome.runtime.connectNative("com.larkspin.chrome");
port.onMessage.addListener((m) => {
  if (m.type === "CONNECTED" && m.connected) {
    port.postMessage({ type: "STATE_UPDATE", token: TOKEN, state: state(false), timestampMs: Date.now() });
  } else if (m.type === "COMMAND") {
    const playing = m.command === "play";
    port.postMessage({ type: "COMMAND_ACK", token: TOKEN, timestampMs: Date.now(),
                       ack: { commandId: m.id, ok: true, seq: seq + 1, state: state(playing), updatedAtMs: Date.now() } });
  } else if (m.type === "QUERY_STATE") {
    port.postMessage({ type: "STATE_UPDATE", token: TOKEN, state: state(false), timestampMs: Date.now() });
  } else if (m.type === "PING") {
    port.postMessage({ type: "PONG", token: TOKEN, id: m.id, timestampMs: Date.now() });
  }
});
port.postMessage({ type: "HELLO", token: TOKEN, timestampMs: Date.now() });
)JS").arg(token).toUtf8();
}

} // namespace

TEST(ChromiumRoad, RealChromiumDrivesATabThroughTheHostIntoTheBridgeAndBack)
{
    const QString chromium = QStringLiteral("/usr/bin/chromium");
    if (!QFileInfo(chromium).isExecutable()) {
        GTEST_SKIP() << "Chromium is not installed at /usr/bin/chromium";
    }
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());

    // The extension, with a key so its id is known before it loads.
    QProcess openssl;
    openssl.start(QStringLiteral("sh"), {QStringLiteral("-c"),
                                         QStringLiteral("openssl genrsa 2048 2>/dev/null | openssl rsa -pubout -outform DER 2>/dev/null")});
    ASSERT_TRUE(openssl.waitForFinished(20000));
    const QByteArray publicKey = openssl.readAllStandardOutput();
    ASSERT_FALSE(publicKey.isEmpty());
    const QString extensionId = extensionIdFor(publicKey);
    const QString extensionDir = root.filePath(QStringLiteral("extension"));
    QDir().mkpath(extensionDir);
    QFile manifest(extensionDir + QStringLiteral("/manifest.json"));
    ASSERT_TRUE(manifest.open(QIODevice::WriteOnly));
    manifest.write(QStringLiteral(R"({"manifest_version":3,"name":"road test","version":"1.0",
        "key":"%1","permissions":["nativeMessaging"],"background":{"service_worker":"background.js"}})")
                       .arg(QString::fromLatin1(publicKey.toBase64()))
                       .toUtf8());
    manifest.close();
    QFile script(extensionDir + QStringLiteral("/background.js"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(backgroundScript(YouTubeBridgeConstants::token()));
    script.close();

    // Install the host and its manifest the way the app does, into the
    // profile folder this Chromium uses.
    ChromeExtensionSupport::Environment environment;
    environment.supportDir = root.filePath(QStringLiteral("support"));
    environment.configHome = root.filePath(QStringLiteral("config"));
    environment.hostBinary = QStringLiteral(LARKSPIN_CHROME_HOST_PATH);
    environment.allowedOrigins = {QStringLiteral("chrome-extension://%1/").arg(extensionId)};
    environment.installedChromium = {QStringLiteral("org.chromium.Chromium")};
    const QString profile = environment.configHome + QStringLiteral("/chromium");
    QDir().mkpath(profile);
    const auto installed = ChromeExtensionSupport().registerNow(environment);
    ASSERT_FALSE(installed.error) << installed.error->toStdString();
    ASSERT_EQ(installed.manifestsWritten, 1);

    SystemClock clock;
    YouTubeSafariExtensionBridge::Settings settings;
    settings.port = test::freeLoopbackPort();
    YouTubeSafariExtensionBridge bridge(clock, settings);
    // As the app's coordinator does on a system whose browser is Chromium.
    bridge.setBrowserCallbacks([] { return YouTubeBrowser::chrome; },
                               [] { return YouTubeBrowserPreference::automatic; });
    bridge.start();
    ASSERT_TRUE(bridge.isListening());

    ChildProcess browser;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(YouTubeBridgeConstants::kPortVariable), QString::number(settings.port));
    QProcess& process = browser.prepare();
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    const QString failed =
        browser.start(chromium, {QStringLiteral("--headless=new"), QStringLiteral("--no-sandbox"),
                                 QStringLiteral("--disable-gpu"), QStringLiteral("--disable-quic"),
                                 QStringLiteral("--no-first-run"), QStringLiteral("--disable-background-networking"),
                                 QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
                                 QStringLiteral("--user-data-dir=") + profile,
                                 QStringLiteral("--load-extension=") + extensionDir, QStringLiteral("about:blank")},
                      10000);
    if (!failed.isEmpty()) {
        GTEST_SKIP() << failed.toStdString();
    }
    const auto stopBrowser = qScopeGuard([&] { browser.stop(5000); });

    const bool admitted = waitUntil([&] { return bridge.hasChromeConnection() && bridge.lastState().has_value(); }, 45000);
    if (!admitted && process.state() == QProcess::NotRunning) {
        GTEST_SKIP() << "Chromium ended early: " << process.readAll().toStdString();
    }
    ASSERT_TRUE(admitted) << process.readAll().toStdString();
    EXPECT_EQ(bridge.chromeBrowserBundleID(), QStringLiteral("org.chromium.Chromium"));
    EXPECT_EQ(bridge.lastState()->title, QStringLiteral("Road test"));
    EXPECT_TRUE(bridge.status().connected);

    std::optional<std::optional<YouTubeCommandAck>> answer;
    bridge.sendCommandAwaitAck(YouTubeBridgeCommandName::play, std::nullopt, std::chrono::seconds(10),
                               [&](std::optional<YouTubeCommandAck> ack) { answer = ack; });
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }, 15000));
    ASSERT_TRUE(answer->has_value()) << "no acknowledgement came back";
    EXPECT_TRUE((*answer)->ok);
    ASSERT_TRUE((*answer)->state);
    EXPECT_TRUE((*answer)->state->playing);
}
