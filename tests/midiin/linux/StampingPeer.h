/*
 * Records MIDI arriving at one JACK input port, so a test can read back each message with the
 * monotonic time of the process cycle that delivered it, and tracks which notes and pedals the
 * stream has left on. The constructor opens a client without starting a server, registers the port
 * and activates, after which JACK calls Process on its own thread. Process writes each event into
 * a preallocated slot and only then advances the atomic count, so Count, At and Messages see only
 * finished events. Silent reads the note and pedal bits under the same mutex Process holds.
 */
#pragma once

#include <jack/jack.h>
#include <jack/midiport.h>

#include <array>
#include <atomic>
#include <bitset>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

// A JACK client with one MIDI input port "in" that keeps every event it
// receives with the wall clock (CLOCK_MONOTONIC) at its process callback,
// and follows which notes and pedals the stream leaves on.
class StampingPeer {
public:
    // One message of one to three bytes; size says how many of bytes are used, and at is the
    // single Now() reading of the cycle that delivered it.
    struct Event {
        std::array<unsigned char, 3> bytes{};
        std::size_t size = 0;
        double at = 0;
    };

    // capacity fixes the slot count up front, 1 << 20 = 1048576 by default, so Process never
    // allocates; once full, later events still update the note and pedal bits but are not stored.
    explicit StampingPeer(const std::string& name, std::size_t capacity = 1 << 20) : events(capacity) {
        client = jack_client_open(name.c_str(), JackNoStartServer, nullptr);
        // Without a running server the object stays inert: Ok is false and PortName is empty.
        if (!client) return;
        port = jack_port_register(client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(client, &StampingPeer::Process, this);
        jack_activate(client);
        // For name "peer" this gives "peer:in", the full name other clients connect to.
        portName = name + ":in";
    }
    ~StampingPeer() {
        if (client) jack_client_close(client);
    }
    bool Ok() const { return client && port; }
    const std::string& PortName() const { return portName; }

    std::size_t Count() const { return count.load(); }
    const Event& At(std::size_t i) const { return events[i]; }
    // Copies the stored bytes of events from index from up to the current count; a from at or past
    // Count yields an empty list.
    std::vector<std::vector<int>> Messages(std::size_t from = 0) const {
        std::vector<std::vector<int>> messages;
        for (std::size_t i = from; i < Count(); ++i)
            messages.emplace_back(events[i].bytes.begin(), events[i].bytes.begin() + events[i].size);
        return messages;
    }
    // Notes and pedals on at the end of what has arrived.
    bool Silent() const {
        const std::lock_guard guard(lock);
        return sounding.none() && pedals.none();
    }

    static double Now() {
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    }

private:
    static int Process(jack_nframes_t frames, void* self) {
        auto* peer = static_cast<StampingPeer*>(self);
        // Read once per cycle, so every event in one buffer shares a stamp whatever its frame
        // offset.
        const double now = Now();
        void* buffer = jack_port_get_buffer(peer->port, frames);
        const std::uint32_t n = jack_midi_get_event_count(buffer);
        const std::lock_guard guard(peer->lock);
        for (std::uint32_t i = 0; i < n; ++i) {
            jack_midi_event_t event;
            // Longer events, such as system exclusive, are skipped entirely: neither tracked nor
            // stored.
            if (jack_midi_event_get(&event, buffer, i) != 0 || event.size == 0 || event.size > 3) continue;
            // The channel nibble is masked off, so note and pedal state is merged over all 16
            // channels: 0x93 counts as note-on just like 0x90.
            const unsigned char status = event.buffer[0] & 0xF0;
            const unsigned char data1 = event.size > 1 ? event.buffer[1] : 0;
            const unsigned char data2 = event.size > 2 ? event.buffer[2] : 0;
            // A note-on with velocity 0 clears the bit, acting as a note-off.
            if (status == 0x90) peer->sounding.set(data1, data2 != 0);
            if (status == 0x80) peer->sounding.reset(data1);
            // Only controllers 64, 66 and 67 are tracked; a value of 64 or more marks the pedal
            // down, anything lower up.
            if (status == 0xB0 && (data1 == 64 || data1 == 66 || data1 == 67)) peer->pedals.set(data1, data2 >= 64);
            const std::size_t at = peer->count.load();
            if (at == peer->events.size()) continue;
            Event& e = peer->events[at];
            e.size = event.size;
            for (std::size_t b = 0; b < event.size; ++b) e.bytes[b] = event.buffer[b];
            e.at = now;
            // Stored after the slot is filled, so a reader that sees the new count sees a complete
            // event.
            peer->count.store(at + 1);
        }
        return 0;
    }

    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
    std::string portName;
    std::vector<Event> events;
    std::atomic<std::size_t> count{0};
    mutable std::mutex lock;
    std::bitset<128> sounding;
    std::bitset<128> pedals;
};
