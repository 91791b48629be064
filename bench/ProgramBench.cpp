// Measures whole programs under the X server in DISPLAY and the JACK server
// in JACK_DEFAULT_SERVER (bench/run.sh starts both). Prints "name value"
// lines.
//
//   program_bench startup TONWICK FLOOR RUNS   start-up to the window mapped, alternating
//   program_bench idle TONWICK SECONDS         CPU, wake-ups and private memory while silent
//   program_bench play TONWICK                 click to note-on at a JACK peer; the song clock
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

double Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[static_cast<std::size_t>(std::ceil(p * static_cast<double>(v.size())) - 1)];
}

pid_t Spawn(const std::vector<std::string>& command) {
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// Waits up to `seconds` for the child to end, then kills it.
void Reap(pid_t pid, double seconds) {
    int status = 0;
    const double deadline = Now() + seconds;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return;
        }
        std::this_thread::sleep_for(5ms);
    }
}

void Stop(pid_t pid) {
    kill(pid, SIGTERM);
    Reap(pid, 5);
}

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
            std::this_thread::sleep_for(200us);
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

void StartUp(const std::string& tonwick, const std::string& floor, int runs) {
    Display display;
    // The floor window gets the size of the program's window.
    int width = 623, height = 250;
    std::vector<double> ours, bare;
    for (int run = 0; run < 2 * runs + 1; ++run) {
        const bool first = run == 0; // a warm-up of the program, which also gives the size
        const bool program = first || run % 2 == 1;
        const double start = Now();
        const pid_t pid = program ? Spawn({tonwick}) : Spawn({floor, std::to_string(width), std::to_string(height)});
        double at = 0;
        const xcb_window_t window = display.WaitForMap(20, at);
        if (window && first) {
            int x, y;
            display.Geometry(window, x, y, width, height);
        }
        if (window && !first) (program ? ours : bare).push_back((at - start) * 1000);
        std::this_thread::sleep_for(program ? 1500ms : 300ms); // let the program open its device
        if (window) display.Close(window);
        Reap(pid, 5);
        std::this_thread::sleep_for(300ms);
    }
    std::printf("startup_ms %.1f\nfloor_ms %.1f\nstartup_ratio %.2f\nwindow_size %dx%d\nstartup_runs %zu\n",
                Median(ours), Median(bare), Median(bare) > 0 ? Median(ours) / Median(bare) : 0.0, width, height,
                ours.size());
}

// CPU nanoseconds and times run on a CPU, summed over the process's threads.
void SchedStats(pid_t pid, double& cpuSeconds, long long& runs) {
    cpuSeconds = 0;
    runs = 0;
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR* tasks = opendir(dir.c_str());
    if (!tasks) return;
    while (dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream stat(dir + "/" + entry->d_name + "/schedstat");
        long long ns = 0, wait = 0, slices = 0;
        if (stat >> ns >> wait >> slices) {
            cpuSeconds += static_cast<double>(ns) * 1e-9;
            runs += slices;
        }
    }
    closedir(tasks);
}

long StatusKilobytes(pid_t pid, const char* field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    }
    return -1;
}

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

bool WaitFor(const std::function<bool()>& done, double seconds) {
    const double deadline = Now() + seconds;
    while (!done()) {
        if (Now() > deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

void Idle(const std::string& tonwick, int seconds) {
    Display display;
    Peer peer; // only to see the synthesizer's port and the server's period
    const pid_t pid = Spawn({tonwick});
    double at = 0;
    const xcb_window_t window = display.WaitForMap(20, at);
    const bool open = WaitFor([&] { return peer.PortExists("Tonwick:left"); }, 10);
    std::this_thread::sleep_for(2s); // the start-up messages' tail dies out
    double cpu0 = 0, cpu1 = 0;
    long long runs0 = 0, runs1 = 0;
    SchedStats(pid, cpu0, runs0);
    const double t0 = Now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    SchedStats(pid, cpu1, runs1);
    const double elapsed = Now() - t0;
    const double programCpu = cpu1 - cpu0;
    const long long programRuns = runs1 - runs0;
    const long anon = StatusKilobytes(pid, "RssAnon:");
    display.Close(window);
    Reap(pid, 5);
    // The floor: a bare JACK client whose process callback only clears its
    // output, measured the same way.
    const pid_t bare = Spawn({"/proc/self/exe", "client"});
    std::this_thread::sleep_for(1s);
    SchedStats(bare, cpu0, runs0);
    const double b0 = Now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    SchedStats(bare, cpu1, runs1);
    const double bareElapsed = Now() - b0;
    Stop(bare);
    std::printf("bare_client_cpu_percent %.3f\nbare_client_wakeups_per_s %.0f\n", 100 * (cpu1 - cpu0) / bareElapsed,
                double(runs1 - runs0) / bareElapsed);
    const double callbacks = peer.Rate() && peer.Period() ? double(peer.Rate()) / peer.Period() : 0;
    std::printf("idle_synth_on_jack %d\nidle_cpu_percent %.3f\nidle_wakeups_per_s %.0f\naudio_callbacks_per_s %.1f\n"
                "private_mb %.1f\n",
                open ? 1 : 0, 100 * programCpu / elapsed, double(programRuns) / elapsed, callbacks,
                anon / 1024.0);
}

// The song's onsets on the 150 ms grid: t0 is the onset after the first
// moved to the median phase of the later onsets, so the first step is
// measured against the grid the rest of the song keeps.
struct SongClock {
    std::vector<double> steps; // onset times
    double clicked = 0;        // when the play button was clicked

    static double Wrapped(double seconds) { return seconds - 0.150 * std::round(seconds / 0.150); }

    double GridStart() const {
        if (steps.size() < 2) return steps.empty() ? 0 : steps.front();
        std::vector<double> phases;
        for (std::size_t i = 1; i < steps.size(); ++i) phases.push_back(Wrapped(steps[i] - steps[1]));
        return steps[1] + Median(phases);
    }

    // The first step's error against the grid of the later ones, ms.
    double FirstStepError() const { return steps.size() < 2 ? 0 : Wrapped(steps.front() - GridStart()) * 1000; }
};

// Clicks the play button (which chooses the synthesizer, device entry 0),
// listens to the synthesizer at the peer as soon as its output exists, and
// stamps its onsets until 2 s after the last.
SongClock PlaySong(Peer& peer, const std::function<double()>& clickPlay) {
    SongClock song;
    const std::size_t songStart = peer.Onsets();
    song.clicked = clickPlay();
    const bool listening = peer.Listening() || (WaitFor([&] { return peer.PortExists("Tonwick:left"); }, 3) &&
                                                peer.Listen("Tonwick:left"));
    if (!listening) std::printf("play_error cannot_listen_to_the_synthesizer\n");
    std::size_t seen = songStart;
    double at = Now();
    WaitFor([&] {
        if (peer.Onsets() != seen) seen = peer.Onsets(), at = Now();
        return peer.Onsets() > songStart && Now() - at > 2.0;
    }, 60);
    for (std::size_t i = songStart; i < peer.Onsets(); ++i) song.steps.push_back(peer.OnsetAt(i));
    return song;
}

void Play(const std::string& tonwick) {
    Display display;
    Peer peer;
    if (!peer.Ok()) {
        std::printf("play_error no_jack_peer\n");
        return;
    }
    const pid_t pid = Spawn({tonwick});
    double at = 0;
    const xcb_window_t window = display.WaitForMap(20, at);
    std::this_thread::sleep_for(1500ms);
    int x = 0, y = 0, width = 0, height = 0;
    display.Geometry(window, x, y, width, height);
    const int clientTop = y + height - 228; // the menu bar is above the client area
    const auto click = [&](int cx, int cy) {
        display.MoveTo(x + cx, clientTop + cy);
        std::this_thread::sleep_for(30ms);
        display.Button(true);
        std::this_thread::sleep_for(60ms);
        display.Button(false);
    };
    // One click on the play button; its release starts the song. Returns when.
    const auto clickPlay = [&] {
        display.MoveTo(x + 344, clientTop + 20);
        std::this_thread::sleep_for(30ms);
        display.Button(true);
        std::this_thread::sleep_for(30ms);
        const double released = Now();
        display.Button(false);
        return released;
    };

    // The song with the synthesizer already chosen (it opened at start-up).
    if (WaitFor([&] { return peer.PortExists("Tonwick:left"); }, 5)) peer.Listen("Tonwick:left");
    std::this_thread::sleep_for(500ms);
    const SongClock chosen = PlaySong(peer, clickPlay);
    std::this_thread::sleep_for(500ms);

    // Choose the device after the synthesizer: the bench's port (the only
    // MIDI port when no ALSA sequencer exists).
    // Chooses a device through the list's popup (Up or Down from the entry
    // shown, then Return), trying again if it did not take.
    const auto choose = [&](uint32_t arrow, const std::function<bool()>& chosen) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            click(154, 50);
            std::this_thread::sleep_for(800ms);
            display.Key(arrow);
            std::this_thread::sleep_for(150ms);
            display.Key(0xff0d); // Return
            if (WaitFor(chosen, 4)) return true;
            display.Key(0xff1b); // Escape: closes a popup left open
            std::this_thread::sleep_for(300ms);
        }
        return false;
    };
    if (!choose(0xff54 /* Down */, [&] { return peer.Connected(); })) {
        std::printf("play_error device_not_chosen\n");
        Stop(pid);
        return;
    }
    std::this_thread::sleep_for(300ms);

    // Clicks on white keys: press, wait for the note-on at the peer.
    std::vector<double> latencies;
    for (int i = 0; i < 40; ++i) {
        const int key = 10 + i % 20;
        display.MoveTo(x + 8 + 16 * key + 8, clientTop + 92 + 60);
        std::this_thread::sleep_for(20ms);
        const std::size_t before = peer.Count();
        const double pressed = Now();
        display.Button(true);
        if (WaitFor([&] { return peer.Count() > before; }, 1)) latencies.push_back((peer.At(before) - pressed) * 1000);
        std::this_thread::sleep_for(40ms);
        display.Button(false);
        std::this_thread::sleep_for(150ms); // past the 100 ms button poll
    }

    // The song after using the port: Play chooses the synthesizer again,
    // whose engine was kept while the port played. Its sound is stamped at
    // the peer, one onset per sounding step.
    std::this_thread::sleep_for(500ms);
    const SongClock afterPort = PlaySong(peer, clickPlay);
    display.Close(window);
    Reap(pid, 5);

    // The whole song's clock: t0 is the first onset moved to the median
    // phase of all onsets on the 150 ms grid; the drift is the mean error of
    // the last ten onsets less that of the first ten.
    const std::vector<double>& steps = afterPort.steps;
    std::vector<double> phases;
    for (double t : steps) phases.push_back(SongClock::Wrapped(t - steps.front()));
    const double t0 = steps.empty() ? 0 : steps.front() + Median(phases);
    std::vector<double> errors, signedErrors;
    for (double t : steps) {
        signedErrors.push_back(SongClock::Wrapped(t - t0) * 1000);
        errors.push_back(std::fabs(signedErrors.back()));
    }
    double drift = 0;
    if (signedErrors.size() >= 20) {
        double head = 0, tail = 0;
        for (std::size_t i = 0; i < 10; ++i) head += signedErrors[i], tail += signedErrors[signedErrors.size() - 1 - i];
        drift = (tail - head) / 10;
    }
    const auto afterClick = [](const SongClock& song) {
        return song.steps.empty() ? 0 : (song.steps.front() - song.clicked) * 1000;
    };
    std::printf("click_p50_ms %.2f\nclick_p99_ms %.2f\nclick_count %zu\njack_period %u\nsong_steps %zu\n"
                "song_error_p99_ms %.2f\nsong_drift_ms %.2f\n"
                "first_step_chosen_error_ms %.2f\nfirst_step_chosen_after_click_ms %.1f\n"
                "first_step_after_port_error_ms %.2f\nfirst_step_after_port_after_click_ms %.1f\n",
                Median(latencies), Percentile(latencies, 0.99), latencies.size(), peer.Period(), steps.size(),
                Percentile(errors, 0.99), drift, chosen.FirstStepError(), afterClick(chosen),
                afterPort.FirstStepError(), afterClick(afterPort));
}

// A JACK client with one audio output and a callback that only clears it.
void BareClient() {
    jack_client_t* client = jack_client_open("tonwick-floor", JackNoStartServer, nullptr);
    if (!client) return;
    static jack_port_t* out = jack_port_register(client, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(
        client,
        [](jack_nframes_t frames, void*) {
            std::memset(jack_port_get_buffer(out, frames), 0, frames * sizeof(float));
            return 0;
        },
        nullptr);
    jack_activate(client);
    pause();
}

} // namespace

int main(int argc, char* argv[]) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "client") {
        BareClient();
        return 0;
    }
    if (mode == "startup" && argc == 5) {
        StartUp(argv[2], argv[3], std::atoi(argv[4]));
    } else if (mode == "idle" && argc == 4) {
        Idle(argv[2], std::atoi(argv[3]));
    } else if (mode == "play" && argc == 3) {
        Play(argv[2]);
    } else {
        std::fprintf(stderr, "usage: %s startup TONWICK FLOOR RUNS | idle TONWICK SECONDS | play TONWICK\n", argv[0]);
        return 2;
    }
    return 0;
}
