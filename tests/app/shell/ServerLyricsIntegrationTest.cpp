// Lyrics that follow the song, on the real program: server songs with timed
// lyrics (supysonic serves them from a text file beside each song), desktop
// lyrics switched on, and the desktop's media controls over MPRIS driving
// the song. The lit line is read from the lyrics clock's own log.
#include "settings/SettingsStore.h"
#include "tests/app/shell/DesktopPlayerControl.h"
#include "tests/app/shell/SignedInServerApp.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/VirtualDisplay.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>
#include <memory>

namespace larkspin::test {
namespace {

// A change of the lit line as the lyrics clock logs it (its time is kept
// out of the log).
struct LitLine {
    int from = 0;
    int to = 0;
};

class ServerLyrics : public SignedInServerApp {
protected:
    ServerLyrics()
    {
        songCount = 2;
        songSeconds = 10;
    }
    void SetUp() override
    {
        SignedInServerApp::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        if (!PrivateSoundServer::available()) {
            GTEST_SKIP() << "pulseaudio is not installed (scripts/install-deps installs it)";
        }
        QString why = sound.start();
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
        why = display.start();
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
        // Desktop lyrics take a stage only over a compositing desktop.
        why = display.startCompositor();
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
        // A line every second, half a second into each.
        for (int song = 1; song <= songCount; ++song) {
            QFile lyrics(dir + QStringLiteral("/music/Tester/Tones/song%1.txt").arg(song));
            ASSERT_TRUE(lyrics.open(QIODevice::WriteOnly));
            for (int line = 0; line < int(songSeconds); ++line) {
                lyrics.write(QStringLiteral("[00:%1.50]Song %2 line %3\n")
                                 .arg(line, 2, 10, QLatin1Char('0'))
                                 .arg(song)
                                 .arg(line + 1)
                                 .toUtf8());
            }
        }
        const QString settingsPath = SettingsStore::defaultFilePath();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(settingsPath).path()));
        QFile settings(settingsPath);
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(R"({"playbackSource":"subsonic","selfHostedEnabled":true,"setupCompleted":true,)"
                       R"("desktopLyrics":{"isOn":true}})");
    }
    void TearDown() override
    {
        desktop.reset();
        SignedInServerApp::TearDown();
        display.stop();
        sound.stop();
    }

    QProcess* start()
    {
        QProcessEnvironment env;
        env.insert(QStringLiteral("DISPLAY"), display.environment().value(QStringLiteral("DISPLAY")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        QProcess* app = launchOnBus(env);
        EXPECT_TRUE(waitUntil([&] { return proxySaw("getPlaylists"); }, kPeerBudgetMs, 20))
            << "never signed in; log:\n"
            << logText().toStdString();
        desktop = std::make_unique<DesktopPlayerControl>(bus.address());
        return app;
    }

    // The line lit at `seconds` into a song: one a second from 0.5 s.
    static int lineAt(double seconds) { return seconds < 0.5 ? -1 : int(std::floor(seconds - 0.5)); }

    // The lit line's changes logged after the first `skip` characters.
    std::vector<LitLine> litLines(qsizetype skip = 0) const
    {
        static const QRegularExpression change(QStringLiteral(R"(lyrics: line (-?\d+) -> (-?\d+) )"));
        std::vector<LitLine> out;
        for (const QRegularExpressionMatch& m : change.globalMatch(logText().mid(skip))) {
            out.push_back({m.captured(1).toInt(), m.captured(2).toInt()});
        }
        return out;
    }
    std::optional<LitLine> lastLitLine(qsizetype skip = 0) const
    {
        const std::vector<LitLine> all = litLines(skip);
        return all.empty() ? std::nullopt : std::optional(all.back());
    }

    PrivateSoundServer sound;
    VirtualDisplay display;
    std::unique_ptr<DesktopPlayerControl> desktop;
};

// Six lines into the song, the desktop seeks back to 1 s: the lit line goes
// back with it at once, to the line of 1 s.
TEST_F(ServerLyrics, ASeekBackMovesTheLitLine)
{
    signInThroughTheKeyring();
    if (HasFatalFailure()) {
        return;
    }
    ASSERT_FALSE(rememberLastSong(QStringLiteral("Song 1")).isEmpty());
    start();
    ASSERT_TRUE(desktop->play().isEmpty());
    ASSERT_TRUE(desktop->waitUntilPlaying(QStringLiteral("Song 1"))) << desktop->describe().toStdString()
                                                                     << logText().toStdString();
    ASSERT_TRUE(logged(QStringLiteral("lyrics loaded"))) << logText().toStdString();
    ASSERT_TRUE(waitUntil(
        [&] {
            const std::optional<LitLine> lit = lastLitLine();
            return lit && lit->to >= 5;
        },
        kPeerBudgetMs, 50))
        << "the lit line never reached the sixth; " << desktop->describe().toStdString() << "\nlog:\n"
        << logText().toStdString();

    const qsizetype seekAt = logText().size();
    ASSERT_TRUE(desktop->setPosition(1.0).isEmpty());
    // The song plays on from 1 s: within 3 s of that the lit line must have
    // gone back to the first lines, whatever it does afterwards.
    EXPECT_TRUE(waitUntil(
        [&] {
            for (const LitLine& lit : litLines(seekAt)) {
                if (lit.to <= lineAt(1.0 + 2.0)) {
                    return true;
                }
            }
            return false;
        },
        5'000, 50))
        << "after the seek to 1 s " << desktop->describe().toStdString() << "; lit line "
        << (lastLitLine() ? lastLitLine()->to : -2) << "\nlog since the seek:\n"
        << logText().mid(seekAt).toStdString();
}

} // namespace
} // namespace larkspin::test
