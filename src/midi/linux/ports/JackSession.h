#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

typedef struct _jack_client jack_client_t;

// The program's one JACK client for listing ports and watching the server
// and the ports it sends to. It has no process callback, so the server never
// wakes it for an audio cycle. (RtMidi and FluidSynth open clients of their
// own: neither library can share one.)
//
// After the server has gone, every other JACK client of the process must be
// closed before any new jack_client_open: a failed open releases libjack's
// shared state, and closing an older client of the dead server afterwards
// crashes inside libjack. Close the session last.
class JackSession {
public:
    // nullptr and `error` set when no server accepts the client.
    static std::shared_ptr<JackSession> Open(std::string& error);
    ~JackSession();
    JackSession(const JackSession&) = delete;
    JackSession& operator=(const JackSession&) = delete;

    bool ServerRunning() const { return !serverGone; }

    // Why the server can no longer be reached, or "" while it can.
    std::string Gone() const;

    // Full names of the MIDI input ports (those a sender can connect to), as
    // last read: a thread of the session's own reads them again whenever a
    // port comes or goes, so the caller never waits for libjack.
    std::vector<std::string> MidiInputPorts();

    bool PortExists(const std::string& portName);

    // Full names of the ports connected to `portName`.
    std::set<std::string> Connections(const std::string& portName);

    // Bumped whenever a port goes away.
    std::uint64_t Unregistrations() const { return unregistrations.load(); }

    jack_client_t* Client() { return client; }

private:
    explicit JackSession(jack_client_t* client) : client(client) {}
    friend struct JackSessionCallbacks;

    std::vector<std::string> ReadMidiInputPorts();
    void KeepPortListCurrent();
    void PortsChanged();

    jack_client_t* client;
    std::atomic<bool> serverGone{false};
    std::atomic<std::uint64_t> unregistrations{0};
    char shutdownReason[256] = {};

    std::mutex portsLock;
    std::condition_variable portsChanged;
    bool portsStale = false;
    bool closing = false;
    std::vector<std::string> midiInputPorts;
    std::thread portReader;
};

// Watches one port of another client (or, with an empty port name, only the
// server) through the session, so that a sender learns when the port or the
// whole server goes away: the RtMidi JACK output keeps queueing messages
// into a dead server silently.
class JackPortWatch {
public:
    // nullptr and `error` set when the session's server has gone or the
    // port does not exist.
    static std::unique_ptr<JackPortWatch> Start(std::shared_ptr<JackSession> session, const std::string& portName,
                                                std::string& error);

    // Why the port cannot be reached any more, or "" while it can.
    std::string Lost();

    // Full names of the ports connected to the watched port.
    std::set<std::string> Connections();

    // Waits until a port that is not in `before` is connected to the watched
    // port and the server runs the new graph. False when that takes longer
    // than `timeout`, or once `abandoned` (when given) turns true.
    bool WaitForNewConnection(const std::set<std::string>& before, std::chrono::milliseconds timeout,
                              const std::atomic<bool>* abandoned = nullptr);

    // Waits for `cycles` periods of the server, and until it has really begun
    // that many cycles (not at all once it has gone).
    void WaitForCycles(int cycles);

private:
    JackPortWatch(std::shared_ptr<JackSession> session, std::string portName)
        : session(std::move(session)), portName(std::move(portName)) {}

    std::shared_ptr<JackSession> session;
    const std::string portName;
    std::atomic<std::uint64_t> checkedUnregistrations{0};
    std::atomic<bool> portGone{false};
};
