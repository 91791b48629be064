// Xruns while the user runs through the instrument list: the built-in
// synthesizer plays through a JACK server (dummy driver, 48 kHz, period 64,
// real-time when allowed) that this program starts, and this thread,
// standing in for the window thread, chooses instruments in quick
// succession. With dynamic sample loading each new instrument reads its
// samples from the soundfont; the page cache is emptied first, so they come
// from the disk. Xruns are the server's own: at the start of each cycle it
// reports every client that has not finished the last one, by name and
// state, "Running" (still inside its process call: the render call took
// longer than a period) or "Triggered" (woken but not yet run: the machine
// was busy). Prints "name value" lines.
//
//   xrun_bench SOUNDFONT [RUNS=5] [CHOICES=20] [INTERVAL_MS=40]
#include "AudioClientName.h"
#include "JackServerProcess.h"
#include "JackSession.h"
#include "JackSessionLink.h"
#include "SynthAudioOutput.h"
#include "SynthEngine.h"
#include "XrunListener.h"

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <type_traits>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The window's instrument at start-up, then the top of the list, as when the
// user arrows down through it from the first entry.
constexpr int StartInstrument = 44;

std::uint32_t Word(int status, int data1, int data2) {
    return static_cast<std::uint32_t>(status | data1 << 8 | data2 << 16);
}

std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// Empties the page cache (root only), else drops the soundfont's own pages.
// The way it took.
std::string EvictFromPageCache(const std::string& file) {
    sync();
    if (std::FILE* drop = std::fopen("/proc/sys/vm/drop_caches", "w")) {
        const bool written = std::fputs("3", drop) >= 0;
        if (std::fclose(drop) == 0 && written) return "drop_caches";
    }
    const int fd = open(file.c_str(), O_RDONLY);
    if (fd < 0) return "none";
    const int result = posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    close(fd);
    return result == 0 ? "posix_fadvise" : "none";
}

// The share of the file's pages in the page cache, in percent.
double ResidentPercent(const std::string& file) {
    const int fd = open(file.c_str(), O_RDONLY);
    if (fd < 0) return -1;
    struct stat info {};
    fstat(fd, &info);
    const std::size_t size = static_cast<std::size_t>(info.st_size);
    void* map = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    close(fd);
    if (map == MAP_FAILED) return -1;
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident((size + page - 1) / page);
    double percent = -1;
    if (mincore(map, size, resident.data()) == 0) {
        const auto in = std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; });
        percent = 100.0 * static_cast<double>(in) / static_cast<double>(resident.size());
    }
    munmap(map, size);
    return percent;
}

// What one stretch of time gave.
// The server's reports so far that `client` had not finished a cycle, in
// `state` ("" for any).
int NotFinished(const JackServerProcess& server, const std::string& client, const std::string& state) {
    std::ifstream in(server.LogPath());
    const std::string mark = "client = " + client + " was not finished, state = " + state;
    int count = 0;
    for (std::string line; std::getline(in, line);) count += line.find(mark) != std::string::npos;
    return count;
}

struct Window {
    int synthXruns = 0; // the server's reports naming the synthesizer
    int overran = 0;    // of those, the render call still running
    int allXruns = 0;   // every report (also the server's own late wake-ups)
    double gapMs = 0;   // the longest time between two cycles of the listener
};

struct Figures {
    std::vector<int> synthXruns, overran, allXruns;
    std::vector<double> gapMs;
    void Add(const Window& w) {
        synthXruns.push_back(w.synthXruns);
        overran.push_back(w.overran);
        allXruns.push_back(w.allXruns);
        gapMs.push_back(w.gapMs);
    }
};

class Stretch {
public:
    Stretch(const JackServerProcess& server, XrunListener& listener) : server(server), listener(listener), start(Now()) {
        listener.TakeLongestGapMs();
    }
    Window End() {
        Window now = Now();
        return {now.synthXruns - start.synthXruns, now.overran - start.overran, now.allXruns - start.allXruns,
                listener.TakeLongestGapMs()};
    }

private:
    Window Now() {
        return {NotFinished(server, AudioClientName, ""), NotFinished(server, AudioClientName, "Running"),
                listener.Xruns(), 0};
    }
    const JackServerProcess& server;
    XrunListener& listener;
    Window start;
};

struct Setup {
    std::string soundFont;
    int choices = 20;
    std::chrono::milliseconds interval{40};
};

// One pass with a fresh synthesizer: first as long with nothing chosen (the
// load's own xruns), then `choices` instruments `interval` apart, the
// soundfont out of the page cache.
bool Measure(const Setup& setup, bool noteHeld, const JackServerProcess& server, XrunListener& listener,
             Window& background, Window& switching, std::vector<double>& changeMs, std::string& eviction) {
    std::string error;
    auto session = JackSession::Open(error);
    auto engine = session ? SynthEngine::Create(setup.soundFont, {}, error) : nullptr;
    SessionLink jack(session);
    auto output = engine ? SynthAudioOutput::Open(*engine, {"jack"}, &jack, error) : nullptr;
    if (output && !listener.ListenTo(AudioClientName)) error = "cannot connect to the synthesizer's ports";
    if (!error.empty()) {
        std::printf("xrun_error %s\n", error.c_str());
        return false;
    }
    auto play = [&](int status, int data1, int data2) { engine->Play(Word(status, data1, data2), error); };
    play(0xB0, 0, 0);
    play(0xC0, StartInstrument, 0);
    if (noteHeld) play(0x90, 60, 100);

    const auto length = setup.interval * setup.choices + 300ms;
    std::this_thread::sleep_for(300ms); // connected; a quiet synthesizer has fallen asleep
    Stretch idle(server, listener);
    std::this_thread::sleep_for(length);
    background = idle.End();

    eviction = EvictFromPageCache(setup.soundFont);
    if (ResidentPercent(setup.soundFont) > 1.0) eviction += "(incomplete)";

    Stretch choosing(server, listener);
    const auto t0 = Clock::now();
    for (int i = 0; i < setup.choices; ++i) {
        std::this_thread::sleep_until(t0 + setup.interval * i);
        const int program = i % 128 == StartInstrument ? 127 : i % 128;
        const auto start = Clock::now();
        play(0xB0, 0, 0); // the window sends bank select, then the program
        play(0xC0, program, 0);
        changeMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::this_thread::sleep_until(t0 + length);
    switching = choosing.End();
    if (noteHeld) play(0x80, 60, 0);
    return true;
}

template <typename T> T Median(std::vector<T> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? T{} : v[v.size() / 2];
}

template <typename T> std::string Join(const std::vector<T>& values) {
    std::string text;
    char number[32];
    for (T v : values) {
        if (!text.empty()) text += ',';
        std::snprintf(number, sizeof number, std::is_integral_v<T> ? "%.0f" : "%.1f", static_cast<double>(v));
        text += number;
    }
    return text;
}

template <typename T> std::string Range(const std::vector<T>& values) {
    if (values.empty()) return "-";
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return Join(std::vector<T>{*low}) + "–" + Join(std::vector<T>{*high});
}

// "name_scenario" with each run's figure, then its median and range.
template <typename T> void Print(const std::string& name, const char* scenario, const std::vector<T>& values) {
    const std::string key = name + "_" + scenario;
    std::printf("%s %s\n%s_median %s\n%s_range %s\n", key.c_str(), Join(values).c_str(), key.c_str(),
                Join(std::vector<T>{Median(values)}).c_str(), key.c_str(), Range(values).c_str());
}

void Print(const char* scenario, const Figures& f) {
    Print("synth_xruns", scenario, f.synthXruns);
    Print("overran", scenario, f.overran);
    Print("all_xruns", scenario, f.allXruns);
    Print("gap_ms", scenario, f.gapMs);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: xrun_bench SOUNDFONT [RUNS=5] [CHOICES=20] [INTERVAL_MS=40]\n");
        return 2;
    }
    Setup setup;
    setup.soundFont = argv[1];
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    if (argc > 3) setup.choices = std::atoi(argv[3]);
    if (argc > 4) setup.interval = std::chrono::milliseconds(std::atoi(argv[4]));

    // Real-time, as a JACK user runs it.
    JackServerProcess server({.prefix = "tonwick-xrun", .period = 64, .realTime = true});
    std::string serverError;
    server.Start(serverError);
    XrunListener listener;
    if (!listener.Ok()) {
        std::printf("xrun_error no_jack_server\n");
        return 1;
    }
    std::printf("xrun_load_before %s\n", LoadAverage().c_str());
    Figures held, quiet, background;
    std::vector<double> changeMs;
    std::string eviction;
    for (int r = 0; r < runs; ++r) {
        for (bool noteHeld : {true, false}) {
            Window idle, switching;
            if (!Measure(setup, noteHeld, server, listener, idle, switching, changeMs, eviction)) return 1;
            background.Add(idle);
            (noteHeld ? held : quiet).Add(switching);
        }
    }
    std::printf("xrun_load_after %s\n", LoadAverage().c_str());
    std::printf("xrun_period %u\nxrun_scheduling %s\nxrun_runs %d\nxrun_choices %d\nxrun_choice_interval_ms %lld\n",
                listener.Period(), listener.RealTime() ? "real-time" : "not-real-time", runs, setup.choices,
                static_cast<long long>(setup.interval.count()));
    std::printf("xrun_eviction %s\n", eviction.c_str());
    Print("held", held);
    Print("quiet", quiet);
    Print("background", background);
    std::sort(changeMs.begin(), changeMs.end());
    std::printf("change_ms_median %.1f\nchange_ms_max %.1f\n", Median(changeMs),
                changeMs.empty() ? 0 : changeMs.back());
    return 0;
}
