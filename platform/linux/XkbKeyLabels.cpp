/*
 * Tells what a key types under a keymap, taking Mac key codes and asking xkbcommon. Each
 * translator is a closure sharing ownership of its keymap, which lives as long as a copy of the
 * closure does. One kind is compiled at once from a layout name and stays fixed; the other loads
 * on first use and reloads after an activation. Both end in the same lookup, which tries dead keys
 * before plain text.
 */
#include "platform/linux/XkbKeyLabels.h"

#include "platform/linux/MacKeyCodes.h"

#include <QGuiApplication>

#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>

namespace larkspin::XkbKeyLabels {

namespace {

// xkbcommon objects are reference counted, so these deleters drop one reference; a state keeps its
// keymap alive, and a keymap its context, through references of their own.
struct ContextFree {
    void operator()(xkb_context* c) const { xkb_context_unref(c); }
};
struct KeymapFree {
    void operator()(xkb_keymap* k) const { xkb_keymap_unref(k); }
};
struct StateFree {
    void operator()(xkb_state* s) const { xkb_state_unref(s); }
};

// A keymap with a fresh state: no modifier, first layout.
class Keymap {
public:
    // Takes over the caller's reference. Null is allowed, so the result of a failed compile can be
    // passed straight in and found out with valid().
    explicit Keymap(xkb_keymap* keymap)
        : keymap_(keymap)
        , state_(keymap ? xkb_state_new(keymap) : nullptr)
    {
    }

    bool valid() const { return state_ != nullptr; }

    std::optional<QString> label(int macKeyCode) const
    {
        const std::optional<int> keycode = MacKeyCodes::xKeycodeFromMac(macKeyCode);
        if (!state_ || !keycode) {
            return std::nullopt;
        }
        // The keysym is looked at first because a dead key gives no text and would end below as a
        // key without a label.
        const xkb_keysym_t sym = xkb_state_key_get_one_sym(state_.get(), xkb_keycode_t(*keycode));
        if (const std::optional<QString> accent = deadKeyAccent(sym)) {
            return accent;
        }
        char text[64] = {};
        const int length = xkb_state_key_get_utf8(state_.get(), xkb_keycode_t(*keycode), text, sizeof text);
        // Zero means that the key types nothing, as with Shift alone. The length counts bytes, not
        // characters: "é" has two.
        if (length <= 0) {
            return std::nullopt;
        }
        return QString::fromUtf8(text, length);
    }

private:
    // A dead key types nothing by itself; its label is the accent it adds.
    static std::optional<QString> deadKeyAccent(xkb_keysym_t sym)
    {
        switch (sym) {
        case XKB_KEY_dead_grave:
            return QStringLiteral("`");
        case XKB_KEY_dead_acute:
            return QStringLiteral("´");
        case XKB_KEY_dead_circumflex:
            return QStringLiteral("^");
        case XKB_KEY_dead_tilde:
            return QStringLiteral("~");
        case XKB_KEY_dead_diaeresis:
            return QStringLiteral("¨");
        case XKB_KEY_dead_cedilla:
            return QStringLiteral("¸");
        default:
            return std::nullopt;
        }
    }

    std::unique_ptr<xkb_keymap, KeymapFree> keymap_;
    std::unique_ptr<xkb_state, StateFree> state_;
};

std::unique_ptr<xkb_context, ContextFree> newContext()
{
    return std::unique_ptr<xkb_context, ContextFree>(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
}

std::shared_ptr<Keymap> desktopKeymap()
{
    auto context = newContext();
    if (!context) {
        return {};
    }
    // Each failed step on the X11 side, from a missing connection to an invalid keymap, falls
    // through to the keymap built from default names.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (xcb_connection_t* connection = x11 ? x11->connection() : nullptr) {
        // The extension has to be set up on the connection before the device and keymap calls that
        // follow can be used.
        if (xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                        XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr)) {
            const int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
            if (device != -1) {
                auto keymap = std::make_shared<Keymap>(
                    xkb_x11_keymap_new_from_device(context.get(), connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS));
                if (keymap->valid()) {
                    return keymap;
                }
            }
        }
    }
    auto keymap = std::make_shared<Keymap>(xkb_keymap_new_from_names(context.get(), nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS));
    // Invalid becomes null, so the holder has only the pointer to test.
    return keymap->valid() ? keymap : nullptr;
}

// The desktop's keymap, read on first use and again after the application
// was activated (the user may have changed the layout elsewhere).
class DesktopKeymap : public QObject {
public:
    DesktopKeymap()
    {
        // Without an application object at this moment there is no signal to follow, and the
        // keymap read first is kept for good.
        if (qGuiApp) {
            connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive) {
                    // Activation only sets the mark; the next lookup does the loading, so several
                    // activations in between cost one reload.
                    stale_ = true;
                }
            });
        }
    }

    std::optional<QString> label(int macKeyCode)
    {
        if (stale_) {
            keymap_ = desktopKeymap();
            // Cleared even when loading failed: lookups then answer nothing until the next
            // activation, instead of trying again at each key.
            stale_ = false;
        }
        return keymap_ ? keymap_->label(macKeyCode) : std::nullopt;
    }

private:
    std::shared_ptr<Keymap> keymap_;
    bool stale_ = true;
};

} // namespace

Translator forDesktop()
{
    auto keymap = std::make_shared<DesktopKeymap>();
    return [keymap](int macKeyCode) { return keymap->label(macKeyCode); };
}

Translator forLayout(const QString& layout, const QString& variant)
{
    auto context = newContext();
    if (!context) {
        return {};
    }
    // Named copies, because the names struct only points into them and they must last until the
    // keymap is compiled.
    const QByteArray layoutName = layout.toUtf8();
    const QByteArray variantName = variant.toUtf8();
    xkb_rule_names names{};
    names.layout = layoutName.constData();
    names.variant = variant.isEmpty() ? nullptr : variantName.constData();
    auto keymap = std::make_shared<Keymap>(xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap->valid()) {
        // An empty std::function throws when called, so the caller has to test it first; the
        // desktop translator can always be called and answers nullopt instead.
        return {};
    }
    return [keymap](int macKeyCode) { return keymap->label(macKeyCode); };
}

} // namespace larkspin::XkbKeyLabels
