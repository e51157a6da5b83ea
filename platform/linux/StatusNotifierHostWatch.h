#pragma once

#include <QDBusConnection>
#include <QObject>

#include <memory>
#include <optional>

namespace larkspin {

class DBusPropertyFollower;

// Whether a StatusNotifier host shows items on the session bus: the watcher
// holds its name and says a host has registered with it. Followed as the
// watcher comes and goes and as hosts register and leave.
class StatusNotifierHostWatch final : public QObject {
    Q_OBJECT
public:
    explicit StatusNotifierHostWatch(const QDBusConnection& bus, QObject* parent = nullptr);
    ~StatusNotifierHostWatch() override;

    // None until the watcher (or its absence) has answered once.
    std::optional<bool> isHostPresent() const { return present_; }

signals:
    void hostPresenceChanged(bool present);

private slots:
    void onHostsChanged();

private:
    void update();

    std::unique_ptr<DBusPropertyFollower> watcher_;
    std::optional<bool> present_;
};

} // namespace larkspin
