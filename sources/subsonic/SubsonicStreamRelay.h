#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

#include <atomic>
#include <mutex>

class QThread;

namespace larkspin {

class SubsonicSession;

// The address the in-app player streams a Subsonic song from. The player
// cannot add headers or decide certificates, so it is given a loopback
// address instead of the signed server address: this relay listens on
// 127.0.0.1 (port chosen by the system), answers only loopback peers and only
// paths that carry a stream's unguessable token, and forwards each request,
// with its byte range, to the server (the session's requests: custom headers,
// certificate trust and pins included), handing the answer back as it
// arrives. The signed address stays inside this object: it is never part of
// what the player, a log or an error text sees.
//
// The interface is for the main thread. The sockets and the upstream
// transfers live on a thread of the relay's own, started on first use, so a
// busy main thread never holds up a stream; destroying the relay ends every
// stream and that thread before it returns.
class SubsonicStreamRelay : public QObject {
    Q_OBJECT
public:
    explicit SubsonicStreamRelay(SubsonicSession& session, QObject* parent = nullptr);
    ~SubsonicStreamRelay() override;

    // Listens on first use; false when no loopback port can be had.
    bool listen();
    quint16 port() const { return port_.load(); }

    // A loopback address for the signed stream address; empty when the relay
    // cannot listen or no secure token can be made.
    QUrl relayURL(const QUrl& origin);
    // Stops serving that address.
    void forget(const QUrl& relayURL);

    int activeConnections() const { return activeConnections_.load(); }

signals:
    // Once per failed request: a refused answer from the server or a
    // transport failure. The text holds no address.
    void streamFailed(const QUrl& relayURL, const QString& message);

private:
    class Worker;

    QUrl originFor(const QString& token) const;
    void reportFailure(const QUrl& relayURL, const QString& message);

    SubsonicSession& session_;
    QThread* thread_ = nullptr;
    Worker* worker_ = nullptr;
    std::atomic<quint16> port_{0};
    std::atomic<int> activeConnections_{0};
    mutable std::mutex lock_; // guards origins_: written here, read on the relay's thread
    QHash<QString, QUrl> origins_; // token -> signed address
};

} // namespace larkspin
