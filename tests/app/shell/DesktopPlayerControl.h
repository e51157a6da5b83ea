#pragma once

// What a desktop's media controls see of the launched program: its player
// over MPRIS on the test's private session bus, read and driven as a panel
// applet or playerctl would.

#include "tests/support/RealTimeWait.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <atomic>
#include <optional>

namespace larkspin::test {

class DesktopPlayerControl {
public:
    explicit DesktopPlayerControl(const QString& busAddress)
        : name_(QStringLiteral("desktop-player-control-%1").arg(++counter()))
        , bus_(QDBusConnection::connectToBus(busAddress, name_))
    {
    }
    ~DesktopPlayerControl() { QDBusConnection::disconnectFromBus(name_); }
    DesktopPlayerControl(const DesktopPlayerControl&) = delete;
    DesktopPlayerControl& operator=(const DesktopPlayerControl&) = delete;

    // A method of org.mpris.MediaPlayer2.Player; empty on success, else the
    // bus's error.
    QString call(const QString& method, const QVariantList& arguments = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kPlayer, method);
        message.setArguments(arguments);
        const QDBusMessage reply = bus_.call(message, QDBus::Block, kCallMs);
        return errorOf(reply);
    }
    QString play() { return call(QStringLiteral("Play")); }
    QString pause() { return call(QStringLiteral("Pause")); }
    QString next() { return call(QStringLiteral("Next")); }
    // SetPosition names the song it is meant for: the one playing now.
    QString setPosition(double seconds)
    {
        const QString track = metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path();
        return call(QStringLiteral("SetPosition"),
                    {QVariant::fromValue(QDBusObjectPath(track.isEmpty() ? QStringLiteral("/") : track)),
                     QVariant::fromValue(qlonglong(seconds * 1e6))});
    }

    // A property of the player; invalid when the bus answered with an error.
    QVariant property(const QString& name)
    {
        QDBusMessage get = QDBusMessage::createMethodCall(kService, kPath, kProperties, QStringLiteral("Get"));
        get << kPlayer << name;
        const QDBusMessage reply = bus_.call(get, QDBus::Block, kCallMs);
        if (reply.type() == QDBusMessage::ErrorMessage || reply.arguments().isEmpty()) {
            return {};
        }
        return reply.arguments().constFirst().value<QDBusVariant>().variant();
    }
    QVariantMap metadata()
    {
        const QVariant value = property(QStringLiteral("Metadata"));
        if (value.canConvert<QDBusArgument>()) {
            QVariantMap map;
            value.value<QDBusArgument>() >> map;
            return map;
        }
        return value.toMap();
    }
    QString title() { return metadata().value(QStringLiteral("xesam:title")).toString(); }
    // The song's length as the desktop is told it, in seconds; 0 when untold.
    double lengthSeconds() { return metadata().value(QStringLiteral("mpris:length")).toLongLong() / 1e6; }
    QString status() { return property(QStringLiteral("PlaybackStatus")).toString(); }
    double positionSeconds() { return property(QStringLiteral("Position")).toLongLong() / 1e6; }

    // Waits (bounded) until the song named `title` plays.
    bool waitUntilPlaying(const QString& wanted, int timeoutMs = kPeerBudgetMs)
    {
        return waitUntil([&] { return title() == wanted && status() == u"Playing"; }, timeoutMs, 50);
    }

    // For a failure's message.
    QString describe()
    {
        return QStringLiteral("the desktop sees \"%1\" %2 at %3 s of %4 s")
            .arg(title(), status())
            .arg(positionSeconds(), 0, 'f', 2)
            .arg(lengthSeconds(), 0, 'f', 2);
    }

private:
    static QString errorOf(const QDBusMessage& reply)
    {
        return reply.type() == QDBusMessage::ErrorMessage
                   ? reply.errorName() + QStringLiteral(": ") + reply.errorMessage()
                   : QString();
    }

    static constexpr int kCallMs = 10'000;
    static inline const QString kService = QStringLiteral("org.mpris.MediaPlayer2.larkspin");
    static inline const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
    static inline const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
    static inline const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

    static std::atomic<int>& counter()
    {
        static std::atomic<int> n{0};
        return n;
    }

    QString name_;
    QDBusConnection bus_;
};

} // namespace larkspin::test
