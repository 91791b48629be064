#pragma once

#include "BenchProcess.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

// X: waits for top-level windows to be mapped, and clicks and types.
class Display {
public:
    Display() : connection(xcb_connect(nullptr, nullptr)) {
        screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection, screen->root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection);
    }
    ~Display() { xcb_disconnect(connection); }

    // The next top-level window mapped, and when; 0 after `timeout` seconds.
    xcb_window_t WaitForMap(double timeout, double& at) {
        const double deadline = Now() + timeout;
        while (Now() < deadline) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
                const bool mapped = (event->response_type & 0x7F) == XCB_MAP_NOTIFY;
                auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                const xcb_window_t window = mapped && !map->override_redirect ? map->window : 0;
                free(event);
                if (window) {
                    at = Now();
                    return window;
                }
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return 0;
    }

    // The window's position on the screen and its size.
    void Geometry(xcb_window_t window, int& x, int& y, int& width, int& height) {
        auto* g = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
        auto* t = xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, window, screen->root, 0, 0), nullptr);
        x = t ? t->dst_x : 0;
        y = t ? t->dst_y : 0;
        width = g ? g->width : 0;
        height = g ? g->height : 0;
        free(g);
        free(t);
    }

    // Asks the window to close, as a window manager's close button does, so
    // the program shuts its JACK clients down instead of leaving the server
    // to time them out.
    void Close(xcb_window_t window) {
        const xcb_atom_t protocols = Atom("WM_PROTOCOLS");
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = protocols;
        message.data.data32[0] = Atom("WM_DELETE_WINDOW");
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(connection);
    }

    void MoveTo(int x, int y) {
        xcb_test_fake_input(connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen->root, x, y, 0);
        xcb_flush(connection);
    }
    void Button(bool down) {
        xcb_test_fake_input(connection, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME,
                            XCB_NONE, 0, 0, 0);
        xcb_flush(connection);
    }
    void Key(uint32_t keysym) {
        const xcb_keycode_t code = KeyCode(keysym);
        xcb_test_fake_input(connection, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(connection, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(connection);
    }
    // Presses the key of `keysym` and returns when the press went out: stamped
    // just before it is flushed to the server.
    double Press(uint32_t keysym) {
        xcb_test_fake_input(connection, XCB_KEY_PRESS, KeyCode(keysym), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        const double at = Now();
        xcb_flush(connection);
        return at;
    }
    void Release(uint32_t keysym) {
        xcb_test_fake_input(connection, XCB_KEY_RELEASE, KeyCode(keysym), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(connection);
    }

private:
    xcb_atom_t Atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
        free(reply);
        return atom;
    }

    xcb_keycode_t KeyCode(uint32_t keysym) {
        const xcb_setup_t* setup = xcb_get_setup(connection);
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
        return found;
    }

    xcb_connection_t* connection;
    xcb_screen_t* screen;
};
