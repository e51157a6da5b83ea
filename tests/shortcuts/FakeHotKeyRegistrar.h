#pragma once

#include "platform/HotKeyRegistrar.h"

#include <QHash>
#include <QList>

#include <utility>

namespace larkspin::test {

// Registers in memory. `refuse` holds chords another program "holds" (key
// code, modifiers → the status to answer); `calls` records every register
// and unregister in order.
class FakeHotKeyRegistrar : public HotKeyRegistrar {
public:
    struct Chord {
        int keyCode;
        int modifiers;
        bool operator==(const Chord&) const = default;
    };

    bool supported = true;
    // A desktop that binds the keys itself: its words per id.
    bool desktopBinds = false;
    QHash<std::uint32_t, QString> triggers;
    bool configurable = false;
    int configured = 0;
    QHash<std::uint32_t, std::pair<QString, QString>> described;
    QHash<std::pair<int, int>, int> refuse;
    QHash<std::uint32_t, Chord> held;
    QStringList calls;

    bool isSupported() const override { return supported; }

    int registerHotKey(std::uint32_t id, int keyCode, int modifiers) override
    {
        calls.append(QStringLiteral("register %1").arg(id));
        if (!supported) {
            return notSupported;
        }
        if (const int status = refuse.value({keyCode, modifiers}, ok); status != ok) {
            return status;
        }
        held.insert(id, Chord{keyCode, modifiers});
        return ok;
    }

    void unregisterHotKey(std::uint32_t id) override
    {
        calls.append(QStringLiteral("unregister %1").arg(id));
        held.remove(id);
    }

    void describeHotKey(std::uint32_t id, const QString& name, const QString& description) override
    {
        described.insert(id, {name, description});
    }
    bool desktopBindsTriggers() const override { return desktopBinds; }
    QString boundTrigger(std::uint32_t id) const override { return triggers.value(id); }
    bool canConfigureTriggers() const override { return configurable; }
    void configureTriggers() override { ++configured; }

    void press(std::uint32_t id) { emit pressed(id); }
    // The desktop dropped a registration it had answered ok.
    void lose(std::uint32_t id, int status)
    {
        held.remove(id);
        emit lost(id, status);
    }
    void changeTrigger(std::uint32_t id, const QString& trigger)
    {
        triggers.insert(id, trigger);
        emit triggersChanged();
    }
};

} // namespace larkspin::test
