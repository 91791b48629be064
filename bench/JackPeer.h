#pragma once

#include "BenchProcess.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <atomic>
#include <cmath>
#include <vector>

// A JACK client of the bench's own: a MIDI input that stamps every note-on
// with the wall clock when its process callback sees it, and an audio input
// that stamps each sudden rise of the sound (a new note) the same way.
class Peer {
public:
    Peer() {
        client = jack_client_open("tonwick-bench", JackNoStartServer, nullptr);
        if (!client) return;
        in = jack_port_register(client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        audio = jack_port_register(client, "audio_in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(client, &Peer::Process, this);
        jack_activate(client);
    }
    ~Peer() {
        if (client) jack_client_close(client);
    }
    bool Ok() const { return client && in; }
    bool Connected() { return in && jack_port_connected(in) > 0; }
    bool PortExists(const char* name) { return client && jack_port_by_name(client, name); }
    jack_nframes_t Period() { return client ? jack_get_buffer_size(client) : 0; }
    jack_nframes_t Rate() { return client ? jack_get_sample_rate(client) : 0; }

    std::size_t Count() const { return count.load(); }
    double At(std::size_t i) const { return stamps[i]; }
    std::size_t Onsets() const { return onsetCount.load(); }
    double OnsetAt(std::size_t i) const { return onsets[i]; }
    bool Listening() { return audio && jack_port_connected(audio) > 0; }
    bool Listen(const char* port) { return client && jack_connect(client, port, jack_port_name(audio)) == 0; }

private:
    static int Process(jack_nframes_t frames, void* self) {
        auto* peer = static_cast<Peer*>(self);
        const double now = Now();
        void* buffer = jack_port_get_buffer(peer->in, frames);
        const uint32_t events = jack_midi_get_event_count(buffer);
        for (uint32_t i = 0; i < events; ++i) {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, buffer, i) != 0 || event.size < 3) continue;
            if ((event.buffer[0] & 0xF0) != 0x90 || event.buffer[2] == 0) continue;
            const std::size_t n = peer->count.load();
            if (n < peer->stamps.size()) {
                peer->stamps[n] = now;
                peer->count.store(n + 1);
            }
        }
        // Onsets: a block of 32 frames with at least twice the change of the
        // busiest of the 16 before it (about 10 ms), and not within 120 ms of
        // the last onset (steps are 150 ms apart).
        const auto* samples = static_cast<const float*>(jack_port_get_buffer(peer->audio, frames));
        const double rate = jack_get_sample_rate(peer->client);
        for (jack_nframes_t start = 0; start + 32 <= frames; start += 32) {
            // On the first difference of the signal: a strike's attack is
            // bright, while the notes already ringing are not.
            double energy = 0;
            for (jack_nframes_t i = start; i < start + 32; ++i) {
                const double change = double(samples[i]) - peer->lastSample;
                peer->lastSample = samples[i];
                energy += change * change;
            }
            const double level = std::sqrt(energy / 32);
            const double before = *std::max_element(peer->levels.begin(), peer->levels.end());
            const double at = now + start / rate;
            if (level > 1e-4 && level > 2 * before && at - peer->lastOnset > 0.12) {
                const std::size_t n = peer->onsetCount.load();
                if (n < peer->onsets.size()) {
                    peer->onsets[n] = at;
                    peer->onsetCount.store(n + 1);
                }
                peer->lastOnset = at;
            }
            peer->levels[peer->nextLevel] = level;
            peer->nextLevel = (peer->nextLevel + 1) % peer->levels.size();
        }
        return 0;
    }

    jack_port_t* audio = nullptr;
    std::array<double, 16> levels{};
    double lastSample = 0;
    std::size_t nextLevel = 0;
    double lastOnset = 0;
    std::vector<double> onsets = std::vector<double>(4096);
    std::atomic<std::size_t> onsetCount{0};

    jack_client_t* client = nullptr;
    jack_port_t* in = nullptr;
    std::vector<double> stamps = std::vector<double>(4096);
    std::atomic<std::size_t> count{0};
};
