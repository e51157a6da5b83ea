// The hand-over between launches over the local socket, with real peers:
// another user's program at either end, a running instance too busy to take
// a launch at once, and what a launch that ended mid-claim left behind.
#include "app/shell/SingleInstance.h"
#include "tests/app/shell/SquattingSocket.h"
#include "tests/support/AnotherUser.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RealTimeWait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace larkspin;
using namespace std::chrono_literals;

namespace {

const QString signInCallback = QStringLiteral("larkspin://spotify-callback?code=hand-over-secret");

ino_t inodeOf(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

sockaddr_un addressOf(const QString& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    std::memcpy(address.sun_path, native.constData(), std::min(size_t(native.size()), sizeof address.sun_path - 1));
    return address;
}

// A running instance whose main thread is busy: it listens with room for
// one waiting connection, already taken, and accepts nothing until asked.
class BusyInstance {
public:
    explicit BusyInstance(const QString& path) : address_(addressOf(path))
    {
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<const sockaddr*>(&address_), sizeof address_) != 0
            || ::listen(listener_, 0) != 0) {
            return;
        }
        // A connection whose other end is closed stays queued until accepted.
        for (int i = 0; i < 64 && !full_; ++i) {
            const int filler = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            full_ = ::connect(filler, reinterpret_cast<const sockaddr*>(&address_), sizeof address_) != 0
                    && errno == EAGAIN;
            ::close(filler);
        }
    }
    ~BusyInstance()
    {
        if (listener_ >= 0) {
            ::close(listener_);
        }
    }
    BusyInstance(const BusyInstance&) = delete;
    BusyInstance& operator=(const BusyInstance&) = delete;

    // Listening, with its queue full.
    bool isBusy() const { return full_; }

    // Takes waiting connections, each read to its end, until one has sent
    // something or `within` passes; answers what it sent.
    QByteArray acceptUntilSent(std::chrono::milliseconds within)
    {
        const auto deadline = std::chrono::steady_clock::now() + within;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd ready{listener_, POLLIN, 0};
            if (::poll(&ready, 1, 50) <= 0) {
                continue;
            }
            const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) {
                continue;
            }
            QByteArray sent;
            char chunk[4096];
            for (ssize_t n; (n = ::read(connection, chunk, sizeof chunk)) > 0;) {
                sent.append(chunk, n);
            }
            ::close(connection);
            if (!sent.isEmpty()) {
                return sent;
            }
        }
        return {};
    }

private:
    sockaddr_un address_;
    int listener_ = -1;
    bool full_ = false;
};

// The system call the thread `tid` of this process sits in now, or -1.
long systemCallOf(pid_t tid)
{
    QFile file(QStringLiteral("/proc/self/task/%1/syscall").arg(tid));
    bool known = false;
    const long call = file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toLong(&known) : -1;
    return known ? call : -1;
}

bool isInConnect(pid_t tid)
{
    return systemCallOf(tid) == SYS_connect;
}

} // namespace

// A launch that finds the running instance too busy to take it at once
// (its queue of connections full, as under a burst of launches) waits for
// it; it never takes the instance's socket away to start a second one.
TEST(SingleInstanceHandOver, WaitsForABusyInstanceAndNeverReplacesIt)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("busy.instance"));

    {
        SCOPED_TRACE("the instance answers only once the launch waits for it");
        BusyInstance running(path);
        ASSERT_TRUE(running.isBusy());
        const pid_t launchThread = pid_t(::syscall(SYS_gettid));
        std::atomic<bool> launchDone = false;
        QByteArray handedOver;
        std::thread instanceThread([&] {
            // The kernel puts the launch into connect(2): a real peer, waited
            // for within the shared bound (the kernel sends no event for it).
            test::waitUntil([&] { return launchDone || isInConnect(launchThread); });
            if (launchDone) {
                return;
            }
            handedOver = running.acceptUntilSent(20s);
        });
        SingleInstance launch(path);
        const SingleInstance::Outcome outcome = launch.claim({signInCallback});
        launchDone = true;
        instanceThread.join();
        EXPECT_EQ(outcome, SingleInstance::Outcome::handedOver) << launch.failure().toStdString();
        EXPECT_TRUE(handedOver.contains("hand-over-secret")) << handedOver.constData();
        QFile::remove(path);
    }
    {
        SCOPED_TRACE("the instance does not answer within the launch's budget");
        BusyInstance running(path);
        ASSERT_TRUE(running.isBusy());
        const ino_t socket = inodeOf(path);
        SingleInstance launch(path, 300ms);
        EXPECT_EQ(launch.claim({signInCallback}), SingleInstance::Outcome::failed);
        EXPECT_TRUE(launch.failure().contains(QStringLiteral("did not take this launch")))
            << launch.failure().toStdString();
        EXPECT_EQ(inodeOf(path), socket) << "the running instance's socket was replaced";
        // Once free, the running instance still takes launches.
        std::thread instanceThread([&] { running.acceptUntilSent(20s); });
        EXPECT_EQ(SingleInstance(path).claim({}), SingleInstance::Outcome::handedOver);
        instanceThread.join();
    }
}

// Another user's program listening where a launch looks for its instance
// learns nothing from it, not even a sign-in callback's code.
TEST(SingleInstanceHandOver, SendsNothingToAnotherUsersSocket)
{
    if (const QString why = test::AnotherUser::unavailable(); !why.isEmpty()) {
        GTEST_SKIP() << why.toStdString();
    }
    test::AnotherUser::SharedFolder shared;
    ASSERT_TRUE(shared.isValid());
    const QString path = shared.filePath(QStringLiteral("squatted.instance"));
    test::SquattingSocket squatter;
    ASSERT_EQ(squatter.start(path), QString());

    SingleInstance launch(path);
    EXPECT_EQ(launch.claim({signInCallback}), SingleInstance::Outcome::failed);
    EXPECT_TRUE(launch.failure().contains(QStringLiteral("another user (user id %1)").arg(test::AnotherUser::uid)))
        << launch.failure().toStdString();
    EXPECT_TRUE(QFileInfo::exists(path));
    // Whatever the squatter got has reached it by the time it says so.
    ASSERT_TRUE(test::waitUntil([&] { return squatter.output().contains("received"); }, 10'000))
        << "the launch did not connect at all";
    EXPECT_FALSE(squatter.output().contains("secret")) << squatter.output().constData();
}

// Even where the socket's file lets another account in, the running
// instance takes launches of its own user only.
TEST(SingleInstanceHandOver, TakesLaunchesOfItsOwnUserOnly)
{
    if (const QString why = test::AnotherUser::unavailable(); !why.isEmpty()) {
        GTEST_SKIP() << why.toStdString();
    }
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("open.instance"));
    SingleInstance running(path);
    ASSERT_EQ(running.claim({}), SingleInstance::Outcome::primary) << running.failure().toStdString();
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                             | QFile::ExeOther);
    ::chmod(QFile::encodeName(path).constData(), 0666);
    QList<QStringList> received;
    QObject::connect(&running, &SingleInstance::received,
                     [&received](const QStringList& arguments) { received.append(arguments); });

    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    ASSERT_FALSE(python.isEmpty());
    const QStringList client{QStringLiteral("-c"),
                             QStringLiteral("import socket, sys\n"
                                            "client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)\n"
                                            "client.connect(sys.argv[1])\n"
                                            "client.sendall(sys.argv[2].encode())\n"
                                            "client.shutdown(socket.SHUT_WR)\n"
                                            "client.recv(1)\n"),
                             path, QStringLiteral(R"(["larkspin://spotify-callback?code=planted"])")};
    struct Case {
        const char* name;
        bool anotherUser;
        bool taken;
    };
    for (const Case& c : {Case{"its own user", false, true}, Case{"another user", true, false}}) {
        SCOPED_TRACE(c.name);
        received.clear();
        const auto [program, arguments] =
            c.anotherUser ? test::AnotherUser::command(python, client) : std::pair{python, client};
        test::ChildProcess launch;
        launch.prepare().setProcessChannelMode(QProcess::MergedChannels);
        ASSERT_EQ(launch.start(program, arguments), QString());
        ASSERT_TRUE(test::waitUntil([&] { return !launch.isRunning(); }, 10'000));
        const QByteArray said = launch->readAll();
        EXPECT_FALSE(said.contains("PermissionError")) << said.constData();
        if (c.taken) {
            ASSERT_TRUE(test::waitUntil([&] { return received.count() == 1; }, 10'000)) << said.constData();
            EXPECT_EQ(received.at(0),
                      QStringList{QStringLiteral("larkspin://spotify-callback?code=planted")});
        } else {
            // Its connection was closed before anything was read: nothing
            // more can arrive from it.
            EXPECT_EQ(received.count(), 0);
        }
    }
}

// A launch of an earlier version that ended mid-claim (killed, or the
// machine lost power) left its lock file behind, naming its process id,
// which a live process may have taken since. Only a launch that is still
// claiming holds a later one up.
TEST(SingleInstanceHandOver, ALockFileLeftBehindHoldsUpNoLaterLaunch)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("left.instance"));
    QFile left(path + QStringLiteral(".lock"));
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.write(QByteArray::number(::getpid()) + '\n' + QCoreApplication::applicationName().toUtf8() + '\n'
               + QSysInfo::machineHostName().toUtf8() + '\n');
    left.close();

    SingleInstance launch(path, 300ms);
    EXPECT_EQ(launch.claim({}), SingleInstance::Outcome::primary) << launch.failure().toStdString();
}

// Two launches at the same moment take turns: the later one waits while the
// other still claims, then finds what that one left.
TEST(SingleInstanceHandOver, ALaunchWaitsForAnotherThatStillClaims)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("turns.instance"));
    const int claiming = ::open(QFile::encodeName(path + QStringLiteral(".lock")).constData(),
                                O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(claiming, 0) << std::strerror(errno);
    ASSERT_EQ(::flock(claiming, LOCK_EX | LOCK_NB), 0) << std::strerror(errno);

    const pid_t launchThread = pid_t(::syscall(SYS_gettid));
    std::atomic<bool> launchDone = false;
    std::atomic<bool> released = false;
    std::thread other([&] {
        // Done once the launch waits for it (asleep between its tries), or
        // the launch went on without waiting.
        test::waitUntil([&] {
            const long call = systemCallOf(launchThread);
            return launchDone || call == SYS_nanosleep || call == SYS_clock_nanosleep;
        });
        released = true;
        ::close(claiming);
    });
    SingleInstance launch(path, 300ms);
    const SingleInstance::Outcome outcome = launch.claim({});
    const bool waited = released;
    launchDone = true;
    other.join();
    EXPECT_TRUE(waited) << "the launch did not wait for the one still claiming";
    EXPECT_EQ(outcome, SingleInstance::Outcome::primary) << launch.failure().toStdString();
}
