#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <functional>

class QTcpSocket;

namespace larkspin::test {

// A small HTTP/1.1 server on 127.0.0.1 for network client tests: scripted
// replies per path, every request recorded, replies that can be delayed,
// dropped or held until the test releases them.
class LoopbackHttpServer : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray target;  // path and query as sent
        QString path;       // decoded path without the query
        QUrl url;           // full address as the client asked for it
        QMap<QByteArray, QByteArray> headers; // names lower-cased
        QByteArray body;
    };

    struct Reply {
        int status = 200;
        QByteArray reason = "OK";
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        int delayMs = 0;       // wait this long (real time) before replying
        bool drop = false;     // close the connection without replying
        bool hold = false;     // keep the connection open until release()
        qint64 chunkedBytes = -1; // when >= 0: stream this many 'x' bytes, chunked
        bool bodyInParts = false; // send the head now and the body only through sendPart()
    };

    using Handler = std::function<Reply(const Request&)>;

    explicit LoopbackHttpServer(QObject* parent = nullptr);
    ~LoopbackHttpServer() override;

    quint16 port() const { return server_.serverPort(); }
    QUrl baseUrl() const;
    QUrl url(const QString& pathAndQuery) const;

    void on(const QString& path, Reply reply);
    void on(const QString& path, Handler handler);
    void setFallback(Handler handler);

    const QList<Request>& requests() const { return requests_; }
    QList<Request> requestsTo(const QString& path) const;
    void releaseHeld();
    // Sends the next `bytes` of every body that goes out in parts.
    void sendPart(qsizetype bytes);

private:
    struct Connection;
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void respond(QTcpSocket* socket, const Request& request);
    void writeReply(QTcpSocket* socket, const Reply& reply);

    QTcpServer server_;
    QMap<QString, Handler> handlers_;
    Handler fallback_;
    QList<Request> requests_;
    QMap<QTcpSocket*, QByteArray> buffers_;
    QList<QPair<QPointer<QTcpSocket>, Reply>> held_;
    QList<QPair<QPointer<QTcpSocket>, QByteArray>> unsent_; // bodies going out in parts
};

} // namespace larkspin::test
