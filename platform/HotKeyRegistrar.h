#pragma once

#include <QObject>
#include <QString>

#include <cstdint>

namespace larkspin {

// System-wide hot keys as the desktop offers them. A chord is given as a Mac
// virtual key code and Carbon modifier bits (command 0x100, shift 0x200,
// option 0x800, control 0x1000), the form the settings keep; the registrar
// turns it into whatever its desktop grabs. Main thread.
class HotKeyRegistrar : public QObject {
    Q_OBJECT
public:
    // Status of a registration that succeeded.
    static constexpr int ok = 0;
    // The desktop offers no global hot keys (no X11 session, or a Wayland one).
    static constexpr int notSupported = -1;
    // The key code names no key this desktop knows.
    static constexpr int unknownKey = -2;
    // No display connection to register on.
    static constexpr int noConnection = -3;
    // The desktop binds shortcuts itself and did not bind this one (the user
    // declined, or its settings left it out or dropped it).
    static constexpr int refusedByDesktop = -4;

    // The Carbon modifier bits of a chord, as every registrar reads them.
    static constexpr int commandModifier = 0x100;
    static constexpr int shiftModifier = 0x200;
    static constexpr int optionModifier = 0x800;
    static constexpr int controlModifier = 0x1000;

    using QObject::QObject;
    ~HotKeyRegistrar() override = default;

    // Whether this desktop can register global hot keys at all. When it
    // cannot, every registration answers notSupported and the shortcut rows
    // say so instead of blaming another application.
    virtual bool isSupported() const = 0;

    // Registers the chord under `id` (one registration per id). Answers ok,
    // or the refusal: one of the negative statuses above, or the display
    // server's own error code (X11's BadAccess, 10, when another client holds
    // the chord).
    virtual int registerHotKey(std::uint32_t id, int keyCode, int modifiers) = 0;

    // Gives the chord held under `id` back; nothing when none is.
    virtual void unregisterHotKey(std::uint32_t id) = 0;

    // Names what `id` does, for a desktop that lists the app's shortcuts in
    // its own settings: a stable name ("playPause") and a sentence for people.
    virtual void describeHotKey(std::uint32_t /*id*/, const QString& /*name*/, const QString& /*description*/) {}

    // Whether the desktop decides the keys itself: a registration is then a
    // wish it may grant with other keys, refuse, or change later (`lost`,
    // `triggersChanged`).
    virtual bool desktopBindsTriggers() const { return false; }
    // The desktop's words for the keys it bound under `id`; empty where it
    // takes the chord as asked, or has not answered yet.
    virtual QString boundTrigger(std::uint32_t /*id*/) const { return {}; }
    // Whether the desktop has its own place to choose the keys, and opening it.
    virtual bool canConfigureTriggers() const { return false; }
    virtual void configureTriggers() {}

signals:
    // A registered chord was pressed (key repeats are not reported).
    void pressed(std::uint32_t id);
    // A registration answered ok was refused or dropped afterwards, with the
    // status it would have answered.
    void lost(std::uint32_t id, int status);
    // The keys the desktop bound changed (boundTrigger answers otherwise).
    void triggersChanged();
};

} // namespace larkspin
