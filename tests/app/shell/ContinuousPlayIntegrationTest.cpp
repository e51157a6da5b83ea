// The roads a listener of a music folder walks, on the real program: an X
// server of the test's own, real GStreamer playback of short songs made for
// the test (FLAC, MP3 and AAC, tagged so their titles are known), and the
// desktop's media controls over MPRIS on the test's session bus, which see
// every song change, the position and the speed.
#include "core/AppConfig.h"
#include "tests/app/shell/ChosenMusicFolder.h"
#include "tests/app/shell/DesktopPlayerControl.h"
#include "tests/app/shell/LaunchedApp.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/VirtualDisplay.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

#include <csignal>
#include <memory>

namespace larkspin::test {
namespace {

// A song at its end that has not handed over to the next one within this
// long is standing there in silence. Gapless hand-over needs no time at all;
// the bound leaves room for two loaded cores.
constexpr int kStandsAtEndMs = 4'000;

struct Song {
    QString file;
    QString title;
};

class ContinuousPlay : public LaunchedApp {
protected:
    void SetUp() override
    {
        LaunchedApp::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        for (const char* tool : {"sox", "ffmpeg"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
                GTEST_SKIP() << tool << " is not installed (scripts/install-deps installs it)";
            }
        }
        if (!PrivateSoundServer::available()) {
            GTEST_SKIP() << "pulseaudio is not installed (scripts/install-deps installs it)";
        }
        QString why = sound.start();
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
        why = display.start();
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
        music = path(QStringLiteral("Music"));
        ASSERT_TRUE(QDir().mkpath(music));
    }
    void TearDown() override
    {
        desktop.reset();
        LaunchedApp::TearDown();
        display.stop();
        sound.stop();
    }

    // A tagged song of `seconds` of a tone, encoded as its file name says
    // (.flac, .mp3 or .m4a), track `number` of one album.
    Song makeSong(int number, const QString& extension, double seconds = 6)
    {
        const QString title = QStringLiteral("Tone %1").arg(number);
        const QString file = music + QStringLiteral("/%1 tone.%2").arg(number, 2, 10, QLatin1Char('0')).arg(extension);
        const QString raw = path(QStringLiteral("raw-%1.wav").arg(number));
        run(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                    QStringLiteral("-c"), QStringLiteral("2"), raw, QStringLiteral("synth"),
                                    QString::number(seconds), QStringLiteral("sine"), QString::number(300 + 60 * number)});
        QStringList arguments = {QStringLiteral("-y"), QStringLiteral("-v"), QStringLiteral("error"),
                                 QStringLiteral("-i"), raw};
        if (extension == u"mp3") {
            arguments << QStringLiteral("-c:a") << QStringLiteral("libmp3lame") << QStringLiteral("-b:a")
                      << QStringLiteral("128k");
        } else if (extension == u"m4a") {
            arguments << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a")
                      << QStringLiteral("96k");
        }
        arguments << QStringLiteral("-metadata") << QStringLiteral("title=") + title << QStringLiteral("-metadata")
                  << QStringLiteral("artist=Road Tester") << QStringLiteral("-metadata")
                  << QStringLiteral("album=Road Tones") << QStringLiteral("-metadata")
                  << QStringLiteral("track=%1").arg(number) << file;
        run(QStringLiteral("ffmpeg"), arguments);
        QFile::remove(raw);
        return {file, title};
    }
    // Four songs of the three kinds a folder holds.
    QList<Song> makeFourSongs()
    {
        return {makeSong(1, QStringLiteral("flac")), makeSong(2, QStringLiteral("mp3")),
                makeSong(3, QStringLiteral("m4a")), makeSong(4, QStringLiteral("flac"))};
    }

    void run(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        process.start(program, arguments);
        ASSERT_TRUE(process.waitForFinished(kPeerBudgetMs)) << program.toStdString();
        ASSERT_EQ(process.exitCode(), 0) << program.toStdString() << ": "
                                         << process.readAllStandardError().toStdString();
    }

    // The settings a user leaves after choosing the folder and Local Files
    // as the source.
    void chooseTheFolder() { ASSERT_TRUE(chooseMusicFolder(music)); }

    // Starts the program on the test's display and waits until it has
    // listed the folder.
    QProcess* start()
    {
        // Only the display: the rest of this process's environment (its own
        // session bus, say) is not the program's.
        QProcessEnvironment env;
        env.insert(QStringLiteral("DISPLAY"), display.environment().value(QStringLiteral("DISPLAY")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("LARKSPIN_ENABLE_LOGS"), QStringLiteral("1"));
        const qsizetype scansBefore = logText().count(QStringLiteral("localfiles: scanned tracks="));
        QProcess* app = launch({}, env);
        EXPECT_TRUE(logged(QStringLiteral("localfiles: scanned tracks="), kPeerBudgetMs, int(scansBefore) + 1))
            << logText().toStdString() << report(app).toStdString();
        desktop = std::make_unique<DesktopPlayerControl>(busAddress());
        // The player is on the bus once the program has published it.
        EXPECT_TRUE(waitUntil([&] { return !desktop->status().isEmpty(); }, kPeerBudgetMs, 50))
            << "no player on the bus; log:\n"
            << logText().toStdString();
        return app;
    }

    // The number of songs the last scan listed, or -1.
    int listedSongs() const
    {
        static const QRegularExpression scanned(QStringLiteral("localfiles: scanned tracks=(\\d+)"));
        int count = -1;
        for (const QRegularExpressionMatch& m : scanned.globalMatch(logText())) {
            count = m.captured(1).toInt();
        }
        return count;
    }

    // Waits for the song after `current` to play, as the desktop sees it:
    // its title, the next one's, or empty when none came within the budget
    // or `current` stood at its end, still "Playing", for kStandsAtEndMs.
    QString nextSongAfter(const QString& current, QString* why)
    {
        QElapsedTimer atEnd;
        QString now;
        const bool changed = waitUntil(
            [&] {
                now = desktop->title();
                if (now != current && !now.isEmpty() && desktop->status() == u"Playing") {
                    return true;
                }
                const double length = desktop->lengthSeconds();
                const bool standsAtEnd = now == current && length > 0 && desktop->positionSeconds() >= length - 0.3;
                if (!standsAtEnd) {
                    atEnd.invalidate();
                } else if (!atEnd.isValid()) {
                    atEnd.start();
                }
                return atEnd.isValid() && atEnd.elapsed() > kStandsAtEndMs;
            },
            kPeerBudgetMs, 50);
        if (changed && now != current) {
            return now;
        }
        *why = QStringLiteral("after \"%1\" no next song played: %2").arg(current, desktop->describe());
        return {};
    }

    // Plays on by itself from the song playing now until `count` songs have
    // played (or it stops): the titles in the order they played.
    QStringList playsOn(QString current, int count)
    {
        QStringList order{current};
        while (order.size() < count) {
            QString why;
            current = nextSongAfter(current, &why);
            if (current.isEmpty()) {
                ADD_FAILURE() << why.toStdString() << "\nlog:\n" << logText().toStdString();
                break;
            }
            order << current;
        }
        return order;
    }

    static QStringList titles(const QList<Song>& songs)
    {
        QStringList out;
        for (const Song& s : songs) {
            out << s.title;
        }
        return out;
    }

    // The program plays into a sound server as on a desktop: its clock and
    // its streams are what the hand-over between songs meets.
    PrivateSoundServer sound;
    VirtualDisplay display;
    QString music;
    std::unique_ptr<DesktopPlayerControl> desktop;
};

// Play, and the folder plays through by itself: each song hands over to the
// next at its end, FLAC to MP3 to AAC to FLAC, and the desktop sees each one
// playing.
TEST_F(ContinuousPlay, AFolderOfFourPlaysThroughByItself)
{
    const QList<Song> songs = makeFourSongs();
    chooseTheFolder();
    QProcess* app = start();
    ASSERT_TRUE(desktop->play().isEmpty());
    ASSERT_TRUE(desktop->waitUntilPlaying(songs[0].title)) << desktop->describe().toStdString()
                                                           << logText().toStdString();

    EXPECT_EQ(playsOn(songs[0].title, 4).join(u", ").toStdString(), titles(songs).join(u", ").toStdString());
    EXPECT_EQ(app->state(), QProcess::Running) << report(app).toStdString();
}

// A Next a second into the first song: from the song it starts the folder
// plays on to its end by itself, through two automatic advances.
TEST_F(ContinuousPlay, AFolderPlaysOnAfterANextInBetween)
{
    const QList<Song> songs = makeFourSongs();
    chooseTheFolder();
    QProcess* app = start();
    ASSERT_TRUE(desktop->play().isEmpty());
    ASSERT_TRUE(desktop->waitUntilPlaying(songs[0].title)) << desktop->describe().toStdString();
    ASSERT_TRUE(waitUntil([&] { return desktop->positionSeconds() >= 1.0; }, kPeerBudgetMs, 50))
        << desktop->describe().toStdString();
    ASSERT_TRUE(desktop->next().isEmpty());
    ASSERT_TRUE(desktop->waitUntilPlaying(songs[1].title)) << desktop->describe().toStdString()
                                                           << logText().toStdString();

    EXPECT_EQ(playsOn(songs[1].title, 3).join(u", ").toStdString(),
              QStringList({songs[1].title, songs[2].title, songs[3].title}).join(u", ").toStdString());
    EXPECT_EQ(app->state(), QProcess::Running) << report(app).toStdString();
}

// "Keep playback speed between tracks" holds 1.5x from an earlier session:
// the song plays at 1.5x and the desktop's clock follows the sound, moving
// 1.5 s a second, with the rate it reports.
TEST_F(ContinuousPlay, AtOneAndAHalfTimesThePositionMovesOneAndAHalfSecondsASecond)
{
    const Song song = makeSong(1, QStringLiteral("flac"), 10);
    chooseTheFolder();
    {
        QSettings defaults(qEnvironmentVariable("XDG_CONFIG_HOME") + u'/' + AppConfig::organizationName() + u'/'
                               + AppConfig::appName() + QStringLiteral(".conf"),
                           QSettings::IniFormat);
        defaults.setValue(QStringLiteral("larkspin_pin_playback_rate"), true);
        defaults.setValue(QStringLiteral("larkspin_pinned_playback_rate"), 1.5);
    }
    start();
    ASSERT_TRUE(desktop->play().isEmpty());
    ASSERT_TRUE(desktop->waitUntilPlaying(song.title)) << desktop->describe().toStdString();
    ASSERT_TRUE(waitUntil([&] { return desktop->positionSeconds() >= 0.5; }, kPeerBudgetMs, 50))
        << desktop->describe().toStdString();

    // Each reading is timed from the middle of its call.
    QElapsedTimer clock;
    clock.start();
    const auto reading = [&] {
        const qint64 before = clock.elapsed();
        const double position = desktop->positionSeconds();
        return std::pair{(before + clock.elapsed()) / 2000.0, position};
    };
    const auto [from, first] = reading();
    waitUntil([] { return false; }, 3'000, 50);
    const auto [to, second] = reading();
    ASSERT_EQ(desktop->title(), song.title) << "the song ended before it was measured";

    EXPECT_NEAR((second - first) / (to - from), 1.5, 0.15)
        << "the position moved " << (second - first) << " s in " << (to - from) << " s";
    EXPECT_DOUBLE_EQ(desktop->property(QStringLiteral("Rate")).toDouble(), 1.5) << logText().toStdString();
}

// The program ends while the second song plays; started again, Play
// resumes that song, the one the program shows, not the folder's first.
TEST_F(ContinuousPlay, ARelaunchResumesTheSameSong)
{
    const QList<Song> songs = makeFourSongs();
    chooseTheFolder();
    QProcess* first = start();
    ASSERT_TRUE(desktop->play().isEmpty());
    ASSERT_TRUE(desktop->waitUntilPlaying(songs[0].title)) << desktop->describe().toStdString();
    ASSERT_TRUE(desktop->next().isEmpty());
    ASSERT_TRUE(desktop->waitUntilPlaying(songs[1].title)) << desktop->describe().toStdString();
    ASSERT_TRUE(waitUntil([&] { return desktop->positionSeconds() >= 1.0; }, kPeerBudgetMs, 50));
    ASSERT_TRUE(desktop->pause().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return desktop->status() == u"Paused"; }, kPeerBudgetMs, 50));
    ASSERT_EQ(::kill(static_cast<pid_t>(first->processId()), SIGTERM), 0);
    ASSERT_TRUE(first->waitForFinished(kPeerBudgetMs)) << report(first).toStdString();

    QFile last(QDir(AppConfig::supportDir()).filePath(QStringLiteral("localfiles_cache.json")));
    ASSERT_TRUE(last.open(QIODevice::ReadOnly)) << "the program kept no last song";
    ASSERT_TRUE(last.readAll().contains(songs[1].title.toUtf8())) << "the program kept another last song";

    QProcess* again = start();
    ASSERT_TRUE(desktop->play().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return desktop->status() == u"Playing"; }, kPeerBudgetMs, 50))
        << desktop->describe().toStdString();
    EXPECT_EQ(desktop->title().toStdString(), songs[1].title.toStdString()) << logText().toStdString();
    EXPECT_EQ(again->state(), QProcess::Running) << report(again).toStdString();
}

// Between two songs lie a text file named .mp3 and noise named .flac, as a
// folder of downloads may hold.
class FolderWithNonAudio : public ContinuousPlay {
protected:
    void SetUp() override
    {
        ContinuousPlay::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        songs << makeSong(1, QStringLiteral("flac"));
        writeFile(music + QStringLiteral("/02 notes.mp3"), "These are the words to sing along, not a song.\n");
        QByteArray noise(64 * 1024, '\0');
        for (qsizetype i = 0; i < noise.size(); ++i) {
            noise[i] = char((i * 7919 + i / 13) & 0xff);
        }
        writeFile(music + QStringLiteral("/03 noise.flac"), noise);
        songs << makeSong(4, QStringLiteral("mp3"));
        chooseTheFolder();
    }
    static void writeFile(const QString& file, const QByteArray& bytes)
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    QList<Song> songs;
};

// A file that is not audio is not listed as a song.
TEST_F(FolderWithNonAudio, ListsOnlyTheSongs)
{
    start();
    EXPECT_EQ(listedSongs(), 2) << logText().toStdString();
}

// Next from the first song goes past what cannot play to the next song,
// which plays.
TEST_F(FolderWithNonAudio, NextSkipsToTheNextPlayableSong)
{
    QProcess* app = start();
    ASSERT_TRUE(desktop->play().isEmpty());
    ASSERT_TRUE(desktop->waitUntilPlaying(songs[0].title)) << desktop->describe().toStdString();
    ASSERT_TRUE(desktop->next().isEmpty());
    EXPECT_TRUE(desktop->waitUntilPlaying(songs[1].title)) << desktop->describe().toStdString() << "\nlog:\n"
                                                           << logText().toStdString();
    EXPECT_EQ(app->state(), QProcess::Running) << report(app).toStdString();
}

} // namespace
} // namespace larkspin::test
