/*
 * Offers system-wide hot keys on X11 by grabbing keys on the root window, with Mac key codes and
 * Carbon modifiers translated to X's. registerHotKey() grabs a chord once for each state of the
 * lock keys and keeps it in grabs_ under its id. Qt's native events then pass through
 * nativeEventFilter(), which looks them up in grabs_ and emits pressed() once per hold; down_
 * keeps the ids whose key is held. Without an X11 connection no filter is installed and
 * registering is refused.
 */
#include "platform/linux/XcbHotKeyRegistrar.h"

#include "platform/linux/DisplayServerScreens.h"
#include "platform/linux/MacKeyCodes.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

namespace larkspin {

namespace {

constexpr int carbonCommand = HotKeyRegistrar::commandModifier;
constexpr int carbonShift = HotKeyRegistrar::shiftModifier;
constexpr int carbonOption = HotKeyRegistrar::optionModifier;
constexpr int carbonControl = HotKeyRegistrar::controlModifier;

// The modifiers a chord is matched on; locks and the keyboard group are not.
constexpr std::uint16_t chordMask =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

constexpr xcb_keysym_t numLockKeysym = 0xff7f;

// Owns a reply that xcb allocated with malloc and frees it at the end of the scope; a null reply
// is fine. Not to be copied, as each copy would free the same pointer.
template <typename T>
struct Freed {
    T* p;
    ~Freed() { std::free(p); }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

} // namespace

XcbHotKeyRegistrar::XcbHotKeyRegistrar(QObject* parent)
    : HotKeyRegistrar(parent)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    connection_ = x11 ? x11->connection() : nullptr;
    if (!connection_) {
        return;
    }
    // Qt's connection opened the default screen of DISPLAY.
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    // Steps to the connection's screen: number 1 of two takes one step. The check on rem stops at
    // the last screen, so that data stays valid.
    for (int screen = x11DefaultScreenNumber(); screen > 0 && screens.rem > 1; --screen) {
        xcb_screen_next(&screens);
    }
    root_ = screens.data->root;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

XcbHotKeyRegistrar::~XcbHotKeyRegistrar()
{
    if (!connection_) {
        return;
    }
    // The application may be gone before this object, and its filters with it.
    if (QCoreApplication::instance()) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
    for (const Grab& grab : std::as_const(grabs_)) {
        ungrab(grab);
    }
    xcb_flush(connection_);
}

// Option becomes Mod1 and Command Mod4, where Alt and Super usually sit. Command with Shift gives
// 0x40 | 0x01 = 0x41.
std::uint16_t XcbHotKeyRegistrar::xModifiers(int carbonModifiers)
{
    std::uint16_t mask = 0;
    if (carbonModifiers & carbonShift) {
        mask |= XCB_MOD_MASK_SHIFT;
    }
    if (carbonModifiers & carbonControl) {
        mask |= XCB_MOD_MASK_CONTROL;
    }
    if (carbonModifiers & carbonOption) {
        mask |= XCB_MOD_MASK_1;
    }
    if (carbonModifiers & carbonCommand) {
        mask |= XCB_MOD_MASK_4;
    }
    return mask;
}

// Finds which modifier bit NumLock holds on the current keymap: first the keycodes that produce
// its keysym, then the modifier that lists one of them. Two round trips, made anew at each
// registration. Zero means that NumLock is bound to no modifier.
std::uint16_t XcbHotKeyRegistrar::numLockMask() const
{
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    const xcb_keycode_t first = setup->min_keycode;
    // Keycodes run from 8 to 255 at most, so the count is at most 248 and fits the byte the
    // request takes.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    Freed<xcb_get_keyboard_mapping_reply_t> keyboard{xcb_get_keyboard_mapping_reply(
        connection_, xcb_get_keyboard_mapping(connection_, first, std::uint8_t(count)), nullptr)};
    Freed<xcb_get_modifier_mapping_reply_t> modifiers{
        xcb_get_modifier_mapping_reply(connection_, xcb_get_modifier_mapping(connection_), nullptr)};
    if (!keyboard || !modifiers) {
        return XCB_MOD_MASK_2; // where NumLock sits on every common keymap
    }
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(keyboard.p);
    const int perKey = keyboard->keysyms_per_keycode;
    QSet<xcb_keycode_t> numLockKeys;
    for (int k = 0; k < count; ++k) {
        for (int s = 0; s < perKey; ++s) {
            if (syms[k * perKey + s] == numLockKeysym) {
                numLockKeys.insert(xcb_keycode_t(first + k));
            }
        }
    }
    const xcb_keycode_t* modKeys = xcb_get_modifier_mapping_keycodes(modifiers.p);
    const int perModifier = modifiers->keycodes_per_modifier;
    for (int m = 0; m < 8; ++m) {
        for (int i = 0; i < perModifier; ++i) {
            if (numLockKeys.contains(modKeys[m * perModifier + i])) {
                // The table holds eight rows, from Shift to Mod5. With two keycodes per row, a hit
                // at index 8 is row 4, so 1 << 4 = 0x10, which is Mod2.
                return std::uint16_t(1u << m);
            }
        }
    }
    return 0;
}

int XcbHotKeyRegistrar::registerHotKey(std::uint32_t id, int keyCode, int modifiers)
{
    if (!connection_) {
        return noConnection;
    }
    const std::optional<int> keycode = MacKeyCodes::xKeycodeFromMac(keyCode);
    if (!keycode) {
        return unknownKey;
    }
    // The id's earlier chord goes first: released after the new grabs, it would take along any
    // variant the two share. A chord refused further down therefore leaves the id with none, while
    // the two returns above leave the old one held.
    unregisterHotKey(id);
    Grab grab;
    grab.keycode = std::uint8_t(*keycode);
    grab.modifiers = xModifiers(modifiers);
    const std::uint16_t numLock = numLockMask();
    // X matches a grab on the exact modifier state, locks included. Control with Shift is 5; with
    // NumLock on 0x10 the variants are 5, 21, 7 and 23. If NumLock has no bit, duplicates drop out
    // and 5 and 7 remain.
    for (const std::uint16_t lock : {std::uint16_t(0), numLock, std::uint16_t(XCB_MOD_MASK_LOCK),
                                     std::uint16_t(numLock | XCB_MOD_MASK_LOCK)}) {
        const std::uint16_t mask = grab.modifiers | lock;
        if (std::find(grab.variants.begin(), grab.variants.end(), mask) == grab.variants.end()) {
            grab.variants.push_back(mask);
        }
    }
    std::vector<xcb_void_cookie_t> cookies;
    // All variants are sent before the first answer is awaited, so no grab waits for the one
    // before it.
    for (const std::uint16_t mask : grab.variants) {
        cookies.push_back(xcb_grab_key_checked(connection_, 0, root_, mask, grab.keycode, XCB_GRAB_MODE_ASYNC,
                                               XCB_GRAB_MODE_ASYNC));
    }
    int status = ok;
    Grab granted = grab;
    granted.variants.clear();
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        if (xcb_generic_error_t* error = xcb_request_check(connection_, cookies[i])) {
            if (status == ok) {
                // The caller gets the X error code of the first refusal, such as BadAccess when
                // another client holds the key.
                status = error->error_code;
            }
            std::free(error);
        } else {
            granted.variants.push_back(grab.variants[i]);
        }
    }
    if (status != ok) {
        // One refused variant refuses the chord: a half-held chord would
        // fire with NumLock off and not with it on. The variants go back
        // before we answer, so that whoever asks next finds them free.
        ungrab(granted);
        // The reply itself is of no interest: the server handles a connection's requests in order,
        // so its arrival shows that the ungrabs are done.
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        return status;
    }
    grabs_.insert(id, grab);
    return ok;
}

void XcbHotKeyRegistrar::unregisterHotKey(std::uint32_t id)
{
    const auto it = grabs_.constFind(id);
    if (it == grabs_.cend()) {
        return;
    }
    ungrab(*it);
    xcb_flush(connection_);
    grabs_.erase(it);
    // A key still held must not leave its id marked as down, or the first press after a new
    // registration would be swallowed.
    down_.remove(id);
}

void XcbHotKeyRegistrar::ungrab(const Grab& grab)
{
    for (const std::uint16_t mask : grab.variants) {
        xcb_ungrab_key(connection_, grab.keycode, root_, mask);
    }
}

// Returning true keeps the event from Qt.
bool XcbHotKeyRegistrar::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (grabs_.isEmpty() || eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks events sent by another client, so it is masked off before comparing.
    const std::uint8_t type = event->response_type & ~0x80;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) {
        return false;
    }
    // Press and release events share one layout, so this cast serves both.
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    // The grabs report to the root window, while keys typed into Qt's own windows name those
    // windows and are left to Qt.
    if (key->event != root_) {
        return false;
    }
    // Drops the lock bits that told the variants apart: state 23 from the example in
    // registerHotKey() becomes 5 again, which is what grab.modifiers holds.
    const std::uint16_t mask = key->state & chordMask;
    for (auto it = grabs_.cbegin(); it != grabs_.cend(); ++it) {
        if (it->keycode != key->detail) {
            continue;
        }
        // Modifiers are not compared on release, since Control may be let go before the key. The
        // loop goes on, so that each id on this key is ready to fire again.
        if (type == XCB_KEY_RELEASE) {
            down_.remove(it.key());
            continue;
        }
        if (it->modifiers != mask) {
            continue;
        }
        // Auto-repeat sends presses without releases in between.
        if (!down_.contains(it.key())) {
            down_.insert(it.key());
            emit pressed(it.key());
        }
        return true;
    }
    // A release of any grabbed key is consumed; a press that matched no chord goes on to Qt.
    return type == XCB_KEY_RELEASE && std::any_of(grabs_.cbegin(), grabs_.cend(),
                                                  [key](const Grab& g) { return g.keycode == key->detail; });
}

} // namespace larkspin
