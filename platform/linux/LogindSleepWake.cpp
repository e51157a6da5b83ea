#include "platform/linux/LogindSleepWake.h"

#include <QDBusAbstractInterface>

namespace larkspin {

namespace {

// A proxy whose Qt signal QDBusAbstractInterface ties to the D-Bus signal of
// the same name, so the connection below is an ordinary typed one.
class LogindManager final : public QDBusAbstractInterface {
    Q_OBJECT
public:
    LogindManager(const QDBusConnection& bus, QObject* parent)
        : QDBusAbstractInterface(QString::fromLatin1(LogindSleepWake::service),
                                 QString::fromLatin1(LogindSleepWake::path), LogindSleepWake::interface, bus, parent)
    {
    }

signals:
    void PrepareForSleep(bool start);
};

} // namespace

LogindSleepWake::LogindSleepWake(QObject* parent) : LogindSleepWake(QDBusConnection::systemBus(), parent) {}

LogindSleepWake::LogindSleepWake(const QDBusConnection& bus, QObject* parent) : SleepWake(parent)
{
    if (!bus.isConnected()) {
        return;
    }
    auto* manager = new LogindManager(bus, this);
    connect(manager, &LogindManager::PrepareForSleep, this, [this](bool start) {
        if (start) {
            emit willSleep();
        } else {
            emit didWake();
        }
    });
    listening_ = true;
}

} // namespace larkspin

#include "LogindSleepWake.moc"
