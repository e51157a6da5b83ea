// The real program launched on an X server that offers no direct rendering
// (Xvfb), as on a remote or virtual desktop.
#include "settings/SettingsStore.h"
#include "tests/app/shell/LaunchedApp.h"
#include "tests/support/VirtualDisplay.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using larkspin::test::kPeerBudgetMs;

class LaunchedOnScreen : public larkspin::test::LaunchedApp {
protected:
    void writeSettings(const QByteArray& json)
    {
        const QString path = larkspin::SettingsStore::defaultFilePath();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(json), json.size());
    }

    // The libraries the program has mapped that draw OpenGL: Mesa's drivers
    // and its software rasteriser.
    static QStringList openGlDrivers(const QProcess* app)
    {
        QFile maps(QStringLiteral("/proc/%1/maps").arg(app->processId()));
        if (!maps.open(QIODevice::ReadOnly)) {
            return {QStringLiteral("<maps unreadable>")};
        }
        static const QRegularExpression driver(QStringLiteral("_dri\\.so|libgallium|llvmpipe|libGLX_mesa"));
        QStringList found;
        for (const QString& line : QString::fromUtf8(maps.readAll()).split(u'\n')) {
            if (driver.match(line).hasMatch()) {
                found.append(line.section(u' ', -1));
            }
        }
        found.removeDuplicates();
        return found;
    }
};

// The first window of the launch (the notch, chosen before it) is made with
// the renderer already chosen for a server without direct rendering: Qt
// Quick's software renderer, with no OpenGL driver loaded to emulate one.
TEST_F(LaunchedOnScreen, TheFirstWindowOfTheLaunchDrawsWithoutAnOpenGlDriver)
{
    larkspin::test::VirtualDisplay* display = larkspin::test::displayOfThisRun();
    ASSERT_NE(display, nullptr);
    writeSettings(R"({"setupCompleted": true, "nowPlayingDisplay": "notch"})");
    QProcessEnvironment env;
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), display->name());
    QProcess* app = launch({}, env);
    const bool drawn = larkspin::test::waitUntil(
        [app] { return app->peek(app->bytesAvailable()).contains(" drawn after "); }, kPeerBudgetMs, 20);
    ASSERT_TRUE(drawn) << "no window was drawn: " << report(app).toStdString();
    const QStringList drivers = openGlDrivers(app);
    EXPECT_TRUE(drivers.isEmpty()) << drivers.join(u' ').toStdString();
}

} // namespace
