#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

class QTcpServer;
class QTcpSocket;

namespace larkspin {

class SubsonicSession;

// The address the in-app player streams a Subsonic song from. The player
// cannot add headers or decide certificates, so it is given a loopback
// address instead of the signed server address: this relay listens on
// 127.0.0.1 (port chosen by the system), answers only loopback peers and only
// paths that carry a stream's unguessable token, and forwards each request,
// with its byte range, to the server through the Subsonic session (custom
// headers, certificate trust and pins included), handing the answer back as
// it arrives. The signed address stays inside this object: it is never part
// of what the player, a log or an error text sees.
//
// Main thread only.
class SubsonicStreamRelay : public QObject {
    Q_OBJECT
public:
    explicit SubsonicStreamRelay(SubsonicSession& session, QObject* parent = nullptr);
    ~SubsonicStreamRelay() override;

    // Listens on first use; false when no loopback port can be had.
    bool listen();
    quint16 port() const;

    // A loopback address for the signed stream address; empty when the relay
    // cannot listen or no secure token can be made.
    QUrl relayURL(const QUrl& origin);
    // Stops serving that address.
    void forget(const QUrl& relayURL);

    int activeConnections() const { return connections_.size(); }

signals:
    // Once per failed request: a refused answer from the server or a
    // transport failure. The text holds no address.
    void streamFailed(const QUrl& relayURL, const QString& message);

private:
    struct Connection;
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void startUpstream(Connection& connection);
    void pump(Connection& connection);
    void close(QTcpSocket* socket);

    SubsonicSession& session_;
    QTcpServer* server_;
    QHash<QString, QUrl> origins_; // token -> signed address
    QHash<QTcpSocket*, Connection*> connections_;
};

} // namespace larkspin
