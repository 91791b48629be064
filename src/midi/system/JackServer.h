#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <utility>

typedef struct _jack_client jack_client_t;

// Whether a JACK server (the one JACK_DEFAULT_SERVER names, or "default")
// accepts clients. Never starts a server and prints nothing.
bool JackServerRunning();

// A JACK client of its own that watches one port of another client (or,
// with an empty port name, only the server), so that a sender learns when
// the port or the whole server goes away: the RtMidi JACK output keeps
// queueing messages into a dead server silently.
//
// After the server has gone, the other JACK clients of the process must be
// closed before any new jack_client_open: a failed open releases libjack's
// shared state, and closing an older client of the dead server afterwards
// crashes inside libjack.
class JackPortWatch {
public:
    // nullptr and `error` set when no client can be opened or the port
    // does not exist.
    static std::unique_ptr<JackPortWatch> Start(const std::string& portName, std::string& error);
    ~JackPortWatch();
    JackPortWatch(const JackPortWatch&) = delete;
    JackPortWatch& operator=(const JackPortWatch&) = delete;

    // Why the port cannot be reached any more, or "" while it can.
    std::string Lost();

    // Full names of the ports connected to the watched port.
    std::set<std::string> Connections();

    // Waits until a port that is not in `before` is connected to the watched
    // port and the server runs the new graph. False when that takes longer
    // than `timeout`.
    bool WaitForNewConnection(const std::set<std::string>& before, std::chrono::milliseconds timeout);

private:
    JackPortWatch(jack_client_t* client, std::string portName) : client(client), portName(std::move(portName)) {}
    friend struct JackPortWatchCallbacks;

    jack_client_t* client;
    const std::string portName;
    std::atomic<bool> serverGone{false};
    std::atomic<bool> portsChanged{false};
    std::atomic<bool> portGone{false};
    char shutdownReason[256] = {};
};
