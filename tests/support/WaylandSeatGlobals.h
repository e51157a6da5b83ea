#pragma once

// The two globals a test's input device needs from a Wayland compositor: the
// seat and the manager of one virtual-device protocol, bound on a connection
// of the device's own.

#include <wayland-client.h>

#include <cstring>

namespace larkspin::test {

template <typename Manager>
struct WaylandSeatGlobals {
    const wl_interface* managerInterface = nullptr;
    Manager* manager = nullptr;
    wl_seat* seat = nullptr;

    // Binds what `display` offers, after one roundtrip; false when the
    // compositor lacks the seat or the manager.
    bool bind(wl_display* display, const wl_interface& interface)
    {
        managerInterface = &interface;
        static const wl_registry_listener listener{&WaylandSeatGlobals::onGlobal,
                                                   [](void*, wl_registry*, uint32_t) {}};
        wl_registry* registry = wl_display_get_registry(display);
        wl_registry_add_listener(registry, &listener, this);
        wl_display_roundtrip(display);
        return manager && seat;
    }

private:
    static void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
    {
        auto* self = static_cast<WaylandSeatGlobals*>(data);
        if (std::strcmp(interface, self->managerInterface->name) == 0) {
            self->manager = static_cast<Manager*>(wl_registry_bind(registry, name, self->managerInterface, 1));
        } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !self->seat) {
            self->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        }
    }
};

} // namespace larkspin::test
