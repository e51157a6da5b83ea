#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace larkspin {

class SerialQueue;
class SystemLog;

// Installs the native-messaging host: writes one manifest per Chromium-family
// browser whose profile folder exists, in its NativeMessagingHosts folder.
// The manifests name an installed program's own larkspin-chrome-host; a
// build tree's is copied into the application-support folder first and the
// manifests name the copy.
class ChromeExtensionSupport {
public:
    struct Environment {
        QString supportDir;         // the installed copy lands here
        QString configHome;         // the browsers' profile folders live under it
        std::optional<QString> hostBinary; // the host shipped with the app
        bool hostInPlace = false;   // the manifests name hostBinary itself, uncopied
        bool developmentBuild = false;
        QStringList allowedOrigins;
        QStringList installedChromium; // bundle identifiers
    };

    struct Outcome {
        bool copied = false;     // a new copy was installed
        int manifestsWritten = 0;
        std::optional<QString> error; // the line logged when the run stopped
    };

    // The environment of this app: AppConfig's support folder, the XDG config
    // home, the host where the install layout keeps the helpers; an
    // installed host stays in place.
    static Environment systemEnvironment();
    // "com.larkspin.chrome", or ".dev" appended in any development build.
    static QString nativeHostName(bool developmentBuild);
    static QByteArray manifestBytes(const QString& hostName, const QString& hostPath,
                                    const QStringList& allowedOrigins);

    explicit ChromeExtensionSupport(SystemLog* systemLog = nullptr);
    // Waits for a registration still running: its job uses this object.
    ~ChromeExtensionSupport();
    ChromeExtensionSupport(const ChromeExtensionSupport&) = delete;
    ChromeExtensionSupport& operator=(const ChromeExtensionSupport&) = delete;

    // Runs the whole registration; returns at once and works on this
    // object's serial queue, one registration after another. Skips when no
    // Chromium-family browser is installed.
    void registerIfNeeded();
    // The registration itself, synchronous, for the worker and for tests.
    Outcome registerNow(const Environment& environment) const;

private:
    int writeManifestsForAllBrowsers(const Environment& environment, const QString& hostPath) const;
    void logRegistered(const Outcome& outcome) const;
    void log(const QString& line) const;

    SystemLog* m_systemLog;
    std::unique_ptr<SerialQueue> m_queue;
};

} // namespace larkspin
