// A keyboard device on a wlroots compositor of a test's own, which has no
// input devices of its own: made at start (so that clients started after see
// a seat with a keyboard), with the default US keymap, it prints "ready",
// then takes lines from its input:
//   type LETTERS   presses and releases each lower-case letter in turn
// and prints "typed" once the compositor has taken them.

#include "virtual-keyboard-unstable-v1-client.h"

#include "tests/support/WaylandSeatGlobals.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// The keymap as text in a file of its own, which the compositor maps.
int keymapFile(const char* text, size_t size)
{
    const int fd = memfd_create("larkspin-test-keymap", MFD_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    for (size_t done = 0; done < size;) {
        const ssize_t n = write(fd, text + done, size - done);
        if (n <= 0) {
            close(fd);
            return -1;
        }
        done += size_t(n);
    }
    return fd;
}

// The evdev code of a lower-case letter on a US keyboard, or 0.
uint32_t letterCode(char letter)
{
    static const char* const rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static const uint32_t firsts[] = {16, 30, 44};
    for (int row = 0; row < 3; ++row) {
        if (const char* at = std::strchr(rows[row], letter); at && letter) {
            return firsts[row] + uint32_t(at - rows[row]);
        }
    }
    return 0;
}

} // namespace

int main()
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "no Wayland display\n");
        return 1;
    }
    larkspin::test::WaylandSeatGlobals<zwp_virtual_keyboard_manager_v1> globals;
    if (!globals.bind(display, zwp_virtual_keyboard_manager_v1_interface)) {
        std::fprintf(stderr, "the compositor makes no virtual keyboards\n");
        return 1;
    }
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
    xkb_keymap* keymap = context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
    char* text = keymap ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
    if (!text) {
        std::fprintf(stderr, "no keymap\n");
        return 1;
    }
    const size_t size = std::strlen(text) + 1;
    const int fd = keymapFile(text, size);
    if (fd < 0) {
        std::fprintf(stderr, "the keymap could not be written\n");
        return 1;
    }
    zwp_virtual_keyboard_v1* keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(globals.manager,
                                                                                                globals.seat);
    zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, uint32_t(size));
    wl_display_roundtrip(display);
    close(fd);
    std::printf("ready\n");
    std::fflush(stdout);
    uint32_t time = 1;
    char line[128];
    while (std::fgets(line, sizeof line, stdin)) {
        char letters[64] = {};
        if (std::sscanf(line, "type %63s", letters) != 1) {
            continue;
        }
        for (const char* c = letters; *c; ++c) {
            if (const uint32_t code = letterCode(*c)) {
                zwp_virtual_keyboard_v1_key(keyboard, time++, code, WL_KEYBOARD_KEY_STATE_PRESSED);
                zwp_virtual_keyboard_v1_key(keyboard, time++, code, WL_KEYBOARD_KEY_STATE_RELEASED);
            }
        }
        if (wl_display_roundtrip(display) < 0) {
            return 1;
        }
        std::printf("typed\n");
        std::fflush(stdout);
    }
    zwp_virtual_keyboard_v1_destroy(keyboard);
    std::free(text);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    wl_display_disconnect(display);
    return 0;
}
