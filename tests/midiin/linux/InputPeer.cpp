// A JACK MIDI peer in a process of its own that plays into the program:
// a client NAME with one MIDI output port "out". It reads commands from
// standard input, one per line, and answers "ready" once its port exists.
//   hex bytes ("90 3c 40")      one event, sent in the next cycle
//   flood RATE SECONDS          note-on/note-off pairs, RATE notes a second
//   sysex COUNT                 a SysEx start, then COUNT events of data bytes only
//   notes COUNT MS              COUNT note-ons (each with its note-off) MS apart,
//                               each stamped (CLOCK_MONOTONIC) as its cycle writes it
//   stamps                      prints "NOTE VELOCITY STAMP" a line for each, then "end"
//   sync                        answers "synced" once everything before is sent

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include <atomic>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

jack_client_t* client = nullptr;
jack_port_t* port = nullptr;
jack_ringbuffer_t* queue = nullptr;
std::atomic<double> floodRate{0};
std::atomic<long> floodLeft{0};
double floodCarry = 0;
long floodIndex = 0;
std::atomic<long> notesLeft{0};
std::atomic<double> notesInterval{0};
double nextNoteAt = 0;
std::vector<double> stamps;
std::atomic<std::size_t> stampCount{0};

double Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

int Process(jack_nframes_t frames, void*) {
    void* buffer = jack_port_get_buffer(port, frames);
    jack_midi_clear_buffer(buffer);
    unsigned char size = 0;
    while (jack_ringbuffer_peek(queue, reinterpret_cast<char*>(&size), 1) == 1 &&
           jack_ringbuffer_read_space(queue) >= 1u + size) {
        unsigned char bytes[256];
        jack_ringbuffer_read_advance(queue, 1);
        jack_ringbuffer_read(queue, reinterpret_cast<char*>(bytes), size);
        if (jack_midi_event_write(buffer, 0, bytes, size) != 0) break;
    }
    if (notesLeft > 0) {
        const double now = Now();
        if (nextNoteAt == 0) nextNoteAt = now;
        if (now >= nextNoteAt) {
            // Note and velocity together name the note among the last 3,048.
            const std::size_t n = stampCount.load();
            const unsigned char note = static_cast<unsigned char>(48 + (n / 127) % 24);
            const unsigned char velocity = static_cast<unsigned char>(1 + n % 127);
            const unsigned char on[3] = {0x90, note, velocity};
            const unsigned char off[3] = {0x80, note, 0};
            jack_midi_event_write(buffer, 0, on, 3);
            jack_midi_event_write(buffer, 0, off, 3);
            if (n < stamps.size()) {
                stamps[n] = now;
                stampCount.store(n + 1);
            }
            nextNoteAt += notesInterval;
            if (--notesLeft == 0) nextNoteAt = 0;
        }
    }
    if (floodLeft > 0) {
        floodCarry += floodRate * frames / jack_get_sample_rate(client);
        for (; floodCarry >= 1 && floodLeft > 0; floodCarry -= 1, --floodLeft, ++floodIndex) {
            const unsigned char note = static_cast<unsigned char>(floodIndex % 128);
            const unsigned char on[3] = {0x90, note, 100};
            const unsigned char off[3] = {0x80, note, 0};
            jack_midi_event_write(buffer, 0, on, 3);
            jack_midi_event_write(buffer, 0, off, 3);
        }
    }
    return 0;
}

void Queue(const std::vector<unsigned char>& bytes) {
    const auto size = static_cast<unsigned char>(bytes.size());
    while (jack_ringbuffer_write_space(queue) < 1u + size) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    jack_ringbuffer_write(queue, reinterpret_cast<const char*>(&size), 1);
    jack_ringbuffer_write(queue, reinterpret_cast<const char*>(bytes.data()), size);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    client = jack_client_open(argv[1], static_cast<jack_options_t>(JackNoStartServer | JackUseExactName), nullptr);
    if (!client) return 1;
    port = jack_port_register(client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    queue = jack_ringbuffer_create(1 << 16);
    stamps.resize(100000);
    jack_set_process_callback(client, &Process, nullptr);
    if (!port || jack_activate(client) != 0) return 1;
    std::cout << "ready" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first == "flood") {
            double rate = 0, seconds = 0;
            words >> rate >> seconds;
            floodRate = rate;
            floodLeft = static_cast<long>(rate * seconds);
        } else if (first == "sysex") {
            long count = 0;
            words >> count;
            Queue({0xF0, 0x7D, 0x01});
            for (long i = 0; i < count; ++i) Queue({0x10, 0x20, 0x30, 0x40});
        } else if (first == "notes") {
            long count = 0;
            double ms = 0;
            words >> count >> ms;
            notesInterval = ms / 1000;
            notesLeft = count;
        } else if (first == "stamps") {
            for (std::size_t i = 0; i < stampCount.load(); ++i)
                std::printf("%zu %zu %.9f\n", 48 + (i / 127) % 24, 1 + i % 127, stamps[i]);
            std::fflush(stdout);
            stampCount = 0;
            std::cout << "end" << std::endl;
        } else if (first == "sync") {
            while (jack_ringbuffer_read_space(queue) > 0 || floodLeft > 0 || notesLeft > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            // One more cycle, so the last events have left.
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            std::cout << "synced" << std::endl;
        } else if (!first.empty()) {
            std::vector<unsigned char> bytes;
            std::istringstream hex(line);
            unsigned value = 0;
            while (hex >> std::hex >> value) bytes.push_back(static_cast<unsigned char>(value));
            Queue(bytes);
        }
    }
    jack_client_close(client);
    return 0;
}
