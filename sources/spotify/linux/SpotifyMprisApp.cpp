#include "sources/spotify/linux/SpotifyMprisApp.h"

#include "sources/spotify/ProcStatPolicy.h"

#include <QCoroDBusPendingCall>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

namespace larkspin {

namespace {

// A stat line is short; anything longer is not one.
constexpr qint64 kStatLineCap = 4096;

} // namespace

SpotifyInstallPolicy::Environment SpotifyMprisApp::systemEnvironment()
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    return {env.value(QStringLiteral("PATH")), env.value(QStringLiteral("HOME")),
            env.value(QStringLiteral("XDG_DATA_HOME")), env.value(QStringLiteral("XDG_DATA_DIRS")),
            SpotifyInstallPolicy::systemExportFolders()};
}

SpotifyMprisApp::SpotifyMprisApp(QDBusConnection bus, Options options, QObject* parent)
    : SpotifyAppPlatform(parent)
    , bus_(std::move(bus))
    , options_(std::move(options))
    , files_(QStringLiteral("spotify-install-check"))
{
}

SpotifyMprisApp::~SpotifyMprisApp() = default;

bool SpotifyMprisApp::installedAt(const SpotifyInstallPolicy::Places& places)
{
    for (const QString& folder : places.programFolders) {
        const QFileInfo program(folder + QStringLiteral("/spotify"));
        if (program.isFile() && program.isExecutable()) {
            return true;
        }
    }
    for (const QString& entry : places.desktopEntries) {
        if (QFileInfo(entry).isFile()) {
            return true;
        }
    }
    return false;
}

QCoro::Task<SpotifyAppProbe> SpotifyMprisApp::probe(bool checkInstalled)
{
    // Taken before the first wait: the object may be gone when it ends.
    const QDBusConnection bus = bus_;
    const int timeoutMs = options_.callTimeoutMs;
    SpotifyAppProbe result;
    if (checkInstalled) {
        const SpotifyInstallPolicy::Places places = SpotifyInstallPolicy::places(options_.environment);
        result.installed = co_await files_.run([places] { return installedAt(places); });
    }
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
    ask << QString::fromLatin1(busName);
    const QDBusMessage reply = co_await bus.asyncCall(ask, timeoutMs);
    // No owner is an error reply; so is a bus that does not answer.
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        bool ok = false;
        const qint64 pid = reply.arguments().constFirst().toLongLong(&ok);
        if (ok && pid > 0) {
            result.pid = pid;
        }
    }
    co_return result;
}

bool SpotifyMprisApp::processAlive(const QString& procRoot, qint64 pid, const QString& expectedName)
{
    if (pid <= 0) {
        return false;
    }
    QFile stat(procRoot + QLatin1Char('/') + QString::number(pid) + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray line = stat.read(kStatLineCap);
    return ProcStatPolicy::isAlive(ProcStatPolicy::parse(line), pid, expectedName);
}

bool SpotifyMprisApp::processAlive(qint64 pid) const
{
    return processAlive(options_.procRoot, pid, QString::fromLatin1(processName));
}

} // namespace larkspin
