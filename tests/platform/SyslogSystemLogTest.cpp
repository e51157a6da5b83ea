/*
 * Puts different things at a path, among them sockets, a plain file and nothing, and checks
 * whether SyslogSystemLog::loggerListensAt finds a logger there. BoundSocket makes the sockets and
 * keeps them open while the question is asked.
 */
#include "platform/linux/SyslogSystemLog.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace larkspin {
namespace {

// A socket of the test's own bound at a path, closed at the end.
class BoundSocket {
public:
    // Binding creates the file at the path. The path has to fit into sun_path with room for the
    // closing zero, which the zeroed address supplies.
    BoundSocket(int type, const QByteArray& path, bool listening)
    {
        fd_ = ::socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
        // Listens only if asked to and once bound; either step failing makes bound() false.
        bound_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                 (!listening || ::listen(fd_, 1) == 0);
    }
    ~BoundSocket() { ::close(fd_); }
    bool bound() const { return bound_; }

private:
    int fd_ = -1;
    bool bound_ = false;
};

TEST(SyslogSystemLog, AsksWhetherALoggerListensTheWaySyslogConnects)
{
    // The logger is asked once: where nothing listens, syslog(3) would open
    // and close a socket for every line.
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path());
    enum class AtPath { datagramSocket, listeningStream, idleStream, nothing, plainFile };
    struct Case {
        const char* name;
        AtPath atPath;
        bool listens;
    };
    // A datagram socket can be connected to as soon as it is bound, but a stream socket refuses
    // until it listens, so the idle one counts as no logger.
    const Case cases[] = {
        {"a datagram socket", AtPath::datagramSocket, true},
        {"a listening stream socket", AtPath::listeningStream, true},
        {"a stream socket that does not listen", AtPath::idleStream, false},
        {"nothing at the path", AtPath::nothing, false},
        {"a plain file", AtPath::plainFile, false},
    };
    // Holds the sockets open to the end of the test; a closed one would leave its file behind with
    // nobody listening.
    std::vector<std::unique_ptr<BoundSocket>> sockets;
    int n = 0;
    for (const Case& c : cases) {
        // A new name for each case, since bind fails where a file already exists.
        const QByteArray path = folder + "/log" + QByteArray::number(n++);
        switch (c.atPath) {
        case AtPath::datagramSocket:
            sockets.push_back(std::make_unique<BoundSocket>(SOCK_DGRAM, path, false));
            break;
        case AtPath::listeningStream:
            sockets.push_back(std::make_unique<BoundSocket>(SOCK_STREAM, path, true));
            break;
        case AtPath::idleStream:
            sockets.push_back(std::make_unique<BoundSocket>(SOCK_STREAM, path, false));
            break;
        case AtPath::nothing:
            break;
        case AtPath::plainFile: {
            QFile file(QFile::decodeName(path));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            break;
        }
        }
        if (!sockets.empty() && (c.atPath == AtPath::datagramSocket || c.atPath == AtPath::listeningStream ||
                                 c.atPath == AtPath::idleStream)) {
            // Without this, a socket that could not be set up would look like a wrong answer from
            // the code under test.
            ASSERT_TRUE(sockets.back()->bound()) << c.name;
        }
        EXPECT_EQ(SyslogSystemLog::loggerListensAt(path), c.listens) << c.name;
    }
    EXPECT_FALSE(SyslogSystemLog::loggerListensAt(QByteArray()));
    // At 201 bytes the path is longer than the 108 that a socket address holds on Linux, so the
    // answer has to be no, not a check of a shortened path.
    EXPECT_FALSE(SyslogSystemLog::loggerListensAt("/" + QByteArray(200, 'x')));
}

} // namespace
} // namespace larkspin
