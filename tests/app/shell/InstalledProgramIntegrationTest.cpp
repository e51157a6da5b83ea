// The program as `cmake --install` lays it out under a prefix of the test's
// own: it starts, takes a second launch over, and the places it writes for
// the desktop (login item, link handler, the browsers' host manifests) name
// the installed files, also over entries a build tree since removed wrote.
#include "bridge/ChromeExtensionSupport.h"
#include "core/AppConfig.h"
#include "tests/app/shell/LaunchedApp.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace larkspin::test {
namespace {

// Makes the parent folders first, so callers can name paths in a home that is still empty. Returns
// false when the file cannot be opened or fewer bytes are accepted than given.
bool writeFile(const QString& file, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(file).path());
    QFile f(file);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A file that is missing or unreadable gives empty bytes, the same as an empty file. Callers
// therefore look for expected text and do not rely on the read alone.
QByteArray readFile(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Installs the build tree into the test's own folder and points the launches at that copy, so
// paths the program derives from its own location are those of an installed program.
class InstalledProgram : public LaunchedApp {
protected:
    void SetUp() override
    {
        LaunchedApp::SetUp();
        // A skip or fatal failure in the base set-up only returns from that function. Without this
        // check the install would still run for a test that is already over.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        prefix = path(QStringLiteral("prefix"));
        QProcess install;
        // Merged so that the failure message below also holds what the install wrote to its error
        // output.
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(LARKSPIN_CMAKE_COMMAND),
                      {QStringLiteral("--install"), QStringLiteral(LARKSPIN_BUILD_DIR), QStringLiteral("--prefix"), prefix});
        ASSERT_TRUE(install.waitForFinished(60'000)) << "cmake --install did not end";
        ASSERT_EQ(install.exitCode(), 0) << install.readAll().constData();
        // launch() starts whatever program_ names, so it must be replaced before the first launch.
        program_ = prefix + QStringLiteral("/bin/larkspin");
    }

    QString prefix;
};

TEST_F(InstalledProgram, StartsTakesASecondLaunchAndNamesItsInstalledFiles)
{
    // Set up earlier from a build tree that is gone now.
    const QByteArray gone = "/home/me/src/larkspin/build/default/bin/larkspin";
    // The file name is built from the bundle identifier so that the program recognises this entry
    // as its own login item and rewrites it.
    const QString autostart =
        path(QStringLiteral("config/autostart/")) + AppConfig::bundleIdentifier() + QStringLiteral(".desktop");
    ASSERT_TRUE(writeFile(autostart, "[Desktop Entry]\nType=Application\nExec=\"" + gone + "\"\n"));
    const QString userEntry = path(QStringLiteral("data/applications/larkspin.desktop"));
    ASSERT_TRUE(writeFile(userEntry, "[Desktop Entry]\nExec=\"" + gone + "\" %u\nMimeType=x-scheme-handler/larkspin;\n"));
    // A Chromium that has run once, found on the launch's PATH.
    const QString browsers = path(QStringLiteral("browsers"));
    ASSERT_TRUE(writeFile(browsers + QStringLiteral("/chromium"), "#!/bin/sh\nexit 0\n"));
    ASSERT_TRUE(QFile::setPermissions(browsers + QStringLiteral("/chromium"), QFile::ReadOwner | QFile::ExeOwner));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("config/chromium"))));

    QProcessEnvironment env;
    // The test's folder comes first, so its chromium is found ahead of one installed on the
    // machine. The rest of PATH stays available to the program.
    env.insert(QStringLiteral("PATH"), browsers + QLatin1Char(':') + qEnvironmentVariable("PATH"));
    env.insert(QStringLiteral("LARKSPIN_ENABLE_LOGS"), QStringLiteral("1"));
    QProcess* first = launch({}, env);
    const QString down = waitForStartup(first);
    ASSERT_TRUE(down.isEmpty()) << down.toStdString();

    const QByteArray installedProgram = QFile::encodeName(program_);
    // Read straight after start-up without waiting, so the stale login item must be rewritten
    // before the program reports its status item. The surrounding line breaks make this match the
    // whole Exec line.
    EXPECT_TRUE(readFile(autostart).contains("\nExec=\"" + installedProgram + "\"\n")) << readFile(autostart).constData();
    const QByteArray installedEntry = readFile(prefix + QStringLiteral("/share/applications/larkspin.desktop"));
    EXPECT_TRUE(installedEntry.contains("\nExec=\"" + installedProgram + "\" %u\n")) << installedEntry.constData();
    // Two missing files would also compare equal, as both read as empty. The check on the
    // installed entry just above rules that out.
    EXPECT_EQ(readFile(userEntry).toStdString(), installedEntry.toStdString());

    const QString manifest = path(QStringLiteral("config/chromium/NativeMessagingHosts/"))
                             + ChromeExtensionSupport::nativeHostName(AppConfig::isDevelopmentBuild())
                             + QStringLiteral(".json");
    // Unlike the desktop entries, the manifest is polled for, since it may appear after the
    // start-up report.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(manifest); }, kPeerBudgetMs, 20)) << report(first).toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(readFile(manifest)).object().value(QStringLiteral("path")).toString(),
              prefix + QStringLiteral("/libexec/larkspin/larkspin-chrome-host"));

    // Gets the same bus and bridge port as the first launch, which is how it can find that one
    // running and hand the link over.
    QProcess* second = launch({QStringLiteral("larkspin://spotify-callback?code=x")}, env);
    ASSERT_TRUE(second->waitForFinished(kPeerBudgetMs)) << "the second launch kept running";
    // Checked apart from the exit code, which means something only when the process was not ended
    // by a crash.
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    // The readAll in the message runs only if this check fails. When it passes, the output is
    // still unread for the next line.
    EXPECT_EQ(second->exitCode(), 0) << second->readAll().constData();
    EXPECT_FALSE(second->readAll().contains("status item visible"));
    EXPECT_EQ(first->state(), QProcess::Running);
}

// The Debian package holds the same layout under /usr, its entry names
// /usr/bin/larkspin, and its dependencies name both the linked libraries and
// the QML modules and plugins nothing links.
TEST(DebianPackage, HoldsTheInstalledLayoutUnderUsrAndNamesWhatTheProgramLoads)
{
    // The test never calls dpkg-shlibdeps itself. It is the tool with which CPack can work out the
    // packages behind the linked libraries.
    for (const char* tool : {"dpkg-deb", "dpkg-shlibdeps"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            GTEST_SKIP() << tool << " is not installed";
        }
    }
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Returns the standard output and records a failure without stopping the test, so the checks
    // that follow still run and show what they got.
    const auto run = [](const QString& program, const QStringList& arguments, int budgetMs = kPeerBudgetMs) {
        QProcess p;
        p.start(program, arguments);
        const bool ended = p.waitForFinished(budgetMs);
        EXPECT_TRUE(ended && p.exitCode() == 0) << program.toStdString() << ": " << p.readAllStandardError().constData();
        return p.readAllStandardOutput();
    };
    // Taken from the folder of the configured cmake, so packaging uses the tool installed beside
    // it and not another one on PATH.
    const QString cpack = QFileInfo(QStringLiteral(LARKSPIN_CMAKE_COMMAND)).path() + QStringLiteral("/cpack");
    run(cpack, {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                QStringLiteral(LARKSPIN_BUILD_DIR "/CPackConfig.cmake"), QStringLiteral("-B"), folder.path()},
        120'000);
    const QStringList packages = QDir(folder.path()).entryList({QStringLiteral("*.deb")}, QDir::Files);
    // Exactly one package is required before first() is used; the message lists what the folder
    // holds instead.
    ASSERT_EQ(packages.size(), 1) << QDir(folder.path()).entryList().join(QLatin1Char(' ')).toStdString();
    const QString deb = folder.filePath(packages.first());

    const QByteArray contents = run(QStringLiteral("dpkg-deb"), {QStringLiteral("--contents"), deb});
    for (const char* file : {"./usr/bin/larkspin", "./usr/libexec/larkspin/larkspin-chrome-host",
                             "./usr/libexec/larkspin/larkspin-nowplaying-adapter",
                             "./usr/share/applications/larkspin.desktop",
                             "./usr/share/metainfo/com.quillmarsh.larkspin.metainfo.xml",
                             "./usr/share/icons/hicolor/scalable/apps/larkspin.svg"}) {
        // The line break after the path demands a complete name: a listing with only
        // ./usr/bin/larkspin-extra would not satisfy ./usr/bin/larkspin.
        EXPECT_TRUE(contents.contains(QByteArray(file) + '\n')) << file;
    }
    // /usr/local is CMake's default install prefix, so finding it would mean that the package's
    // own prefix was not applied everywhere.
    EXPECT_FALSE(contents.contains("/usr/local/")) << contents.constData();

    const QByteArray depends = run(QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), deb, QStringLiteral("Depends")});
    for (const char* package : {"libqt6core6", "libqt6quick6", "libgstreamer1.0-0", "qml6-module-qtquick-controls",
                                "qt6-qpa-plugins", "gstreamer1.0-plugins-good"}) {
        // A substring match, so a version constraint or a suffixed name such as libqt6core6t64
        // still counts as libqt6core6.
        EXPECT_TRUE(depends.contains(package)) << package << " in " << depends.constData();
    }

    const QString unpacked = folder.filePath(QStringLiteral("root"));
    run(QStringLiteral("dpkg-deb"), {QStringLiteral("--extract"), deb, unpacked});
    // The entry is read from the unpacked package, because its Exec line depends on the prefix
    // used when packaging.
    EXPECT_TRUE(readFile(unpacked + QStringLiteral("/usr/share/applications/larkspin.desktop"))
                    .contains("\nExec=\"/usr/bin/larkspin\" %u\n"));
}

} // namespace
} // namespace larkspin::test
