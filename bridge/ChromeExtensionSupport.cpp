/*
 * Makes the native messaging host known to the Chromium-family browsers of this user. A snapshot
 * of the paths, identifiers and browsers is taken first, and the registration then works from that
 * snapshot alone on a serial queue. It either uses the host binary where it lies or brings a copy
 * in the support folder up to date, and only then writes the manifests, so that they never name a
 * copy whose installation failed. Results go back in an outcome and to the system log.
 */
#include "bridge/ChromeExtensionSupport.h"

#include "logging/LogService.h"
#include "bridge/ChromeExtensionIdentity.h"
#include "bridge/YouTubeBrowserRouter.h"
#include "bridge/wire/ChromiumBrowsers.h"
#include "core/StoredDocument.h"
#include "core/AppConfig.h"
#include "core/InstallLayout.h"
#include "core/async/SerialQueue.h"
#include "platform/SystemLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QUuid>

#include <cstdio>

namespace larkspin {

namespace {

constexpr const char* kHostFileName = "larkspin-chrome-host";

// Compares sizes before reading, so files of different length cost no read. A file that cannot be
// opened counts as different, which is how a first installation, with no destination yet, leads to
// a copy.
bool sameContents(const QString& a, const QString& b)
{
    QFile fa(a);
    QFile fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size()) {
        return false;
    }
    return fa.readAll() == fb.readAll();
}

} // namespace

ChromeExtensionSupport::ChromeExtensionSupport(SystemLog* systemLog)
    : m_systemLog(systemLog), m_queue(std::make_unique<SerialQueue>(QStringLiteral("Larkspin.ChromeHostInstall")))
{
}

// The name is also the manifest's file name, so a development build and a release register side by
// side without overwriting each other.
QString ChromeExtensionSupport::nativeHostName(bool developmentBuild)
{
    return developmentBuild ? QStringLiteral("com.larkspin.chrome.dev") : QStringLiteral("com.larkspin.chrome");
}

// The host path is written as given; on Linux the browser requires it to be absolute.
QByteArray ChromeExtensionSupport::manifestBytes(const QString& hostName, const QString& hostPath,
                                                 const QStringList& allowedOrigins)
{
    // QJsonObject keeps its keys sorted, which is the order the manifest wants.
    const QJsonObject manifest{
        {QStringLiteral("allowed_origins"), QJsonArray::fromStringList(allowedOrigins)},
        {QStringLiteral("description"),
         QStringLiteral("Larkspin native messaging host: connects the Larkspin extension to the Larkspin app")},
        {QStringLiteral("name"), hostName},
        {QStringLiteral("path"), hostPath},
        {QStringLiteral("type"), QStringLiteral("stdio")}};
    return QJsonDocument(manifest).toJson(QJsonDocument::Indented);
}

ChromeExtensionSupport::Environment ChromeExtensionSupport::systemEnvironment()
{
    Environment e;
    e.supportDir = AppConfig::supportDir();
    e.configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const InstallLayout layout = InstallLayouts::ofThisProgram();
    const QString appDir = QCoreApplication::applicationDirPath();
    // The first executable candidate wins: the install layout's helper, then the build tree's
    // neighbouring folder. With neither, the host stays unset and the registration stops with an
    // error.
    for (const QString& candidate : {InstallLayouts::helperPath(layout, QLatin1String(kHostFileName)),
                                     appDir + QStringLiteral("/../chrome-host/") + QLatin1String(kHostFileName)}) {
        if (QFileInfo(candidate).isExecutable()) {
            // The canonical path removes the ".." of the build-tree candidate and resolves
            // symbolic links.
            e.hostBinary = QFileInfo(candidate).canonicalFilePath();
            break;
        }
    }
    e.hostInPlace = layout.installed;
    e.developmentBuild = AppConfig::isDevelopmentBuild();
    e.allowedOrigins = ChromeExtensionIdentity::allowedOrigins();
    e.installedChromium = YouTubeBrowserRouter::installedChromium();
    return e;
}

// The environment is gathered on the calling thread; only the file work goes to the queue.
void ChromeExtensionSupport::registerIfNeeded()
{
    const Environment environment = systemEnvironment();
    if (environment.installedChromium.isEmpty()) {
        log(QStringLiteral("Chrome not detected, skipping native host registration"));
        return;
    }
    // The job holds its own copy of the environment but a plain pointer to this object, so the
    // object must outlive it.
    m_queue->async([this, environment] { registerNow(environment); });
}

// Defined here because the header only forward-declares the queue, and destroying it needs the
// full type. The queue is the last member and therefore the first destroyed, while the log pointer
// is still there for a running job.
ChromeExtensionSupport::~ChromeExtensionSupport() = default;

ChromeExtensionSupport::Outcome ChromeExtensionSupport::registerNow(const Environment& e) const
{
    Outcome outcome;
    // Ends a run early with the same line in the log and in the outcome.
    const auto stop = [&](const QString& line) {
        log(line);
        outcome.error = line;
        return outcome;
    };
    if (!e.hostBinary || !QFileInfo(*e.hostBinary).isFile()) {
        return stop(QStringLiteral("Could not locate larkspin-chrome-host in app bundle"));
    }
    // An installed host needs no copy, so the support folder is neither created nor touched.
    if (e.hostInPlace) {
        outcome.manifestsWritten = writeManifestsForAllBrowsers(e, *e.hostBinary);
        logRegistered(outcome);
        return outcome;
    }
    if (!QDir().mkpath(e.supportDir)) {
        return stop(QStringLiteral("Failed to create Larkspin support dir: %1").arg(e.supportDir));
    }
    const QString destination = QDir(e.supportDir).filePath(QLatin1String(kHostFileName));
    // An identical copy is left alone, and the outcome then reports nothing copied.
    if (!sameContents(*e.hostBinary, destination)) {
        // The temporary file sits in the destination's own folder because rename() cannot cross
        // file systems. The fresh UUID matters too: QFile::copy refuses to overwrite an existing
        // file.
        const QString temporary = QDir(e.supportDir).filePath(
            QStringLiteral("%1.%2.new")
                .arg(QLatin1String(kHostFileName),
                     QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()));
        // Equals mode 0755: the owner may write, everyone may read and run.
        const auto perms = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                           | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        QString failure;
        // Each step runs only if the one before succeeded, so a failure leaves the earlier
        // installed copy as it was.
        if (!QFile::copy(*e.hostBinary, temporary)) {
            failure = QStringLiteral("copy failed");
        } else if (!QFile::setPermissions(temporary, perms)) {
            failure = QStringLiteral("could not set permissions");
        } else if (std::rename(QFile::encodeName(temporary).constData(),
                               QFile::encodeName(destination).constData())
                   != 0) {
            // rename() replaces the old copy in one step: a browser starting
            // the host meanwhile sees the old file or the new one, never half.
            failure = QStringLiteral("could not move the copy into place");
        }
        if (!failure.isEmpty()) {
            QFile::remove(temporary);
            return stop(QStringLiteral("Failed to install native host binary: %1").arg(failure));
        }
        outcome.copied = true;
    }
    // Written even when the binary was already current, so changed origins still reach the
    // browsers.
    outcome.manifestsWritten = writeManifestsForAllBrowsers(e, destination);
    logRegistered(outcome);
    return outcome;
}

// A run that wrote no manifest logs nothing here.
void ChromeExtensionSupport::logRegistered(const Outcome& outcome) const
{
    if (outcome.manifestsWritten >= 1) {
        log(QStringLiteral("Chrome native messaging host registered for %1 browser(s)").arg(outcome.manifestsWritten));
    }
}

// Returns how many manifests were written, not how many browsers were found: three profiles with
// one failed write give 2.
int ChromeExtensionSupport::writeManifestsForAllBrowsers(const Environment& e, const QString& hostPath) const
{
    const QString hostName = nativeHostName(e.developmentBuild);
    const QByteArray bytes = manifestBytes(hostName, hostPath, e.allowedOrigins);
    int count = 0;
    for (const auto& browser : ChromiumBrowsers::all()) {
        // An empty folder name would resolve to the config home itself, which exists, and the
        // manifest would land there.
        if (browser.configFolder.isEmpty()) {
            continue;
        }
        const QString profile = QDir(e.configHome).filePath(browser.configFolder);
        if (!QFileInfo(profile).isDir()) {
            continue; // never started: not an error
        }
        const QString folder = profile + QStringLiteral("/NativeMessagingHosts");
        // The browser reads it; nothing in it is private.
        const Result<void> written = StoredDocument::write(folder + QLatin1Char('/') + hostName + QStringLiteral(".json"),
                                                           bytes, {.newFileMode = 0644});
        if (written) {
            ++count;
        } else {
            // One browser's failure is logged and the loop goes on; it does not set the outcome's
            // error.
            LogService::shared().log(QStringLiteral("chrome: could not write native messaging manifest (%1)")
                                         .arg(written.error().message),
                                     QStringLiteral("chrome"));
        }
    }
    return count;
}

// Without a system log the line is dropped.
void ChromeExtensionSupport::log(const QString& line) const
{
    if (m_systemLog) {
        m_systemLog->write(QStringLiteral("ChromeExtension"), line);
    }
}

} // namespace larkspin
