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
#include <QStandardPaths>

#include <QPoint>
#include <QRect>

#include <cmath>
#include <memory>
#include <utility>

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
                       R"("desktopLyrics":{"isOn":true},"seasonalTouchesEnabled":false})");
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

    // xdotool on the test's display.
    void xdotool(const QStringList& arguments)
    {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display.environment().value(QStringLiteral("DISPLAY")));
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral("xdotool"), arguments);
        EXPECT_TRUE(tool.waitForFinished(kPeerBudgetMs));
    }
    void click(QPoint at)
    {
        xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                 QStringLiteral("1")});
    }
    // Waits (bounded) until the panel stands still on screen: drawn, its
    // movements ended.
    void settle()
    {
        QByteArray last = display.grab(kPanel);
        EXPECT_TRUE(waitUntil(
            [&] {
                const QByteArray previous = std::exchange(last, display.grab(kPanel));
                return !last.isEmpty() && last == previous;
            },
            kPeerBudgetMs, 100))
            << "the panel never stood still";
    }

    // Where the panel stands on the test's screen when there is no tray:
    // at the top, in the middle, its list grown below.
    static constexpr QRect kPanel{577, 12, 286, 260};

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

// The user searches the server in the panel and picks the first of the
// two songs found: it plays, and at its end the other follows by itself.
// The lit line then is the new song's, at the new song's position, not the
// last song's nor one from ahead of the player.
TEST_F(ServerLyrics, AfterAnAutomaticAdvanceTheLitLineIsTheNewSongs)
{
    for (const char* tool : {"xdotool", "xcompmgr"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            GTEST_SKIP() << tool << " is not installed (scripts/install-deps installs it)";
        }
    }
    signInThroughTheKeyring();
    if (HasFatalFailure()) {
        return;
    }
    start();
    ASSERT_TRUE(logged(QStringLiteral("panel shows"))) << logText().toStdString();
    settle();
    // The playlists button shows while the pointer is over the panel, after
    // a fade; on loaded cores the panel may take a click only on a later
    // visit of the pointer, so the visit is made again (bounded) until the
    // list opens.
    const auto visitAndOpen = [&] {
        xdotool({QStringLiteral("mousemove"), QStringLiteral("40"), QStringLiteral("600")});
        settle();
        const QByteArray away = display.grab(kPanel);
        xdotool({QStringLiteral("mousemove"), QString::number(kPanel.x() + 120), QString::number(kPanel.y() + 50)});
        waitUntil([&] { return display.grab(kPanel) != away; }, 5'000, 50);
        settle();
        click(kPanel.topLeft() + QPoint(239, 19));
        return logged(QStringLiteral("panel size mode=playlist"), 5'000);
    };
    ASSERT_TRUE(waitUntil(visitAndOpen, kPeerBudgetMs, 0)) << "the panel's list never opened\n" << logText().toStdString();
    settle();
    click(kPanel.topLeft() + QPoint(143, 55)); // Search your server
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("50"), QStringLiteral("Song")});
    ASSERT_TRUE(waitUntil([&] { return proxySaw("search3"); }, kPeerBudgetMs, 20)) << logText().toStdString();
    // The answer is drawn some time after it came: the first song found is
    // clicked again (bounded) until it plays.
    const auto pickTheFirst = [&] {
        settle();
        click(kPanel.topLeft() + QPoint(68, 95));
        return waitUntil([&] { return desktop->status() == u"Playing"; }, 5'000, 50);
    };
    ASSERT_TRUE(waitUntil(pickTheFirst, kPeerBudgetMs, 0)) << desktop->describe().toStdString() << "\nlog:\n"
                                                          << logText().toStdString();
    const QString first = desktop->title();
    const QString second = first == u"Song 1" ? QStringLiteral("Song 2") : QStringLiteral("Song 1");
    ASSERT_TRUE(logged(QStringLiteral("lyrics loaded"))) << logText().toStdString();

    // The automatic advance.
    ASSERT_TRUE(desktop->waitUntilPlaying(second)) << desktop->describe().toStdString() << "\nlog:\n"
                                                   << logText().toStdString();
    const qsizetype advancedAt = logText().size();
    ASSERT_TRUE(waitUntil([&] { return desktop->positionSeconds() >= 3.0; }, kPeerBudgetMs, 50))
        << desktop->describe().toStdString();
    const double before = desktop->positionSeconds();
    const std::optional<LitLine> lit = lastLitLine(advancedAt);
    const double after = desktop->positionSeconds();
    ASSERT_TRUE(lit.has_value()) << "no line was lit since the advance; " << desktop->describe().toStdString()
                                 << "\nlog since the advance:\n"
                                 << logText().mid(advancedAt).toStdString();
    // The line changes on the lyrics clock's tick, so it may lag the player
    // by a tick, never run ahead of it.
    EXPECT_GE(lit->to, lineAt(before - 0.5)) << "at " << before << " s; log since the advance:\n"
                                             << logText().mid(advancedAt).toStdString();
    EXPECT_LE(lit->to, lineAt(after + 0.3)) << "at " << after << " s; log since the advance:\n"
                                            << logText().mid(advancedAt).toStdString();
}

// Desktop lyrics switched on by their shortcut in the middle of a song: the
// stage shows the song's lines, not an empty stage until long after the
// next song. The stream may start before its length is known; the stage
// then waits for the length the player learns a moment later.
TEST_F(ServerLyrics, DesktopLyricsSwitchedOnMidSongShowTheLines)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        GTEST_SKIP() << "xdotool is not installed (scripts/install-deps installs it)";
    }
    signInThroughTheKeyring();
    if (HasFatalFailure()) {
        return;
    }
    {
        QFile settings(SettingsStore::defaultFilePath());
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(R"({"playbackSource":"subsonic","selfHostedEnabled":true,"setupCompleted":true,)"
                       R"("desktopLyrics":{"isOn":false},"seasonalTouchesEnabled":false})");
    }
    ASSERT_FALSE(rememberLastSong(QStringLiteral("Song 1")).isEmpty());
    start();
    ASSERT_TRUE(desktop->play().isEmpty());
    ASSERT_TRUE(desktop->waitUntilPlaying(QStringLiteral("Song 1"))) << desktop->describe().toStdString();
    ASSERT_TRUE(waitUntil([&] { return desktop->positionSeconds() >= 3.0; }, kPeerBudgetMs, 50))
        << desktop->describe().toStdString();

    // Below the panel, where only the desktop shows before the stage.
    const QRect below(0, kPanel.bottom() + 40, 1440, 900 - kPanel.bottom() - 40);
    const QByteArray bare = display.grab(below);
    ASSERT_FALSE(bare.isEmpty());
    const qsizetype switchedAt = logText().size();
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+d")});
    ASSERT_TRUE(waitUntil([&] { return logText().mid(switchedAt).contains(QStringLiteral("desktop: line")); },
                          kPeerBudgetMs, 50))
        << "the stage never took a line; log since the shortcut:\n"
        << logText().mid(switchedAt).toStdString();
    // Within the peer budget: on loaded cores a first frame can take seconds,
    // and the fault left the stage empty for minutes.
    EXPECT_TRUE(waitUntil([&] { return display.grab(below) != bare; }, kPeerBudgetMs, 100))
        << "the stage drew nothing; log since the shortcut:\n"
        << logText().mid(switchedAt).toStdString();
}

} // namespace
} // namespace larkspin::test
