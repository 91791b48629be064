/*
 * Connects to the X server named by DISPLAY and takes its first screen. It selects substructure
 * notification on the root, so WaitForWindow sees only top-level windows mapped after
 * construction, and the target program has to start after this object exists. Geometry gives a
 * root-relative rectangle for MoveTo to aim the pointer at before keys are sent. Press and Release
 * look up the keycode for the keysym on every call, then send XTest input.
 */
#pragma once

// Plays a program on the X server in DISPLAY from outside: waits for its
// window, moves the pointer (focus follows it with no window manager) and
// presses keys through XTest, stamping each press with the wall clock just
// before it is flushed to the server.

#include "BenchClock.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

class XKeyboard {
public:
    XKeyboard() : connection(xcb_connect(nullptr, nullptr)) {
        screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection, screen->root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection);
    }
    ~XKeyboard() { xcb_disconnect(connection); }

    // The next top-level window mapped, or 0 after `seconds`.
    xcb_window_t WaitForWindow(double seconds) {
        const double deadline = Now() + seconds;
        while (Now() < deadline) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
                // Masking 0x7F clears the bit that marks events sent with SendEvent, so those
                // match too.
                const bool mapped = (event->response_type & 0x7F) == XCB_MAP_NOTIFY;
                auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                // Override-redirect windows such as menus and tooltips are skipped.
                const xcb_window_t window = mapped && !map->override_redirect ? map->window : 0;
                free(event);
                if (window) return window;
            }
            // Sleeping 5 ms between drains means a mapped window can be reported up to about 5 ms
            // late.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return 0;
    }

    struct Rect {
        int x = 0, y = 0, width = 0, height = 0;
    };
    Rect Geometry(xcb_window_t window) {
        Rect r;
        auto* g = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
        // Translating the window's origin to root coordinates gives its screen position, which
        // get_geometry alone reports relative to the parent.
        auto* t = xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, window, screen->root, 0, 0), nullptr);
        // A missing reply leaves those fields 0.
        if (t) r.x = t->dst_x, r.y = t->dst_y;
        if (g) r.width = g->width, r.height = g->height;
        free(g);
        free(t);
        return r;
    }

    void MoveTo(int x, int y) {
        xcb_test_fake_input(connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen->root, x, y, 0);
        xcb_flush(connection);
    }

    // Presses the key of `keysym`; when it went out.
    double Press(uint32_t keysym) { return Key(keysym, XCB_KEY_PRESS); }
    void Release(uint32_t keysym) { Key(keysym, XCB_KEY_RELEASE); }

private:
    double Key(uint32_t keysym, uint8_t type) {
        const xcb_keycode_t code = KeyCode(keysym);
        xcb_test_fake_input(connection, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        // Taken after the request is queued but before the flush sends it, so the stamp precedes
        // delivery.
        const double at = Now();
        xcb_flush(connection);
        return at;
    }

    xcb_keycode_t KeyCode(uint32_t keysym) {
        const xcb_setup_t* setup = xcb_get_setup(connection);
        // The mapping has count rows of keysyms_per_keycode entries each, so entry i belongs to
        // keycode min + i / per; with 7 per keycode, i = 20 is min + 2.
        const int count = setup->max_keycode - setup->min_keycode + 1;
        auto* map = xcb_get_keyboard_mapping_reply(
            connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, static_cast<uint8_t>(count)), nullptr);
        xcb_keycode_t found = 0;
        if (map) {
            const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
            for (int i = 0; i < count * map->keysyms_per_keycode && !found; ++i) {
                if (syms[i] == keysym) found = static_cast<xcb_keycode_t>(setup->min_keycode + i / map->keysyms_per_keycode);
            }
            free(map);
        }
        // 0 when no keysym matches or the mapping reply fails.
        return found;
    }

    xcb_connection_t* connection;
    // Points into the setup data owned by the connection, which the destructor releases.
    xcb_screen_t* screen;
};
