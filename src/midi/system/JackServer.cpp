/*
 * Opens JACK clients that never start a server: a short-lived one to probe whether a server runs,
 * and one per watch that learns from libjack callbacks when the server shuts down or a port is
 * unregistered. The callbacks run on libjack's thread and only set atomic flags or copy the
 * shutdown reason. Lost, Connections and WaitForNewConnection read those flags on the caller's
 * thread and make the JACK queries there.
 */
#include "JackServer.h"

#include "LibraryLog.h"

#include <jack/jack.h>

#include <cstring>
#include <thread>

namespace {

jack_client_t* OpenQuietClient(const char* name, jack_status_t* status) {
    library_log::Install();
    // JACK_DEFAULT_SERVER is read by libjack itself; JackNoStartServer keeps
    // it from starting a server even if the environment says otherwise.
    return jack_client_open(name, JackNoStartServer, status);
}

} // namespace

// libjack calls these from its own thread.
struct JackPortWatchCallbacks {
    static void OnShutdown(jack_status_t, const char* reason, void* self) {
        auto* watch = static_cast<JackPortWatch*>(self);
        // At most 255 bytes are copied and the zero-initialised last byte is never written, so a
        // truncated reason still ends in a terminator.
        std::strncpy(watch->shutdownReason, reason ? reason : "", sizeof watch->shutdownReason - 1);
        // Set after the copy, so a thread that sees serverGone also sees the finished reason.
        watch->serverGone = true;
    }

    static void OnPortRegistration(jack_port_id_t, int registered, void* self) {
        // Only a flag here: JACK API calls are not allowed inside callbacks.
        if (!registered) static_cast<JackPortWatch*>(self)->portsChanged = true;
    }
};

bool JackServerRunning() {
    jack_status_t status{};
    // The client is closed at once; a failed open for any reason counts as no server.
    jack_client_t* client = OpenQuietClient("tonwick-probe", &status);
    if (!client) return false;
    jack_client_close(client);
    return true;
}

std::unique_ptr<JackPortWatch> JackPortWatch::Start(const std::string& portName, std::string& error) {
    const std::uint64_t mark = library_log::Mark();
    jack_status_t status{};
    jack_client_t* client = OpenQuietClient("tonwick-watch", &status);
    if (!client) {
        error = "无法连接 JACK 服务器";
        const std::string why = library_log::ErrorsSince(mark);
        if (!why.empty()) error += "：" + why;
        return nullptr;
    }
    // The watch owns the client from here, so each later nullptr return destroys it, and its
    // destructor deactivates and closes the client.
    std::unique_ptr<JackPortWatch> watch(new JackPortWatch(client, portName));
    jack_on_info_shutdown(client, &JackPortWatchCallbacks::OnShutdown, watch.get());
    if (jack_set_port_registration_callback(client, &JackPortWatchCallbacks::OnPortRegistration, watch.get()) != 0 ||
        jack_activate(client) != 0) {
        error = "无法启动 JACK 端口监视";
        return nullptr;
    }
    // An empty name watches only the server, and Lost then reports only its shutdown.
    if (!portName.empty() && !jack_port_by_name(client, portName.c_str())) {
        error = "JACK 端口不存在：" + portName;
        return nullptr;
    }
    return watch;
}

JackPortWatch::~JackPortWatch() {
    // After a shutdown the client is only closed, not deactivated.
    if (!serverGone) jack_deactivate(client);
    jack_client_close(client);
}

std::string JackPortWatch::Lost() {
    if (serverGone) {
        std::string text = "JACK 服务器已停止";
        if (shutdownReason[0] != '\0') text += std::string("（") + shutdownReason + "）";
        return text;
    }
    if (portName.empty()) return {};
    // The exchange clears the flag, so one lookup covers a batch of unregistrations; once portGone
    // is set it stays set even if a port of that name appears again.
    if (portsChanged.exchange(false) && !jack_port_by_name(client, portName.c_str())) portGone = true;
    if (portGone) return "JACK 端口已消失：" + portName;
    return {};
}

std::set<std::string> JackPortWatch::Connections() {
    std::set<std::string> names;
    if (serverGone || portName.empty()) return names;
    jack_port_t* port = jack_port_by_name(client, portName.c_str());
    if (!port) return names;
    const char** connections = jack_port_get_all_connections(client, port);
    if (!connections) return names;
    for (const char** name = connections; *name; ++name) names.insert(*name);
    // The caller owns the returned array and frees it with jack_free.
    jack_free(connections);
    return names;
}

bool JackPortWatch::WaitForNewConnection(const std::set<std::string>& before, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        for (const std::string& name : Connections()) {
            if (!before.count(name)) {
                // The connection is in the graph; the server switches to
                // that graph at the start of a cycle, so give it one cycle
                // (a period is at most a few tens of milliseconds).
                const jack_nframes_t rate = jack_get_sample_rate(client);
                const jack_nframes_t period = jack_get_buffer_size(client);
                // Sleeps for two periods, computed in 64 bits: with 256 frames at 48000 Hz that is
                // 2,000,000 * 256 / 48000 = 10666 µs.
                if (rate > 0) std::this_thread::sleep_for(std::chrono::microseconds(2'000'000ull * period / rate));
                return true;
            }
        }
        // The deadline is checked only after a scan, so a connection already present returns true
        // even with a zero timeout; otherwise it polls every 2 ms.
        if (serverGone || std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}
