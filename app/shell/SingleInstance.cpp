#include "app/shell/SingleInstance.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>

namespace larkspin {

namespace {

constexpr int connectTimeoutMs = 1000;
constexpr int writeTimeoutMs = 2000;

} // namespace

SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent)
    , socketPath_(defaultSocketPath(name))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultSocketPath(const QString& name)
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) {
        dir = QDir::tempPath();
    }
    return QDir(dir).filePath(name + QStringLiteral(".instance"));
}

SingleInstance::Outcome SingleInstance::claim(const QStringList& arguments)
{
    QDir().mkpath(QFileInfo(socketPath_).absolutePath());
    // Two launches at the same moment: the lock makes the check and the
    // listen one step, so neither removes the other's socket.
    QLockFile lock(socketPath_ + QStringLiteral(".lock"));
    lock.setStaleLockTime(5000);
    if (!lock.tryLock(5000)) {
        return handOver(arguments) ? Outcome::handedOver : Outcome::failed;
    }
    if (handOver(arguments)) {
        return Outcome::handedOver;
    }
    QLocalServer::removeServer(socketPath_);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath_)) {
        server_.reset();
        return Outcome::failed;
    }
    connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    return Outcome::primary;
}

bool SingleInstance::handOver(const QStringList& arguments)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(connectTimeoutMs)) {
        return false;
    }
    const QByteArray payload = QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact);
    if (payload.size() > maximumMessageBytes) {
        socket.write("[]");
    } else {
        socket.write(payload);
    }
    socket.flush();
    socket.waitForBytesWritten(writeTimeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) {
        socket.waitForDisconnected(writeTimeoutMs);
    }
    return true;
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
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
