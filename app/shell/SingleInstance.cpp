#include "app/shell/SingleInstance.h"

#include "core/AppConfig.h"
#include "platform/linux/PeerOwner.h"
#include "platform/linux/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace larkspin {

namespace {

constexpr std::chrono::milliseconds writeTimeout{2000};

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }

private:
    int fd_;
};

bool setSendTimeout(int fd, std::chrono::milliseconds timeout)
{
    timeval value{};
    value.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    value.tv_usec = static_cast<suseconds_t>(timeout.count() % 1000 * 1000);
    return ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &value, sizeof value) == 0;
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Held by one launch at a time while it looks for a running instance and,
// finding none, starts to listen. The kernel's lock on the open file goes
// with the process, so a launch that was killed holds up no later one, and
// nothing is written: the lock sits on the launch's path to its status item,
// where syncing a file to a busy disk took up to tens of milliseconds.
class LaunchLock {
public:
    explicit LaunchLock(const QString& path) : path_(QFile::encodeName(path)) {}
    LaunchLock(const LaunchLock&) = delete;
    LaunchLock& operator=(const LaunchLock&) = delete;
    // Closing the file releases the lock. The file stays: a launch waiting
    // on it would otherwise get the lock of a file that no longer exists
    // while a third launch locks a new one.
    ~LaunchLock()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }

    // Takes the lock, waiting up to `budget` for a launch that holds it;
    // false, with the reason in failure(), when it could not be had.
    bool acquire(std::chrono::milliseconds budget)
    {
        const auto deadline = std::chrono::steady_clock::now() + budget;
        std::chrono::milliseconds pause{1};
        for (;;) {
            const int fd = ::open(path_.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (fd < 0) {
                failure_ = QStringLiteral("cannot open %1: %2").arg(QFile::decodeName(path_), errnoText(errno));
                return false;
            }
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                if (namesThisFile(fd)) {
                    fd_ = fd;
                    return true;
                }
                // Removed or replaced after it was opened: the lock excludes
                // nobody, the file the path names now is the one to lock.
                ::close(fd);
                continue;
            }
            const int error = errno;
            ::close(fd);
            if (error != EWOULDBLOCK && error != EINTR) {
                failure_ = QStringLiteral("cannot lock %1: %2").arg(QFile::decodeName(path_), errnoText(error));
                return false;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                failure_ = QStringLiteral("another launch holds %1").arg(QFile::decodeName(path_));
                return false;
            }
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::milliseconds{50});
        }
    }

    QString failure() const { return failure_; }

private:
    bool namesThisFile(int fd) const
    {
        struct stat held {};
        struct stat named {};
        return ::fstat(fd, &held) == 0 && ::lstat(path_.constData(), &named) == 0 && held.st_dev == named.st_dev
               && held.st_ino == named.st_ino;
    }

    QByteArray path_;
    int fd_ = -1;
    QString failure_;
};

} // namespace

SingleInstance::SingleInstance(QString socketPath, std::chrono::milliseconds handOverBudget, QObject* parent)
    : QObject(parent)
    , socketPath_(std::move(socketPath))
    , handOverBudget_(handOverBudget)
{
}

SingleInstance::~SingleInstance() = default;

Result<QString> SingleInstance::defaultSocketPath(const QString& name)
{
    // Qt's runtime folder has been checked to be the user's own. Without one
    // (no XDG_RUNTIME_DIR, and the folder Qt would make in the shared
    // temporary folder is taken by another account) the shared temporary
    // folder itself would let another account listen first and receive
    // this user's launches: the fallback is a folder under the user's cache.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        folder = AppConfig::cacheDir() + QStringLiteral("/runtime");
    }
    const Result<QString> privateFolder = PrivateFolder::ensure(folder);
    if (!privateFolder) {
        return tl::unexpected(privateFolder.error());
    }
    return QDir(*privateFolder).filePath(name + QStringLiteral(".instance"));
}

SingleInstance::Outcome SingleInstance::claim(const QStringList& arguments)
{
    failure_.clear();
    // Two launches at the same moment: the lock makes the check and the
    // listen one step, so neither removes the other's socket.
    LaunchLock lock(socketPath_ + QStringLiteral(".lock"));
    const bool locked = lock.acquire(handOverBudget_ + std::chrono::milliseconds{5000});
    switch (handOver(arguments)) {
    case Delivery::delivered:
        return Outcome::handedOver;
    case Delivery::failed:
        return Outcome::failed;
    case Delivery::nobodyListens:
        break;
    }
    if (!locked) {
        failure_ = lock.failure();
        return Outcome::failed;
    }
    // Only a refused connection shows that nobody listens: the socket left
    // by an instance that ended goes.
    QLocalServer::removeServer(socketPath_);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath_)) {
        failure_ = QStringLiteral("cannot listen at %1: %2").arg(socketPath_, server_->errorString());
        server_.reset();
        return Outcome::failed;
    }
    connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    return Outcome::primary;
}

SingleInstance::Delivery SingleInstance::handOver(const QStringList& arguments)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(socketPath_);
    if (native.size() >= qsizetype(sizeof address.sun_path)) {
        failure_ = QStringLiteral("the socket path %1 is too long").arg(socketPath_);
        return Delivery::failed;
    }
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    const Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.get() < 0 || !setSendTimeout(socket.get(), handOverBudget_)) {
        failure_ = QStringLiteral("cannot open a local socket: %1").arg(errnoText(errno));
        return Delivery::failed;
    }
    // A blocking connect waits while a live instance is too busy to accept
    // (its queue of connections full), up to the budget.
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        if (error == ECONNREFUSED || error == ENOENT) {
            return Delivery::nobodyListens;
        }
        if (error == EAGAIN || error == ETIMEDOUT) {
            failure_ = QStringLiteral("Larkspin runs but did not take this launch within %1 s (%2)")
                           .arg(handOverBudget_.count() / 1000.0)
                           .arg(socketPath_);
        } else {
            failure_ = QStringLiteral("cannot reach the running Larkspin at %1: %2").arg(socketPath_, errnoText(error));
        }
        return Delivery::failed;
    }
    const std::optional<uint> owner = PeerOwner::ofLocalPeer(socket.get());
    if (!PeerOwner::isOurUser(owner)) {
        failure_ = QStringLiteral("a program of another user (user id %1) listens at %2")
                       .arg(owner ? QString::number(*owner) : QStringLiteral("unknown"), socketPath_);
        return Delivery::failed;
    }
    QByteArray payload = QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact);
    if (payload.size() > maximumMessageBytes) {
        payload = "[]";
    }
    setSendTimeout(socket.get(), writeTimeout);
    for (qsizetype sent = 0; sent < payload.size();) {
        const ssize_t written =
            ::send(socket.get(), payload.constData() + sent, size_t(payload.size() - sent), MSG_NOSIGNAL);
        if (written < 0) {
            failure_ = QStringLiteral("the running Larkspin did not take this launch: %1").arg(errnoText(errno));
            return Delivery::failed;
        }
        sent += written;
    }
    // What was sent stays queued for the running instance after the close.
    return Delivery::delivered;
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (!PeerOwner::isOurUser(PeerOwner::ofLocalPeer(socket->socketDescriptor()))) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto buffer = std::make_shared<QByteArray>();
        const QPointer<SingleInstance> self(this);
        connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer] {
            buffer->append(socket->readAll());
            if (buffer->size() > maximumMessageBytes) {
                buffer->clear();
                socket->abort();
            }
        });
        connect(socket, &QLocalSocket::disconnected, socket, [self, socket, buffer] {
            buffer->append(socket->readAll());
            socket->deleteLater();
            if (!self || buffer->size() > maximumMessageBytes) {
                return;
            }
            const QJsonDocument doc = QJsonDocument::fromJson(*buffer);
            if (!doc.isArray()) {
                return;
            }
            QStringList arguments;
            for (const auto& value : doc.array()) {
                if (value.isString()) {
                    arguments.append(value.toString());
                }
            }
            emit self->received(arguments);
        });
    }
}

} // namespace larkspin
