#pragma once

#include <jack/jack.h>

#include <string>

// Whether any port is connected to `portName`, as a client of our own sees it.
inline bool JackPortConnected(const std::string& portName) {
    jack_client_t* client = jack_client_open("tonwick-check", JackNoStartServer, nullptr);
    if (!client) return false;
    bool connected = false;
    if (jack_port_t* port = jack_port_by_name(client, portName.c_str())) {
        if (const char** connections = jack_port_get_all_connections(client, port)) {
            connected = connections[0] != nullptr;
            jack_free(connections);
        }
    }
    jack_client_close(client);
    return connected;
}
