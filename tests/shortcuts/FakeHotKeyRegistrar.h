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

    void press(std::uint32_t id) { emit pressed(id); }
};

} // namespace larkspin::test
