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

// Installs the native-messaging host: copies larkspin-chrome-host into the
// application-support folder and writes one manifest per Chromium-family
// browser whose profile folder exists, in its NativeMessagingHosts folder.
class ChromeExtensionSupport {
public:
    struct Environment {
        QString supportDir;         // the installed copy lands here
        QString configHome;         // the browsers' profile folders live under it
        std::optional<QString> hostBinary; // the host shipped with the app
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
    // home, the host next to the app's executable or in the build tree.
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
    void log(const QString& line) const;

    SystemLog* m_systemLog;
    std::unique_ptr<SerialQueue> m_queue;
};

} // namespace larkspin
