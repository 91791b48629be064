// One client of a private PulseAudio (or PipeWire-pulse) server measured as a
// user meets it: started and left alone, then played from the computer
// keyboard on its X window (bench/pulse.sh starts the servers). Prints
// "name value" lines.
//
//   pulse_bench SERVER_PIDS KEYS -- COMMAND...
//
// SERVER_PIDS: the server's processes, comma-separated (PipeWire's pulse
// server is pipewire and pipewire-pulse); their CPU is summed.
// KEYS: "tonwick" (typed notes sound until the next strike; the mute strip
// silences them), "vmpk" (a note sounds while its key is held), "none", or
// "tone": the server's floor, COMMAND a bare client streaming silence
// (bench/ToneClient.cpp) told of each would-be press on its standard input,
// where it starts a tone, timed like a key.
#include "BenchDisplay.h"
#include "BenchProcess.h"
#include "MonitorOnsets.h"
#include "PrivateServer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The first sink input's "NAME: 1234 usec" in pactl's listing, ms.
double StreamFigure(const std::string& listing, const char* name) {
    const auto at = listing.find(name);
    return at == std::string::npos ? -1 : std::atof(listing.c_str() + at + std::strlen(name)) / 1000.0;
}

// Where the pointer rests for each client: ours over its title (focus
// without touching a control; the client area is the window's lowest 228
// pixels, below the menu bar), VMPK over its middle.
void HoverNeutral(Display& x, xcb_window_t window, bool ours) {
    int left = 0, top = 0, width = 0, height = 0;
    x.Geometry(window, left, top, width, height);
    if (ours) x.MoveTo(left + 100, top + height - 228 + 12);
    else x.MoveTo(left + width / 2, top + height / 2);
}

// Over the mute strip ("消音板"): silences every typed note.
void HoverMuteStrip(Display& x, xcb_window_t window) {
    int left = 0, top = 0, width = 0, height = 0;
    x.Geometry(window, left, top, width, height);
    x.MoveTo(left + 300, top + height - 228 + 78);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    HoverNeutral(x, window, true);
}

void PrintCpu(const char* window, pid_t client, const std::vector<pid_t>& servers, double seconds) {
    const CpuSample c0 = CpuOf(client);
    std::vector<CpuSample> s0;
    for (pid_t s : servers) s0.push_back(CpuOf(s));
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const CpuSample c1 = CpuOf(client);
    double server = 0;
    for (std::size_t i = 0; i < servers.size(); ++i) server += CpuOf(servers[i]).PercentSince(s0[i]);
    std::printf("%s_client_cpu_percent %.2f\n%s_server_cpu_percent %.2f\n%s_client_wakeups_per_s %.0f\n", window,
                c1.PercentSince(c0), window, server, window, c1.WakeupsSince(c0));
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 5 || std::strcmp(argv[3], "--") != 0) {
        std::fprintf(stderr, "usage: %s SERVER_PIDS tonwick|vmpk|none -- COMMAND...\n", argv[0]);
        return 2;
    }
    std::vector<pid_t> server;
    for (const char* p = argv[1]; *p;) {
        server.push_back(static_cast<pid_t>(std::strtol(p, const_cast<char**>(&p), 10)));
        if (*p == ',') ++p;
        else if (*p) break;
    }
    const std::string keys = argv[2];
    if (keys == "tone") {
        // Streaming from the start; told of each press on its standard input.
        int in[2];
        if (pipe(in) != 0) return 1;
        const pid_t tone = fork();
        if (tone == 0) {
            dup2(in[0], STDIN_FILENO);
            close(in[0]);
            close(in[1]);
            execvp(argv[4], argv + 4);
            _exit(127);
        }
        close(in[0]);
        MonitorOnsets monitor;
        std::this_thread::sleep_for(2500ms); // an idle null sink runs up to 2 s ahead; the stream linked
        std::vector<double> heard;
        for (int n = 0; n < 20; ++n) {
            const double pressed = Now();
            if (write(in[1], "t", 1) != 1) break;
            std::this_thread::sleep_for(std::chrono::duration<double>(std::max(0.0, pressed + 1.2 - Now())));
            const double onset = monitor.OnsetAfter(pressed, 0.5);
            if (onset > 0) heard.push_back((onset - pressed) * 1000);
        }
        close(in[1]);
        Stop(tone);
        std::printf("tone_count %zu\n", heard.size());
        if (!heard.empty())
            std::printf("tone_ms_median %.1f\ntone_ms_range %.1f-%.1f\n", Median(heard),
                        *std::min_element(heard.begin(), heard.end()), *std::max_element(heard.begin(), heard.end()));
        return 0;
    }
    const double started = Now();
    const pid_t client = Spawn(std::vector<std::string>(argv + 4, argv + argc));

    // Left alone: a window from just after its stream appears (silent, not
    // yet stopped), the buffer the server reports, then 10 s from 12 s on.
    xcb_window_t window = 0;
    std::unique_ptr<Display> x;
    if (keys != "none") {
        x = std::make_unique<Display>();
        double mapped = 0;
        window = x->WaitForMap(20, mapped);
    }
    bool streaming = false;
    while (!(streaming = !CommandOutput("pactl list short sink-inputs").empty()) && Now() - started < 20)
        std::this_thread::sleep_for(100ms);
    std::printf("stream_after_start_s %.2f\n", streaming ? Now() - started : -1.0);
    std::this_thread::sleep_for(1200ms); // past the start-up's own work
    PrintCpu("early", client, server, 3.0);
    const std::string listing = CommandOutput("pactl list sink-inputs");
    std::printf("buffer_latency_ms %.2f\nsink_latency_ms %.2f\n", StreamFigure(listing, "Buffer Latency: "),
                StreamFigure(listing, "Sink Latency: "));
    std::this_thread::sleep_for(std::chrono::duration<double>(std::max(0.0, started + 12 - Now())));
    std::printf("stream_at_12s %d\n", CommandOutput("pactl list short sink-inputs").empty() ? 0 : 1);
    PrintCpu("idle", client, server, 10.0);

    if (x && window) {
        // Played: three rounds of a first note after a long silence and ten
        // notes 1.2 s apart after it (the stream plays on between them), each
        // sounding 150 ms and heard at the sink's monitor from near silence.
        MonitorOnsets monitor;
        std::this_thread::sleep_for(2500ms); // an idle null sink runs up to 2 s ahead
        const bool held = keys == "vmpk";
        const std::vector<std::uint32_t> notes = held ? std::vector<std::uint32_t>{'q', 'w'}
                                                      : std::vector<std::uint32_t>{'5', '7'};
        std::vector<double> first, steady;
        for (int round = 0; round < 3; ++round) {
            for (int n = 0; n < 11; ++n) {
                HoverNeutral(*x, window, !held);
                std::this_thread::sleep_for(50ms);
                const double pressed = x->Press(notes[n % 2]);
                std::this_thread::sleep_for(held ? 150ms : 30ms);
                x->Release(notes[n % 2]);
                // Typed notes ring until silenced: the mute strip ends them.
                if (!held) {
                    std::this_thread::sleep_for(std::chrono::duration<double>(std::max(0.0, pressed + 0.15 - Now())));
                    HoverMuteStrip(*x, window);
                }
                std::this_thread::sleep_for(std::chrono::duration<double>(std::max(0.0, pressed + 1.2 - Now())));
                const double onset = monitor.OnsetAfter(pressed, 0.5);
                if (onset > 0) (n == 0 ? first : steady).push_back((onset - pressed) * 1000);
            }
            std::this_thread::sleep_for(8s);     // past the 5 s the synthesizer's stream waits
        }
        const auto print = [](const char* name, const std::vector<double>& ms) {
            std::printf("%s_count %zu\n", name, ms.size());
            if (!ms.empty())
                std::printf("%s_ms_median %.1f\n%s_ms_range %.1f-%.1f\n", name, Median(ms), name,
                            *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()));
        };
        print("first_note", first);
        print("steady_note", steady);
    }
    Stop(client);
    return 0;
}
