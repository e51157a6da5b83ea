#include "platform/linux/StatusNotifierHostWatch.h"

#include "platform/linux/DBusPropertyFollower.h"

namespace larkspin {

namespace {

const QString hostWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString hostWatcherPath = QStringLiteral("/StatusNotifierWatcher");

} // namespace

StatusNotifierHostWatch::StatusNotifierHostWatch(const QDBusConnection& bus, QObject* parent)
    : QObject(parent)
{
    if (!bus.isConnected()) {
        present_ = false;
        return;
    }
    // Watchers tell of hosts by signals of their own, not by a property
    // change.
    QDBusConnection connection = bus;
    for (const char* name : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"}) {
        connection.connect(hostWatcherService, hostWatcherPath, hostWatcherService, QString::fromLatin1(name), this,
                           SLOT(onHostsChanged()));
    }
    watcher_ = std::make_unique<DBusPropertyFollower>(bus, hostWatcherService, hostWatcherPath, hostWatcherService);
    connect(watcher_.get(), &DBusPropertyFollower::valuesChanged, this, &StatusNotifierHostWatch::update);
}

StatusNotifierHostWatch::~StatusNotifierHostWatch() = default;

void StatusNotifierHostWatch::onHostsChanged()
{
    watcher_->read();
}

void StatusNotifierHostWatch::update()
{
    // Only a true boolean counts: a watcher answering anything else has no
    // host that we could trust to show the item.
    bool present = false;
    if (const auto& values = watcher_->values()) {
        const QVariant registered = values->value(QStringLiteral("IsStatusNotifierHostRegistered"));
        present = registered.typeId() == QMetaType::Bool && registered.toBool();
    }
    if (present_ == present) {
        return;
    }
    present_ = present;
    emit hostPresenceChanged(present);
}

} // namespace larkspin
