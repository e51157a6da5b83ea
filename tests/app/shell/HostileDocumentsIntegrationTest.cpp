// The real program starts over stored documents that a clumsy user or a
// hostile local process left behind, in a private home on a private bus. It
// comes up, keeps its memory, moves each bad document aside and reports no
// undefined behaviour (the last check bites in the asan build, where the
// program under test is the sanitized one:
//   cmake --preset asan
//   cmake --build --preset asan --target tests_app_shell_integration
//   ctest --test-dir build/asan -R HostileDocuments).
#include "core/AppConfig.h"
#include "nowplaying/MusicCache.h"
#include "nowplaying/NowPlayingService.h"
#include "nowplaying/drivers/SubsonicDriver.h"
#include "nowplaying/drivers/YouTubeDriver.h"
#include "settings/SettingsFile.h"
#include "tests/app/shell/LaunchedApp.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/HostileFiles.h"

#include <QDir>
#include <QFile>

namespace {

using larkspin::test::kPeerBudgetMs;
using larkspin::test::spinUntil;

struct Document {
    QString path;
    qint64 cap;
    QByteArray valid;
    bool keptAsideAtStart; // the settings file waits for the next write
    bool contentJudged;    // a garbage file is set aside too
};

std::vector<Document> documents()
{
    using larkspin::MusicCache;
    using larkspin::NowPlayingService;
    using larkspin::SubsonicDriver;
    using larkspin::YouTubeDriver;
    const QDir support(larkspin::AppConfig::supportDir());
    const QByteArray state = R"({"track":"T","artist":"A","state":"paused","position":1,"duration":2,"updated":3})";
    return {
        {support.filePath(QStringLiteral("settings.json")), larkspin::SettingsFile::kMaxBytes,
         R"({"playbackSource":"subsonic"})", false, true},
        {support.filePath(QLatin1String(YouTubeDriver::cacheFileName)),
         NowPlayingService::stateFileMaxBytes, state, true, true},
        {support.filePath(QLatin1String(SubsonicDriver::cacheFileName)),
         NowPlayingService::stateFileMaxBytes, state, true, true},
        {support.filePath(QLatin1String(MusicCache::fileName)), NowPlayingService::stateFileMaxBytes,
         R"({"title":"T","artist":"A","album":"B","artURL":"","updated":1})", true, true},
        // The defaults store, in QSettings' own format and place.
        {qEnvironmentVariable("XDG_CONFIG_HOME") + QLatin1Char('/') + larkspin::AppConfig::organizationName()
             + QLatin1Char('/') + larkspin::AppConfig::appName() + QStringLiteral(".conf"),
         4 * 1024 * 1024, "[General]\nk=v\n", true, false},
    };
}

qint64 residentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return -1;
}

class HostileDocuments : public larkspin::test::LaunchedApp {};

} // namespace

TEST_F(HostileDocuments, StartUpGoesOnWithDefaultsOverEveryHostileDocument)
{
    larkspin::test::PrivateSessionBus bus;
    if (const QString why = bus.start(); !why.isEmpty()) {
        GTEST_SKIP() << why.toStdString();
    }
    std::vector<larkspin::test::HostileFile> kinds = larkspin::test::hostileFiles();
    // Numbers no real document holds, in documents that are otherwise fine.
    const QByteArray hugeState =
        R"({"track":"T","artist":"A","state":"paused","position":1e300,"duration":-1.7e308})";
    kinds.push_back({"hostile numbers", [&](const QString& path, const QByteArray&, qint64) {
                         const QString name = QFileInfo(path).fileName();
                         if (name.endsWith(QLatin1String(".conf"))) {
                             return larkspin::test::writeBytes(path, "[General]\nk=v\n");
                         }
                         if (name == QLatin1String(larkspin::MusicCache::fileName)) {
                             return larkspin::test::writeBytes(
                                 path, R"({"title":"T","artist":"A","album":"B","artURL":"","updated":1e300})");
                         }
                         if (name == QLatin1String("settings.json")) {
                             return larkspin::test::writeBytes(path, R"({"playbackSource":"subsonic"})");
                         }
                         return larkspin::test::writeBytes(path, hugeState);
                     }});

    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const bool numbersOnly = QByteArray(kind.name) == "hostile numbers";
        const bool garbage = QByteArray(kind.name) == "garbage";
        for (const Document& document : documents()) {
            QDir(QFileInfo(document.path).absolutePath()).removeRecursively();
        }
        for (const Document& document : documents()) {
            ASSERT_TRUE(kind.make(document.path, document.valid, document.cap));
        }

        QProcessEnvironment env;
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        env.insert(QStringLiteral("LARKSPIN_ENABLE_LOGS"), QStringLiteral("1"));
        QProcess* app = launch({}, env);
        const QString down = waitForStartup(app);
        ASSERT_TRUE(down.isEmpty()) << down.toStdString();
        for (const Document& document : documents()) {
            SCOPED_TRACE(document.path.toStdString());
            const QString& path = document.path;
            const bool expectAside = document.keptAsideAtStart && (!garbage || document.contentJudged)
                && (!numbersOnly || path.endsWith(QLatin1String(larkspin::MusicCache::fileName)));
            if (expectAside) {
                EXPECT_TRUE(spinUntil([&] { return !larkspin::test::keptAside(path).isEmpty(); }, kPeerBudgetMs))
                    << "not kept aside";
            }
        }
        const qint64 rss = residentKiB(app->processId());
        EXPECT_GT(rss, 0);
        EXPECT_LT(rss, 400 * 1024) << "the program holds " << rss << " KiB";
        EXPECT_EQ(app->state(), QProcess::Running) << report(app).toStdString();

        // The signal is handled once the main thread is back in its event
        // loop, after the rest of start-up: under load that took up to 41 s,
        // none hung. One that never ends is killed, so the next kind starts a
        // program of its own instead of handing over to this one.
        app->terminate();
        EXPECT_TRUE(app->waitForFinished(kPeerBudgetMs)) << "the program did not end on SIGTERM";
        if (app->state() != QProcess::NotRunning) {
            app->kill();
            app->waitForFinished(10000);
        }
        const QByteArray output = app->readAll();
        EXPECT_FALSE(output.contains("runtime error:")) << output.constData();
        EXPECT_FALSE(output.contains("AddressSanitizer")) << output.constData();
    }
}
