#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include "core/async/Clock.h"

#include <functional>
#include <optional>

class QTcpSocket;

namespace larkspin {

// The host's one loopback link to the app's bridge listener. It introduces
// the host with a HELLO, holds up to 50 of the extension's messages while the
// link is down, passes the app's frames to the extension once they prove the
// bridge token, and redials with a back-off that grows only while the app
// accepts the link and never speaks. Its waits (the redial back-off, the
// incomplete-frame limit) and its time stamps come from the given clock.
// Lives on the main thread.
class AppBridge : public QObject {
    Q_OBJECT
public:
    struct Settings {
        quint16 port = 0;
        QString token;
        std::optional<QString> parentBrowserBundleID;
        int reconnectDelayMs = 2000;
        int reconnectMaxDelayMs = 60000;
        // An app frame that stays incomplete this long ends the link.
        int incompleteFrameTimeoutMs = 10000;
        // How long finish() waits for the app to take what is still queued.
        int finishTimeoutMs = 5000;
    };

    static constexpr qsizetype kMaximumPending = 50;
    static constexpr qint64 kMaximumFrameBytes = 1'000'000;
    static constexpr const char* kVersion = "1.0.0";

    AppBridge(Settings settings, Clock& clock, QObject* parent = nullptr);
    ~AppBridge() override;

    // Receives every object the app sends that passed the checks.
    std::function<void(const QJsonObject&)> onMessage;

    void connectIfNeeded();
    void send(const QJsonObject& message);
    // Runs after the sends already made: relays what they queued, closes the
    // link's sending side and waits for the app to close the link, then calls
    // `done`. A link that cannot take it within finishTimeoutMs is given up
    // and the messages that did not leave are logged as a count.
    void finish(std::function<void()> done);

    bool isConnected() const { return m_isConnected; }
    int reconnectDelayMs() const { return m_reconnectDelayMs; }
    qsizetype pendingCount() const { return m_pending.size(); }
    // Bytes of a frame from the app that has not come whole yet.
    qsizetype partialFrameBytes() const { return m_receiveBuffer.size(); }

private:
    void connectNow();
    void onReady();
    void onReadable();
    void processFrames();
    bool admitFromApp(const QJsonObject& object);
    void sendDirect(const QJsonObject& message);
    void relay(const QJsonObject& message);
    void onBytesWritten(qint64 count);
    void continueFinishing();
    void endFinishing(qsizetype lost);
    qsizetype messagesNotSent() const;
    void flushPendingMessages();
    void handleDisconnect();
    void scheduleReconnect();
    void tellExtension(bool connected);

    Settings m_settings;
    Clock& m_clock;
    QPointer<QTcpSocket> m_socket;
    QByteArray m_receiveBuffer;
    bool m_isConnected = false;
    bool m_heardFromApp = false;
    bool m_linkWasReady = false;
    int m_reconnectDelayMs;
    QList<QJsonObject> m_pending;
    Clock::TimerHandle m_reconnectTimer;
    Clock::TimerHandle m_incompleteFrameTimer;
    // Where each relayed message ends in the bytes handed to the socket, and
    // how many of those bytes the socket has passed on: the messages a dying
    // link still holds.
    QList<qint64> m_relayedEnds;
    qint64 m_bytesHandedOver = 0;
    qint64 m_bytesPassedOn = 0;
    std::function<void()> m_finished;
    Clock::TimerHandle m_finishTimer;
    bool m_sendingSideClosed = false;
};

} // namespace larkspin
