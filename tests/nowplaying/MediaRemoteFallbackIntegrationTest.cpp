/*
 * Runs the now-playing adapter as a real child process and checks what the calling code makes of
 * its output, exit and delays. The first fixture uses small shell scripts as adapters, which trade
 * files with the test in a temporary folder; a manual clock lets time limits pass without real
 * waiting. The second fixture runs the built adapter program against mpv on a private session bus,
 * shared by its tests. There the player's state carries over from one test to the next, so each
 * must leave it playing.
 */
#include "nowplaying/MediaRemoteFallback.h"

#include "core/async/ManualClock.h"
#include "core/async/SystemClock.h"
#include "platform/linux/MprisNowPlaying.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PrivateSessionBus.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace larkspin {
namespace {

namespace MRF = MediaRemoteFallback;
using test::spinUntil;

// Holds a run's outcome so a test can move the clock while the run waits.
QCoro::Task<> collect(std::optional<std::optional<QString>>* out, QStringList arguments, double timeout,
                      MRF::Adapter adapter)
{
    *out = co_await MRF::run(std::move(arguments), timeout, std::move(adapter));
}

bool processAlive(qint64 pid)
{
    // Gone once reaped; a zombie still waiting for its parent counts as gone too.
    QFile status(QStringLiteral("/proc/%1/stat").arg(pid));
    // No entry under /proc means the process has ended and been reaped.
    if (!status.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray stat = status.readAll();
    // The state letter follows the program name, which is in brackets and may itself contain
    // spaces or brackets, hence the search from the end. In "123 (sleep) S 1" the letter sits two
    // places after the last bracket. A line without a bracket counts as alive, so a polling caller
    // simply looks again.
    const auto close = stat.lastIndexOf(')');
    return close < 0 || stat.mid(close + 2, 1) != "Z";
}

class MediaRemoteFallbackIntegrationTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    SystemClock systemClock;

    QString path(const QString& name) const { return dir.filePath(name); }

    // Writes an executable shell script into the test's folder and returns its path. Using a name
    // again replaces the earlier script.
    QString script(const QString& name, const QString& body)
    {
        const QString file = path(name);
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + body.toUtf8() + "\n");
        // Closing writes out the buffered text, and Linux refuses to execute a file that is still
        // open for writing.
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return file;
    }

    // The file is closed when f goes out of scope, so the content is complete by the time the
    // method returns.
    void write(const QString& name, const QByteArray& content)
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    // One entry per adapter run, in order. A missing file gives an empty list, which means that no
    // run was recorded.
    QStringList calls() const
    {
        QFile f(path(QStringLiteral("calls")));
        if (!f.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    qint64 waitForPid()
    {
        qint64 pid = 0;
        spinUntil([&] {
            QFile f(path(QStringLiteral("pid")));
            // The shell creates the file before echo fills it, so an empty file reads as 0 and the
            // wait goes on. Callers must check for 0, which is also what a wait that ran out
            // returns.
            pid = f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong() : 0;
            return pid > 0;
        });
        return pid;
    }
};

TEST_F(MediaRemoteFallbackIntegrationTest, SendsOnlyToAMatchingSafariEntry)
{
    // Records its command line, prints the entry file for "get" and the send file for "send".
    const MRF::Adapter adapter{script(QStringLiteral("adapter"), QStringLiteral(R"(
echo "$*" >> '%1/calls'
case "$1" in
  get) cat '%1/entry.json' ;;
  send) cat '%1/send.txt' ;;
esac)").arg(dir.path())),
                               &systemClock};
    ASSERT_TRUE(MRF::isAvailable(adapter));

    // The two raw strings join into one JSON object with the entry nested under "payload"; the
    // snapshot check at the end reads through that wrapping.
    const QByteArray safari = R"json({"payload":{"bundleIdentifier":"com.apple.Safari",)json"
                              R"json("title":"Ada Vale - Blue Hour (Official Video)","playbackRate":1}})json";
    // The two flags separate a refusal before the send from a send that failed. A wrong title
    // gives false and false, while a send that ran but printed nothing gives false and true. The
    // expected "blue hour" also shows that case and the words around the title do not matter.
    const struct {
        const char* name;
        QByteArray entry;
        QByteArray sendPrints;
        std::optional<QString> expectedTitle;
        bool sent;
        bool sendRan;
    } cases[] = {
        {"Safari, matching title", safari, "{\"sent\":\"Pause\"}\n", QStringLiteral("blue hour"), true, true},
        {"Safari, no title expected", safari, "ok", std::nullopt, true, true},
        {"Safari, other title", safari, "ok", QStringLiteral("Green Hour"), false, false},
        {"another application", R"({"bundleIdentifier":"com.apple.Music","title":"Blue Hour"})", "ok",
         QStringLiteral("Blue Hour"), false, false},
        {"no entry", "null\n", "ok", std::nullopt, false, false},
        {"send printed nothing", safari, "", std::nullopt, false, true},
        {"send printed null", safari, "null", std::nullopt, false, true},
    };
    for (const auto& c : cases) {
        // The script appends to this file, so lines left by the previous case would be counted
        // again.
        QFile::remove(path(QStringLiteral("calls")));
        write(QStringLiteral("entry.json"), c.entry);
        write(QStringLiteral("send.txt"), c.sendPrints);
        const bool sent = QCoro::waitFor(MRF::sendToSafari(MRF::Command::pause, c.expectedTitle, 5.0, adapter));
        EXPECT_EQ(sent, c.sent) << c.name;
        // The entry is read first in every case, and the send may follow only if that entry fits.
        QStringList expectedCalls{QStringLiteral("get --now --no-artwork")};
        if (c.sendRan) {
            expectedCalls << QStringLiteral("send 1");
        }
        EXPECT_EQ(calls(), expectedCalls) << c.name;
    }

    write(QStringLiteral("entry.json"), safari);
    const auto snapshot = QCoro::waitFor(MRF::nowPlayingSnapshot(5.0, adapter));
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->bundleID, QStringLiteral("com.apple.Safari"));
    // The entry has no playing flag of its own; its playback rate of 1 is what counts as playing.
    EXPECT_TRUE(snapshot->isPlaying);
}

TEST_F(MediaRemoteFallbackIntegrationTest, FailedRunsGiveNothing)
{
    // Only the first case gives a result, with the outer spaces and line ends trimmed. The next
    // two print a usable reply and then fail, which shows that output counts only after a normal
    // exit with code 0. The last one never ends by itself, so the run has to cut it off.
    const struct {
        const char* name;
        QString body;
        std::optional<QString> result;
    } cases[] = {
        {"reply", QStringLiteral("printf '  {\"bundleIdentifier\":\"b\"}\\n\\n'"), QStringLiteral("{\"bundleIdentifier\":\"b\"}")},
        {"non-zero exit with output", QStringLiteral("echo '{\"bundleIdentifier\":\"b\"}'; exit 3"), std::nullopt},
        {"killed by a signal", QStringLiteral("echo '{\"bundleIdentifier\":\"b\"}'; kill -9 $$"), std::nullopt},
        {"null", QStringLiteral("echo null"), std::nullopt},
        {"nothing", QStringLiteral("exit 0"), std::nullopt},
        {"invalid UTF-8", QStringLiteral("printf '\\377\\376'"), std::nullopt},
        {"error text only on stderr", QStringLiteral("echo oops >&2"), std::nullopt},
        {"endless output", QStringLiteral("yes '{\"bundleIdentifier\":\"b\"}'"), std::nullopt},
    };
    for (const auto& c : cases) {
        const MRF::Adapter adapter{script(QStringLiteral("a"), c.body), &systemClock};
        EXPECT_EQ(QCoro::waitFor(MRF::run({QStringLiteral("get")}, 5.0, adapter)), c.result) << c.name;
    }

    // A program that cannot be started gives the same empty result as one that fails.
    const MRF::Adapter missing{path(QStringLiteral("not-there")), &systemClock};
    EXPECT_EQ(QCoro::waitFor(MRF::run({QStringLiteral("get")}, 5.0, missing)), std::nullopt);
}

// Pins the time limit to the millisecond: nothing happens at 1599 ms, and the caller is released
// at 1600 ms.
TEST_F(MediaRemoteFallbackIntegrationTest, HungAdapterIsStoppedAtTheLimit)
{
    ManualClock clock;
    // With exec the sleep takes over the shell's process, so the number in the pid file belongs to
    // the process that must be stopped.
    const MRF::Adapter adapter{
        script(QStringLiteral("hung"), QStringLiteral("echo $$ > '%1/pid'; exec sleep 60").arg(dir.path())), &clock};

    // The outer optional tells whether the run has ended, the inner one whether it gave a reply.
    std::optional<std::optional<QString>> out;
    auto task = collect(&out, {QStringLiteral("get")}, 1.6, adapter);
    // The pid shows that the child is really running before the clock moves.
    const qint64 pid = waitForPid();
    ASSERT_GT(pid, 0);

    clock.advance(std::chrono::milliseconds(1599));
    QCoreApplication::processEvents();
    EXPECT_FALSE(out.has_value());
    EXPECT_TRUE(processAlive(pid));

    // No events are processed between this step and the check, so the caller must be resumed from
    // within advance itself.
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(out.has_value()) << "the caller resumes at the limit";
    EXPECT_EQ(*out, std::nullopt);
    // The clock is manual but the child ends in real time, so this has to be polled.
    EXPECT_TRUE(spinUntil([&] { return !processAlive(pid); }, 5000)) << "the child is stopped";
}

TEST_F(MediaRemoteFallbackIntegrationTest, AdapterIgnoringTheStopRequestIsKilledAndItsLateReplyIgnored)
{
    ManualClock clock;
    // The trap is set before the pid is written, so once the test sees the pid the stop request is
    // already being ignored. The script then waits for the "go" file, which lets the test choose
    // when the late reply is printed.
    const MRF::Adapter adapter{script(QStringLiteral("stubborn"), QStringLiteral(R"(
trap '' TERM
echo $$ > '%1/pid'
while [ ! -e '%1/go' ]; do sleep 0.02; done
echo '{"bundleIdentifier":"late"}'
while :; do sleep 0.02; done)").arg(dir.path())),
                               &clock};

    std::optional<std::optional<QString>> out;
    auto task = collect(&out, {QStringLiteral("get")}, 1.6, adapter);
    const qint64 pid = waitForPid();
    ASSERT_GT(pid, 0);

    clock.advance(std::chrono::milliseconds(1600));
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(*out, std::nullopt);

    // It ignored the request: still running, and what it prints now changes nothing.
    write(QStringLiteral("go"), "");
    // The condition never holds, so this just lets 300 ms pass, many times the script's 0.02 s
    // poll, for the late reply to arrive. The manual clock stands still meanwhile, so the grace
    // period cannot run out.
    spinUntil([] { return false; }, 300);
    EXPECT_TRUE(processAlive(pid));
    EXPECT_EQ(*out, std::nullopt);

    // Moves the clock over the whole grace period, after which a kill that cannot be ignored must
    // follow.
    clock.advance(std::chrono::milliseconds(MRF::terminationGraceMs));
    EXPECT_TRUE(spinUntil([&] { return !processAlive(pid); }, 5000)) << "killed after the grace period";
}

// The adapter program against a real media player on a private session bus.
class MediaRemoteFallbackPeerTest : public ::testing::Test {
protected:
    // Runs once for all tests of the fixture. A failed check here only leaves this function early,
    // which is why SetUp looks at the pointers again.
    static void SetUpTestSuite()
    {
        folder_ = new QTemporaryDir;
        bus_ = new test::PrivateSessionBus;
        const QString error = bus_->start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        // Must be read before the variable is replaced below, so that the teardown can put it
        // back.
        savedAddress_ = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        // The adapter runs are children of this process and find the bus here.
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().toUtf8());

        // Thirty seconds of tone; the tests compare the reported length with this figure.
        const QString wav = folder_->filePath(QStringLiteral("tone.wav"));
        const auto sox = test::runTool(QStringLiteral("sox"),
                                       {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                        QStringLiteral("-c"), QStringLiteral("2"), wav, QStringLiteral("synth"),
                                        QStringLiteral("30"), QStringLiteral("sine"), QStringLiteral("440")},
                                       bus_->environment());
        ASSERT_EQ(sox.exitCode, 0) << sox.err.toStdString();

        mpv_ = new test::ChildProcess;
        QProcess& mpv = mpv_->prepare();
        mpv.setProcessEnvironment(bus_->environment());
        mpv.setStandardOutputFile(QProcess::nullDevice());
        mpv.setStandardErrorFile(QProcess::nullDevice());
        // Looping keeps the player alive and playing however long the tests take, and the null
        // outputs need no sound device or screen.
        const QString failed = mpv_->start(QStringLiteral("mpv"),
                                           {QStringLiteral("--no-config"), QStringLiteral("--ao=null"),
                                            QStringLiteral("--vo=null"), QStringLiteral("--idle=no"),
                                            QStringLiteral("--loop-file=inf"),
                                            QStringLiteral("--script=/usr/lib/mpv-mpris/mpris.so"), wav});
        ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    }

    static void TearDownTestSuite()
    {
        // The player is stopped first, while its bus and the file it plays still exist; the folder
        // goes last.
        if (mpv_) {
            mpv_->stop(5000);
            delete mpv_;
            mpv_ = nullptr;
        }
        delete bus_;
        bus_ = nullptr;
        delete folder_;
        folder_ = nullptr;
        // A null value means that the variable was not set before, so it is removed rather than
        // left as empty text.
        if (savedAddress_.isNull()) {
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        } else {
            qputenv("DBUS_SESSION_BUS_ADDRESS", savedAddress_);
        }
    }

    void SetUp() override
    {
        ASSERT_NE(bus_, nullptr);
        ASSERT_NE(mpv_, nullptr);
        adapter_ = MRF::Adapter{adapterProgram(), &clock_};
        ASSERT_TRUE(adapter_.program) << "larkspin-nowplaying-adapter is not built";
        // Waits for a playing song but sends no command to get one, so a test that left the player
        // paused would make the next one fail here.
        const QString down = mpv_->waitUntilUp(QStringLiteral("playing song with its length on the bus"),
                                               [this] { return shows(true); });
        ASSERT_TRUE(down.isEmpty()) << down.toStdString();
    }

    // A path in the environment replaces the built one completely: if it does not name an
    // executable file the result is empty, with no return to the built program.
    static std::optional<QString> adapterProgram()
    {
        const QString injected = qEnvironmentVariable("LARKSPIN_NOWPLAYING_ADAPTER");
        // The build passes where it puts the adapter program.
        const QString built = QStringLiteral(LARKSPIN_TEST_ADAPTER_PATH);
        const QFileInfo file(injected.isEmpty() ? built : injected);
        if (!file.isFile() || !file.isExecutable()) {
            return std::nullopt;
        }
        return file.absoluteFilePath();
    }

    // Starts a new adapter process on each call and waits for its answer, so the result is the
    // player's state at that moment.
    std::optional<MRF::SystemNowPlaying> snapshot()
    {
        return QCoro::waitFor(MRF::nowPlayingSnapshot(adapterLimit, adapter_));
    }

    // The player announces playing a moment before it has read the file's length.
    bool shows(bool playing)
    {
        const auto s = snapshot();
        return s && s->bundleID == QLatin1String("mpv") && s->isPlaying == playing && s->duration;
    }
    // A command's reply can come before the player has changed state, so the state is read
    // repeatedly until it fits or the time budget is used up.
    bool waitForState(bool playing)
    {
        return spinUntil([&] { return shows(playing); }, test::kPeerBudgetMs);
    }

    // Passes the command's number straight to the adapter. Going through sendToSafari would not
    // work here, because that refuses any application but Safari.
    std::optional<QString> send(MRF::Command command)
    {
        return QCoro::waitFor(
            MRF::run({QStringLiteral("send"), QString::number(static_cast<int>(command))}, adapterLimit, adapter_));
    }

    // The adapter is a process of its own that calls the bus: on a loaded
    // machine its start alone can take seconds.
    static constexpr double adapterLimit = 20.0;
    static inline QTemporaryDir* folder_ = nullptr;
    static inline test::PrivateSessionBus* bus_ = nullptr;
    static inline test::ChildProcess* mpv_ = nullptr;
    static inline QByteArray savedAddress_;
    SystemClock clock_;
    MRF::Adapter adapter_;
};

TEST_F(MediaRemoteFallbackPeerTest, ReportsThePlayingPlayerAndItsPauseAndPlayReachIt)
{
    const auto playing = snapshot();
    ASSERT_TRUE(playing);
    EXPECT_EQ(playing->bundleID, QStringLiteral("mpv"));
    // The generated file has no title of its own, so the player reports the file name.
    EXPECT_EQ(playing->title, QStringLiteral("tone.wav"));
    ASSERT_TRUE(playing->duration);
    EXPECT_NEAR(*playing->duration, 30.0, 0.1);
    EXPECT_GE(playing->elapsed, 0.0);
    EXPECT_LE(playing->elapsed, 30.0);

    const auto paused = send(MRF::Command::pause);
    ASSERT_TRUE(paused) << "the send printed no reply";
    EXPECT_TRUE(paused->contains(QStringLiteral("Pause")));
    // The pause has to be confirmed before the toggle below, whose effect depends on the state it
    // finds.
    EXPECT_TRUE(waitForState(false));

    ASSERT_TRUE(send(MRF::Command::togglePlayPause));
    // This also leaves the player as the next test's SetUp needs it.
    EXPECT_TRUE(waitForState(true));
}

TEST_F(MediaRemoteFallbackPeerTest, NeverPicksOurOwnPlayerAndSendsNothingToAnotherApplication)
{
    // mpv paused, our own entry playing: the playing one is ours, so mpv is still the one reported.
    ASSERT_TRUE(send(MRF::Command::pause));
    ASSERT_TRUE(waitForState(false));

    // A named connection of its own lets this process appear on the private bus as a second player
    // beside mpv.
    QDBusConnection connection = QDBusConnection::connectToBus(bus_->address(), QStringLiteral("peer-test-own"));
    {
        // The inner scope ends our player before its connection is dropped below.
        ManualClock clock;
        MprisNowPlaying own(clock, connection);
        ASSERT_TRUE(own.isPublished());
        SystemNowPlaying::Info info;
        info.title = QStringLiteral("Ours");
        info.rate = 1;
        own.setNowPlayingInfo(info);
        int commands = 0;
        // Counts what reaches our own entry. Zero after the play command, with mpv playing again,
        // shows that the command went to mpv alone.
        QObject::connect(&own, &SystemNowPlaying::commandReceived, [&] { ++commands; });

        const auto s = snapshot();
        ASSERT_TRUE(s);
        EXPECT_EQ(s->bundleID, QStringLiteral("mpv"));
        // Our entry says it is playing, so a paused result can only describe mpv.
        EXPECT_FALSE(s->isPlaying);

        ASSERT_TRUE(send(MRF::Command::play));
        EXPECT_TRUE(waitForState(true));
        EXPECT_EQ(commands, 0);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("peer-test-own"));

    // The player is not a browser of the system's remote-command path: nothing is sent.
    EXPECT_FALSE(QCoro::waitFor(MRF::sendToSafari(MRF::Command::pause, std::nullopt, adapterLimit, adapter_)));
    // Gives a wrongly sent pause time to take effect; without the wait the check below could pass
    // too early.
    spinUntil([] { return false; }, 300);
    const auto after = snapshot();
    ASSERT_TRUE(after);
    EXPECT_TRUE(after->isPlaying);
}

} // namespace
} // namespace larkspin
