/*
 * Runs a headless Chromium against a bridge on this machine, with a small extension playing the
 * part of a web page. install() fills a temporary folder with the extension, the native host and
 * its manifest, launch() starts the browser on that layout, and waitUntilUp() polls a condition
 * the test supplies. One port ties the two ends together: makeBridge() gives it to the bridge and
 * launch() puts it in the browser's environment. The id computed from the fixed key goes into the
 * host's allowed origins, and launch() refuses to start until install() has set it.
 */
#include "tests/support/chromium/ChromiumRoad.h"

#include "bridge/ChromeExtensionSupport.h"
#include "bridge/YouTubeSafariExtensionBridge.h"
#include "bridge/wire/YouTubeBridgeConstants.h"
#include "tests/support/FreePort.h"
#include "tests/support/OfflineNetwork.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace larkspin::test {

namespace {

// The stand-in's public key (no private key exists: an unpacked extension
// needs none). A fixed key gives the stand-in the same id everywhere, so a
// developer can allow it in a build of their own.
constexpr char kStandInPublicKey[] =
    "MIIBIjANBgkqhkiG9w0BAQEFAAOCAQ8AMIIBCgKCAQEAp/elKlnhpzaabWlLbro3UwJo+0s3xwYMTJSt2a3fWEu19mLBh9avWCDX5T2ODcklyakIedCdf4g2lssMEHYu22rev96zrKQR9wASTME90OMWUV87qOA242ODvNe6G+H+SWUymE7ThCBYVd5j4wtw1ZWyq7hUShj4YdeWvDMdyn+lqw0IjxLvGN34oeNaS/47B8PvZXNtHtu5UzjxRNoIe1VHe1Sv0WKKXftZLiiYrtPY7o6u46to35LWc+Xr3LOvxAHQT5c6jdOvou/XAy7SsQhtFiWOUFQ0z1jqGy13cOafZw/Ye0Cj+4HBXC6j4MlH6+66LSo0ryRik50sM85pvQIDAQAB";

// The first 32 hex digits of the SHA-256 of the public key, with 0-f mapped
// to a-p: the id Chromium gives the extension.
QString extensionIdFor(const QByteArray& publicKeyDer)
{
    // SHA-256 gives 64 hex digits; the 32 kept here are its first 16 bytes.
    const QByteArray hex = QCryptographicHash::hash(publicKeyDer, QCryptographicHash::Sha256).toHex().left(32);
    QString id;
    for (const char c : hex) {
        // A single hex digit is 0 to 15, so the letter stays within a to p: a hash that begins
        // with 3f gives an id that begins with "dp".
        const int v = QByteArray(1, c).toInt(nullptr, 16);
        id += QChar('a' + v);
    }
    return id;
}

// Returns the error text, so an empty string means success and callers can pass the result on as
// their own. An existing file is replaced, and a short write counts as a failure.
QString writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        return QStringLiteral("cannot write ") + path;
    }
    return {};
}

} // namespace

ChromiumRoad::ChromiumRoad() : ChromiumRoad(Options{}) {}

ChromiumRoad::ChromiumRoad(Options options) : m_options(std::move(options))
{
    // Settled once, before a bridge or a browser exists, so both read the same number whichever is
    // made first.
    if (m_options.bridgePort == 0) {
        m_options.bridgePort = freeLoopbackPort();
    }
}

// The body runs before the members are destroyed, so the browser is stopped while its profile
// folder still exists.
ChromiumRoad::~ChromiumRoad() { stop(); }

QString ChromiumRoad::chromiumPath() { return QStringLiteral("/usr/bin/chromium"); }

QString ChromiumRoad::unavailableReason()
{
    if (!QFileInfo(chromiumPath()).isExecutable()) {
        return QStringLiteral("Chromium is not installed at ") + chromiumPath();
    }
    return {};
}

// Supplies the `state` and `act` that pageScript() calls. Each state() during an ad uses up one
// report: after the ad video loads, tab.ad goes 4, 3, 2, 1, giving a countdown of 2, a countdown
// of 1, then "available" twice. A successful command calls state() twice, for its acknowledgement
// and for the update, so openURL itself spends the two countdown reports.
QByteArray ChromiumRoad::standInScript(const QString& token)
{
    // next and prev wrap around the four videos: from index 3, next gives 4 % 4 = 0, and from 0,
    // prev gives (-1 + 4) % 4 = 3. The ad video is not in the list and leaves the index alone, so
    // next continues from the last listed video.
    return pageScript(token, QStringLiteral(R"JS(
const VIDEOS = ["abcdefghijk", "bcdefghijkl", "cdefghijklm", "defghijklmn"];
// A video outside the list, opened only by its address, starts with an ad
// of AD_LENGTH reports: its Skip counts down from 2 and is then offered.
const AD_VIDEO = "efghijklmno";
const AD_LENGTH = 4;
const tab = { index: 0, url: "https://www.youtube.com/watch?v=abcdefghijk", playing: false, time: 1, seq: 0,
              ad: 0, playedAt: 0 };
// The position runs while the tab plays.
function now() {
  if (tab.playing && tab.playedAt) {
    tab.time = Math.min(200, tab.time + (Date.now() - tab.playedAt) / 1000);
  }
  tab.playedAt = tab.playing ? Date.now() : 0;
  return tab.time;
}
function state(reason, origin) {
  tab.seq += 1;
  const videoId = videoOf(tab.url);
  const inAd = tab.ad > 0;
  const s = { url: tab.url, videoId, title: "Road test " + (videoId || ""), duration: inAd ? 15 : 200,
              currentTime: inAd ? AD_LENGTH - tab.ad : now(), playing: tab.playing, volume: 1, muted: false,
              playbackRate: 1, captionsEnabled: false, theaterEnabled: false, fullscreenEnabled: false,
              readyState: 4, uuid: "tab-1", seq: tab.seq, updatedAtMs: Date.now(), v: 16, eventReason: reason,
              isAdPlaying: inAd };
  if (inAd) {
    s.adSkip = tab.ad > 2 ? "countdown" : "available";
    if (tab.ad > 2) s.adSkipIn = tab.ad - 2;
    tab.ad -= 1;
  }
  if (origin) s.eventOrigin = origin;
  return s;
}
function load(url) {
  now();
  tab.url = url;
  tab.time = 0;
  tab.playing = true;
  tab.playedAt = Date.now();
  tab.ad = videoOf(url) === AD_VIDEO ? AD_LENGTH : 0;
  const found = VIDEOS.indexOf(videoOf(url));
  if (found >= 0) tab.index = found;
}
function go(index) {
  load("https://www.youtube.com/watch?v=" + VIDEOS[(index + VIDEOS.length) % VIDEOS.length]);
}
function setPlaying(playing) { now(); tab.playing = playing; tab.playedAt = playing ? Date.now() : 0; }
function act(command, params) {
  switch (command) {
    case "play": setPlaying(true); return true;
    case "pause": setPlaying(false); return true;
    case "playPause": case "toggle": setPlaying(!tab.playing); return true;
    case "next": go(tab.index + 1); return true;
    case "prev": go(tab.index - 1); return true;
    case "openURL": {
      const url = params && params.url;
      if (!url || !videoOf(url)) return false;
      load(url);
      return true;
    }
    case "seekToTime": now(); tab.time = (params && params.seconds) || 0; return true;
    case "queryState": case "showTab": return true;
    default: return false;
  }
}
)JS"));
}

QByteArray ChromiumRoad::pageScript(const QString& token, const QString& page)
{
    // The token is filled in before the page's text is appended, so a "%1" inside the page stays
    // untouched. The page's own top-level code runs before the port opens. A refused command is
    // acknowledged with ok false and gets no update after it.
    return (QStringLiteral(R"JS(
const TOKEN = "%1";
function videoOf(url) {
  const m = /[?&]v=([A-Za-z0-9_-]{11})/.exec(url);
  return m ? m[1] : null;
}
)JS").arg(token)
            + page + QStringLiteral(R"JS(
const port = chrome.runtime.connectNative("com.larkspin.chrome");
function report(reason, origin) {
  port.postMessage({ type: "STATE_UPDATE", token: TOKEN, state: state(reason, origin), timestampMs: Date.now() });
}
function playWord() { return tab.playing ? "play" : "pause"; }
port.onMessage.addListener((m) => {
  if (m.type === "CONNECTED" && m.connected) {
    report("connected");
  } else if (m.type === "COMMAND") {
    const ok = act(m.command, m.params);
    const s = state(playWord(), "command");
    port.postMessage({ type: "COMMAND_ACK", token: TOKEN, timestampMs: Date.now(),
                       ack: { commandId: m.id, ok, seq: s.seq, state: s, updatedAtMs: Date.now() } });
    if (ok) report(playWord(), "command");
  } else if (m.type === "QUERY_STATE") {
    report("query");
  } else if (m.type === "PING") {
    port.postMessage({ type: "PONG", token: TOKEN, id: m.id, timestampMs: Date.now() });
  }
});
port.postMessage({ type: "HELLO", token: TOKEN, timestampMs: Date.now() });
)JS"))
        .toUtf8();
}

QString ChromiumRoad::extensionDir() const { return m_root.filePath(QStringLiteral("extension")); }
QString ChromiumRoad::configHome() const { return m_root.filePath(QStringLiteral("config")); }
// Must stay inside configHome(): the host is registered by config home, while the browser is
// pointed at this folder, and it looks for host manifests under its user data folder.
QString ChromiumRoad::profileDir() const { return configHome() + QStringLiteral("/chromium"); }
QString ChromiumRoad::supportDir() const { return m_root.filePath(QStringLiteral("support")); }

QString ChromiumRoad::standInExtensionId()
{
    // The hash is taken over the decoded key bytes, not the base64 text. It has to be the key
    // writeExtension() puts in the manifest, or the id would not match the one Chromium computes.
    return extensionIdFor(QByteArray::fromBase64(kStandInPublicKey));
}

QString ChromiumRoad::writeExtension(const QString& folder, const QByteArray& backgroundScript)
{
    if (!QDir().mkpath(folder)) {
        return QStringLiteral("cannot make ") + folder;
    }
    // Without "key", Chromium would derive an unpacked extension's id from its folder path, which
    // differs with each temporary folder. The nativeMessaging permission is what makes
    // connectNative available to the script.
    const QByteArray manifest =
        QStringLiteral(R"({"manifest_version":3,"name":"road test","version":"1.0",
        "key":"%1","permissions":["nativeMessaging"],"background":{"service_worker":"background.js"}})")
            .arg(QLatin1String(kStandInPublicKey))
            .toUtf8();
    if (auto failed = writeFile(folder + QStringLiteral("/manifest.json"), manifest); !failed.isEmpty()) {
        return failed;
    }
    return writeFile(folder + QStringLiteral("/background.js"), backgroundScript);
}

QString ChromiumRoad::install()
{
    // QTemporaryDir reports a failed creation only through isValid(), so the constructor's failure
    // surfaces here.
    if (!m_root.isValid()) {
        return QStringLiteral("no temporary folder: ") + m_root.errorString();
    }
    m_extensionId = standInExtensionId();
    // A test's own script is written unchanged, so it must already carry the messaging and the
    // token, as pageScript() produces them.
    const QByteArray script = m_options.backgroundScript.isEmpty()
                                  ? standInScript(YouTubeBridgeConstants::token())
                                  : m_options.backgroundScript;
    if (auto failed = writeExtension(extensionDir(), script); !failed.isEmpty()) {
        return failed;
    }

    // The host and its manifest, installed the way the app does, into the
    // profile folder this Chromium uses.
    ChromeExtensionSupport::Environment environment;
    environment.supportDir = supportDir();
    environment.configHome = configHome();
    environment.hostBinary = QStringLiteral(LARKSPIN_CHROME_HOST_PATH);
    // Chromium matches the caller's whole origin, including the slash at the end.
    environment.allowedOrigins = {QStringLiteral("chrome-extension://%1/").arg(m_extensionId)};
    environment.installedChromium = {QStringLiteral("org.chromium.Chromium")};
    QDir().mkpath(profileDir());
    const auto installed = ChromeExtensionSupport().registerNow(environment);
    if (installed.error) {
        return *installed.error;
    }
    // One browser is listed above, so one manifest is expected; another count fails the
    // installation even when no error was reported.
    if (installed.manifestsWritten != 1) {
        return QStringLiteral("the host's manifest was written %1 times").arg(installed.manifestsWritten);
    }
    return {};
}

std::unique_ptr<YouTubeSafariExtensionBridge> ChromiumRoad::makeBridge(Clock& clock, AppNotifications& notifications) const
{
    YouTubeSafariExtensionBridge::Settings settings;
    settings.port = m_options.bridgePort;
    auto bridge = std::make_unique<YouTubeSafariExtensionBridge>(clock, notifications, settings);
    // Set before start(), so the bridge has its answers about the browser from the beginning.
    bridge->setBrowserCallbacks([] { return YouTubeBrowser::chrome; },
                                [] { return YouTubeBrowserPreference::automatic; });
    bridge->start();
    return bridge;
}

QString ChromiumRoad::launch()
{
    if (m_extensionId.isEmpty()) {
        return QStringLiteral("the road was not installed");
    }
    auto env = QProcessEnvironment::systemEnvironment();
    // The browser starts the native host as its child, and the host inherits this variable; that
    // is how it learns which port to dial.
    env.insert(QLatin1String(YouTubeBridgeConstants::kPortVariable), QString::number(m_options.bridgePort));
    QProcess& process = m_browser.prepare();
    process.setProcessEnvironment(env);
    // Puts the error stream into standard output, so output() returns both.
    process.setProcessChannelMode(QProcess::MergedChannels);
    return m_browser.start(chromiumPath(),
                           {QStringLiteral("--headless=new"), QStringLiteral("--no-sandbox"),
                            QStringLiteral("--disable-gpu"), QStringLiteral("--disable-quic"),
                            QStringLiteral("--no-first-run"), QStringLiteral("--disable-background-networking"),
                            QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
                            // Its sign-in and update checks otherwise go out;
                            // loopback (the test's pages, the bridge) stays direct.
                            QStringLiteral("--proxy-server=127.0.0.1:%1").arg(refusingProxyPort()),
                            QStringLiteral("--user-data-dir=") + profileDir(),
                            QStringLiteral("--load-extension=") + extensionDir(), m_options.startURL});
}

QString ChromiumRoad::waitUntilUp(const QString& event, const std::function<bool()>& ready)
{
    // Checked every 5 ms: a test may want to see the state between the
    // extension's connection and its tab's first report, which follows
    // within a few milliseconds.
    return m_browser.waitUntilUp(event, ready, kPeerBudgetMs, 5);
}

void ChromiumRoad::stop() { m_browser.stop(5000); }

QString ChromiumRoad::output() const
{
    // Empty when there is no process. Reading drains the buffer, so a second call returns only
    // what was printed since the first.
    return m_browser.operator->() ? QString::fromLocal8Bit(m_browser->readAll()) : QString();
}

} // namespace larkspin::test
