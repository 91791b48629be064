#include "JackSession.h"
#include "Verbatim.h"

#include "AudioClientName.h"
#include "LibraryLog.h"
#include "WithoutCancellation.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <cstring>
#include <thread>

namespace {

jack_client_t* OpenQuietClient(const char* name, jack_status_t* status) {
    library_log::Install();
    // JACK_DEFAULT_SERVER is read by libjack itself; JackNoStartServer keeps
    // it from starting a server even if the environment says otherwise.
    return jack_client_open(name, JackNoStartServer, status);
}

// How long a wait for the server's cycles may outlast their nominal time.
constexpr std::chrono::milliseconds CycleLagLimit{1000};

} // namespace

// libjack calls these from its own thread; JACK calls are not allowed there.
struct JackSessionCallbacks {
    static void OnShutdown(jack_status_t, const char* reason, void* self) {
        WithoutCancellation([&] {
            auto* session = static_cast<JackSession*>(self);
            std::strncpy(session->shutdownReason, reason ? reason : "", sizeof session->shutdownReason - 1);
            session->serverGone = true;
            session->PortsChanged();
        });
    }

    static void OnPortRegistration(jack_port_id_t, int registered, void* self) {
        WithoutCancellation([&] {
            auto* session = static_cast<JackSession*>(self);
            if (!registered) ++session->unregistrations;
            session->PortsChanged();
        });
    }

    static void OnPortRename(jack_port_id_t, const char*, const char*, void* self) {
        WithoutCancellation([&] { static_cast<JackSession*>(self)->PortsChanged(); });
    }
};

std::shared_ptr<JackSession> JackSession::Open(std::string& error) {
    const std::uint64_t mark = library_log::Mark();
    jack_status_t status{};
    jack_client_t* client = OpenQuietClient(ControlClientName, &status);
    if (!client) {
        error = "JACK 服务器未运行";
        const std::string why = library_log::ErrorsSince(mark);
        if (!why.empty()) error += "：" + Verbatim(why);
        return nullptr;
    }
    std::shared_ptr<JackSession> session(new JackSession(client));
    jack_on_info_shutdown(client, &JackSessionCallbacks::OnShutdown, session.get());
    // Activated for the port callbacks; without a process callback the
    // server leaves it out of the audio graph.
    if (jack_set_port_registration_callback(client, &JackSessionCallbacks::OnPortRegistration, session.get()) != 0 ||
        jack_set_port_rename_callback(client, &JackSessionCallbacks::OnPortRename, session.get()) != 0 ||
        jack_activate(client) != 0) {
        error = "无法启动 JACK 端口监视";
        return nullptr;
    }
    // The first list is read here, on the opener's thread, before the reader
    // exists; a port that comes meanwhile marks it stale for the reader.
    session->midiInputPorts = session->ReadMidiInputPorts();
    session->portReader = std::thread(&JackSession::KeepPortListCurrent, session.get());
    return session;
}

JackSession::~JackSession() {
    if (portReader.joinable()) {
        {
            const std::lock_guard guard(portsLock);
            closing = true;
        }
        portsChanged.notify_all();
        portReader.join();
    }
    if (!serverGone) jack_deactivate(client);
    jack_client_close(client);
}

void JackSession::PortsChanged() {
    {
        const std::lock_guard guard(portsLock);
        portsStale = true;
    }
    portsChanged.notify_all();
}

void JackSession::KeepPortListCurrent() {
    std::unique_lock guard(portsLock);
    for (;;) {
        portsChanged.wait(guard, [this] { return portsStale || closing; });
        if (closing) return;
        portsStale = false;
        guard.unlock();
        std::vector<std::string> ports = ReadMidiInputPorts();
        guard.lock();
        midiInputPorts = std::move(ports);
    }
}

std::string JackSession::Gone() const {
    if (!serverGone) return {};
    std::string text = "JACK 服务器已停止";
    if (shutdownReason[0] != '\0') text += std::string("（") + shutdownReason + "）";
    return text;
}

std::vector<std::string> JackSession::MidiInputPorts() {
    if (serverGone) return {};
    const std::lock_guard guard(portsLock);
    return midiInputPorts;
}

std::vector<std::string> JackSession::ReadMidiInputPorts() {
    std::vector<std::string> names;
    if (serverGone) return names;
    const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput);
    if (!ports) return names;
    for (const char** name = ports; *name; ++name) names.emplace_back(*name);
    jack_free(ports);
    return names;
}

bool JackSession::PortExists(const std::string& portName) {
    return !serverGone && jack_port_by_name(client, portName.c_str()) != nullptr;
}

std::set<std::string> JackSession::Connections(const std::string& portName) {
    std::set<std::string> names;
    if (serverGone || portName.empty()) return names;
    jack_port_t* port = jack_port_by_name(client, portName.c_str());
    if (!port) return names;
    const char** connections = jack_port_get_all_connections(client, port);
    if (!connections) return names;
    for (const char** name = connections; *name; ++name) names.insert(*name);
    jack_free(connections);
    return names;
}

std::unique_ptr<JackPortWatch> JackPortWatch::Start(std::shared_ptr<JackSession> session, const std::string& portName,
                                                    std::string& error) {
    if (!session) {
        error = "JACK 服务器未运行";
        return nullptr;
    }
    if (std::string gone = session->Gone(); !gone.empty()) {
        error = std::move(gone);
        return nullptr;
    }
    if (!portName.empty() && !session->PortExists(portName)) {
        error = "JACK 端口不存在：" + Verbatim(portName);
        return nullptr;
    }
    std::unique_ptr<JackPortWatch> watch(new JackPortWatch(std::move(session), portName));
    watch->checkedUnregistrations = watch->session->Unregistrations();
    return watch;
}

std::string JackPortWatch::Lost() {
    if (std::string gone = session->Gone(); !gone.empty()) return gone;
    if (portName.empty()) return {};
    // Ask the server only after some port has gone.
    const std::uint64_t seen = session->Unregistrations();
    if (!portGone && checkedUnregistrations.exchange(seen) != seen && !session->PortExists(portName)) portGone = true;
    if (portGone) return "JACK 端口已消失：" + Verbatim(portName);
    return {};
}

std::set<std::string> JackPortWatch::Connections() { return session->Connections(portName); }

bool JackPortWatch::WaitForNewConnection(const std::set<std::string>& before, std::chrono::milliseconds timeout,
                                         const std::atomic<bool>* abandoned) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        for (const std::string& name : Connections()) {
            if (!before.count(name)) {
                // The connection is in the graph; the server switches to
                // that graph at the start of a cycle, so give it one cycle
                // (a period is at most a few tens of milliseconds).
                WaitForCycles(2);
                return true;
            }
        }
        if (!session->ServerRunning() || std::chrono::steady_clock::now() >= deadline) return false;
        if (abandoned && abandoned->load()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void JackPortWatch::WaitForCycles(int cycles) {
    if (!session->ServerRunning()) return;
    jack_client_t* client = session->Client();
    const jack_nframes_t rate = jack_get_sample_rate(client);
    const jack_nframes_t period = jack_get_buffer_size(client);
    const jack_nframes_t start = jack_last_frame_time(client);
    if (rate > 0) std::this_thread::sleep_for(std::chrono::microseconds(1'000'000ull * cycles * period / rate));
    // On a loaded machine the server's cycles lag the clock: wait until it
    // has really begun them (its frame counter, shared with every client),
    // for a bounded while.
    const auto deadline = std::chrono::steady_clock::now() + CycleLagLimit;
    while (session->ServerRunning() && jack_last_frame_time(client) - start < static_cast<jack_nframes_t>(cycles) * period &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
