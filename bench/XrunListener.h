#pragma once

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

// A client downstream of the synthesizer: its inputs take the synthesizer's
// outputs, so the server runs it right after the synthesizer in each cycle.
// It counts the xruns the server reports and the longest time between two of
// its cycles: a render call of the synthesizer that waits holds it back.
class XrunListener {
public:
    XrunListener() {
        client = jack_client_open("tonwick-xrun-listener", JackNoStartServer, nullptr);
        if (!client) return;
        for (const char* name : {"in_1", "in_2"}) {
            inputs.push_back(jack_port_register(client, name, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
        }
        jack_set_xrun_callback(client, &XrunListener::OnXrun, this);
        jack_set_process_callback(client, &XrunListener::Process, this);
        jack_activate(client);
    }
    ~XrunListener() {
        if (client) jack_client_close(client);
    }
    bool Ok() const { return client != nullptr; }
    jack_nframes_t Period() const { return jack_get_buffer_size(client); }
    bool RealTime() const { return jack_is_realtime(client) != 0; }

    // Connects the outputs of the client named `source` to the inputs.
    bool ListenTo(const std::string& source) {
        const char** ports =
            jack_get_ports(client, ("^" + source + ":").c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
        bool connected = ports != nullptr;
        for (std::size_t i = 0; ports && ports[i] && i < inputs.size(); ++i) {
            connected = jack_connect(client, ports[i], jack_port_name(inputs[i])) == 0 && connected;
        }
        jack_free(ports);
        return connected;
    }

    int Xruns() const { return xruns.load(); }
    // The longest time between two of this client's process calls since the
    // last call, in milliseconds: one period while the synthesizer keeps up.
    double TakeLongestGapMs() { return static_cast<double>(longestGapUs.exchange(0)) / 1000.0; }

private:
    static int OnXrun(void* self) {
        static_cast<XrunListener*>(self)->xruns.fetch_add(1);
        return 0;
    }
    static int Process(jack_nframes_t, void* data) {
        auto* self = static_cast<XrunListener*>(data);
        const jack_time_t now = jack_get_time();
        const auto gap = static_cast<std::int64_t>(now - self->lastCall);
        if (self->lastCall != 0 && gap > self->longestGapUs.load(std::memory_order_relaxed)) {
            self->longestGapUs.store(gap, std::memory_order_relaxed);
        }
        self->lastCall = now;
        return 0;
    }
    jack_client_t* client = nullptr;
    std::vector<jack_port_t*> inputs;
    std::atomic<int> xruns{0};
    jack_time_t lastCall = 0; // the process thread's own
    std::atomic<std::int64_t> longestGapUs{0};
};
