// Measures whole programs under the X server in DISPLAY and the JACK server
// in JACK_DEFAULT_SERVER (bench/run.sh starts both). Prints "name value"
// lines.
//
//   program_bench startup TONWICK FLOOR RUNS   start-up to the window mapped, alternating
//   program_bench idle TONWICK SECONDS         CPU, wake-ups and private memory while silent
//   program_bench play TONWICK                 click to note-on at a JACK peer; the song clock

#include "BenchDisplay.h"
#include "BenchProcess.h"
#include "JackPeer.h"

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

long StatusKilobytes(pid_t pid, const char* field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    }
    return -1;
}


void Idle(const std::string& tonwick, int seconds) {
    Display display;
    Peer peer; // only to see the synthesizer's port and the server's period
    const pid_t pid = Spawn({tonwick});
    double at = 0;
    const xcb_window_t window = display.WaitForMap(20, at);
    const bool open = WaitFor([&] { return peer.PortExists("Tonwick:left"); }, 10);
    std::this_thread::sleep_for(2s); // the start-up messages' tail dies out
    const CpuSample program0 = CpuOf(pid);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const CpuSample program1 = CpuOf(pid);
    const long anon = StatusKilobytes(pid, "RssAnon:");
    display.Close(window);
    Reap(pid, 5);
    // The floor: a bare JACK client whose process callback only clears its
    // output, measured the same way.
    const pid_t bare = Spawn({"/proc/self/exe", "client"});
    std::this_thread::sleep_for(1s);
    const CpuSample bare0 = CpuOf(bare);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const CpuSample bare1 = CpuOf(bare);
    Stop(bare);
    std::printf("bare_client_cpu_percent %.3f\nbare_client_wakeups_per_s %.0f\n", bare1.PercentSince(bare0),
                bare1.WakeupsSince(bare0));
    const double callbacks = peer.Rate() && peer.Period() ? double(peer.Rate()) / peer.Period() : 0;
    std::printf("idle_synth_on_jack %d\nidle_cpu_percent %.3f\nidle_wakeups_per_s %.0f\naudio_callbacks_per_s %.1f\n"
                "private_mb %.1f\n",
                open ? 1 : 0, program1.PercentSince(program0), program1.WakeupsSince(program0), callbacks,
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
