#pragma once

#include "platform/HotKeyRegistrar.h"

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QSet>

#include <cstdint>
#include <vector>

struct xcb_connection_t;

namespace larkspin {

// Global hot keys on an X11 desktop: each chord is a passive key grab on the
// root window, taken for the chord as it is and with NumLock and CapsLock
// added, so that the locks do not stop it from firing. Presses arrive through
// the application's native event filter, on Qt's own X connection.
class XcbHotKeyRegistrar : public HotKeyRegistrar, private QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // Qt's X connection; no connection makes every registration answer noConnection.
    explicit XcbHotKeyRegistrar(QObject* parent = nullptr);
    ~XcbHotKeyRegistrar() override;

    bool isSupported() const override { return connection_ != nullptr; }
    int registerHotKey(std::uint32_t id, int keyCode, int modifiers) override;
    void unregisterHotKey(std::uint32_t id) override;

    // The X11 modifier mask of Carbon bits: control → Control, option → Mod1
    // (Alt), command → Mod4 (Super), shift → Shift.
    static std::uint16_t xModifiers(int carbonModifiers);

private:
    struct Grab {
        std::uint8_t keycode = 0;
        std::uint16_t modifiers = 0;             // the chord's own mask
        std::vector<std::uint16_t> variants;     // every mask grabbed
    };

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    // The modifier bit NumLock sets on this server; 0 when no key carries it.
    std::uint16_t numLockMask() const;
    void ungrab(const Grab& grab);

    xcb_connection_t* connection_ = nullptr;
    std::uint32_t root_ = 0;
    QHash<std::uint32_t, Grab> grabs_;
    // Ids whose key is down: a repeat of it is not another press.
    QSet<std::uint32_t> down_;
};

} // namespace larkspin
