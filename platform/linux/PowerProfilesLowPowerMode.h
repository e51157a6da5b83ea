#pragma once

#include "platform/LowPowerMode.h"

#include <QDBusConnection>
#include <QStringList>
#include <QVariantMap>

#include <array>
#include <optional>

namespace larkspin {

// The power-profiles daemon on the system bus: low power is its active
// profile "power-saver". The daemon answers under two names (the older one
// and, in newer releases, UPower's as well); either may be present, and each
// one's profile is read at start, again whenever it comes onto the bus, and
// followed through its PropertiesChanged signal. Without a daemon, or
// without a connected bus, low power is off.
class PowerProfilesLowPowerMode final : public LowPowerMode {
    Q_OBJECT
public:
    struct Name {
        const char* service;
        const char* path;
        const char* interface;
    };
    static constexpr std::array<Name, 2> names{{
        {"net.hadess.PowerProfiles", "/net/hadess/PowerProfiles", "net.hadess.PowerProfiles"},
        {"org.freedesktop.UPower.PowerProfiles", "/org/freedesktop/UPower/PowerProfiles",
         "org.freedesktop.UPower.PowerProfiles"},
    }};
    static constexpr char property[] = "ActiveProfile";
    static constexpr char powerSaver[] = "power-saver";

    // Listens on the system bus.
    explicit PowerProfilesLowPowerMode(QObject* parent = nullptr);
    // Listens on the given bus (tests pass a private one).
    explicit PowerProfilesLowPowerMode(const QDBusConnection& bus, QObject* parent = nullptr);

    bool isOn() const override { return on_; }

private slots:
    void onPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    void read(std::size_t which);
    // `profile`: the name's active profile; none when it is gone or unreadable.
    void apply(std::size_t which, const std::optional<QString>& profile);

    QDBusConnection bus_;
    std::array<bool, names.size()> saving_{};
    bool on_ = false;
};

} // namespace larkspin
