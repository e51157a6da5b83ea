#pragma once

// The whole Chromium road a test can drive: Debian's Chromium, headless, on
// a private profile, with a stand-in of the companion extension whose id is
// known before it loads, and the real native-messaging host registered the
// way the app registers it. The host reaches the bridge on the port the road
// was given (a free loopback port unless the test chose one).
//
// The stand-in extension plays one page's part: it reports a tab, acts on
// the commands (play, pause, toggle, next, previous, open an address, seek)
// and acknowledges each with the tab's new state, then reports that state
// as an update. Its position runs while it plays, and the address of
// kAdVideo opens with a short ad whose Skip counts down and is then offered.
// Tests that need a different page pass their own script.

#include "tests/support/ChildProcess.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace larkspin {
class AppNotifications;
class Clock;
class YouTubeSafariExtensionBridge;
} // namespace larkspin

namespace larkspin::test {

class ChromiumRoad {
public:
    struct Options {
        // The extension's background script; empty: the stand-in page above.
        QByteArray backgroundScript;
        // The bridge's port the host dials; 0: a free loopback port.
        quint16 bridgePort = 0;
        // The page the browser opens first.
        QString startURL = QStringLiteral("about:blank");
    };

    ChromiumRoad();
    explicit ChromiumRoad(Options options);
    ~ChromiumRoad();
    ChromiumRoad(const ChromiumRoad&) = delete;
    ChromiumRoad& operator=(const ChromiumRoad&) = delete;

    // The video the stand-in page opens with an ad.
    static constexpr char kAdVideo[] = "efghijklmno";

    static QString chromiumPath();
    // Why the road cannot run here (no Chromium), or empty.
    static QString unavailableReason();
    // The stand-in page's script, speaking with the given bridge token.
    static QByteArray standInScript(const QString& token);
    // A page of a test's own with the extension's messaging around it. The
    // page defines `state(reason)` (the tab's state) and `act(command,
    // params)` (true when done); it may call `videoOf(url)` and, later,
    // `report(reason)`.
    static QByteArray pageScript(const QString& token, const QString& page);

    // The stand-in's id: the same in every run, since its key is fixed.
    static QString standInExtensionId();
    // Writes the stand-in extension (its manifest and the given background
    // script) into folder. Empty on success, else what failed.
    static QString writeExtension(const QString& folder, const QByteArray& backgroundScript);

    // Writes the extension and installs the host and its manifest into the
    // private profile. Empty on success, else what failed.
    QString install();
    // A bridge on the road's port that takes Chromium as the browser, as the
    // coordinator sets it up on a system whose browser is Chromium; started.
    std::unique_ptr<YouTubeSafariExtensionBridge> makeBridge(Clock& clock, AppNotifications& notifications) const;
    // Starts the browser (install() first). Empty on success, else why not.
    QString launch();
    // Waits (within the budget for outside programs) until `ready`, the
    // event the test needs from the browser, which `event` names. Empty on
    // success, else why not, with what the browser printed.
    QString waitUntilUp(const QString& event, const std::function<bool()>& ready);
    // Stops the browser; also on destruction.
    void stop();

    bool isRunning() const { return m_browser.isRunning(); }
    // What the browser printed so far (for a failure's message).
    QString output() const;

    quint16 bridgePort() const { return m_options.bridgePort; }
    QString extensionId() const { return m_extensionId; }
    QString extensionDir() const;
    QString profileDir() const;
    QString configHome() const;
    QString supportDir() const;

private:
    Options m_options;
    QTemporaryDir m_root;
    QString m_extensionId;
    ChildProcess m_browser;
};

} // namespace larkspin::test
