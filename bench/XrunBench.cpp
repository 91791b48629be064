// Xruns while the user runs through the instrument list: the built-in
// synthesizer plays through the JACK server in JACK_DEFAULT_SERVER (bench/
// run.sh starts one), and this thread, standing in for the window thread,
// chooses instruments in quick succession. With dynamic sample loading each
// new instrument reads its samples from the soundfont; the page cache is
// emptied first, so they come from the disk. Xruns are counted by the
// server: it reports one whenever a client has not finished a cycle when the
// next one starts. Prints "name value" lines.
//
//   xrun_bench SOUNDFONT [RUNS=5] [CHOICES=20] [INTERVAL_MS=40] [JACKD_OUTPUT]
//
// JACKD_OUTPUT, the file the server's stderr goes to, lets it tell the
// synthesizer's late cycles from the server's own late wake-ups.
#include "AudioClientName.h"
#include "JackServer.h"
#include "SynthAudioOutput.h"
#include "SynthEngine.h"

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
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
        const char** ports = jack_get_ports(client, ("^" + source + ":").c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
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

// Counts the server's reports that a client was not finished in time, from
// the server's own output (optional: "" counts nothing).
int NotFinishedReports(const std::string& serverLog, const std::string& clientName) {
    if (serverLog.empty()) return 0;
    std::ifstream in(serverLog);
    const std::string mark = "client = " + clientName + " was not finished";
    int count = 0;
    for (std::string line; std::getline(in, line);) count += line.find(mark) != std::string::npos;
    return count;
}

// What one stretch of time gave.
struct Window {
    int xruns = 0;        // all the server reported
    int synthXruns = 0;   // those naming the synthesizer's client (from the server's output)
    double gapMs = 0;     // the longest time between two cycles of the synthesizer's listener
};

struct Figures {
    std::vector<int> xruns, synthXruns;
    std::vector<double> gapMs;
    void Add(const Window& w) {
        xruns.push_back(w.xruns);
        synthXruns.push_back(w.synthXruns);
        gapMs.push_back(w.gapMs);
    }
};

class Stretch {
public:
    Stretch(XrunListener& listener, const std::string& serverLog)
        : listener(listener), serverLog(serverLog), xruns(listener.Xruns()),
          synthXruns(NotFinishedReports(serverLog, AudioClientName)) {
        listener.TakeLongestGapMs();
    }
    Window End() {
        return {listener.Xruns() - xruns, NotFinishedReports(serverLog, AudioClientName) - synthXruns,
                listener.TakeLongestGapMs()};
    }

private:
    XrunListener& listener;
    const std::string& serverLog;
    int xruns, synthXruns;
};

struct Setup {
    std::string soundFont;
    int choices = 20;
    std::chrono::milliseconds interval{40};
    std::string serverLog;
};

// One pass with a fresh synthesizer: first as long with nothing chosen (the
// load's own xruns), then `choices` instruments `interval` apart, the soundfont
// out of the page cache.
bool Measure(const Setup& setup, bool noteHeld, XrunListener& listener, Window& background, Window& switching,
             std::vector<double>& changeMs, std::string& eviction) {
    std::string error;
    auto session = JackSession::Open(error);
    auto engine = session ? SynthEngine::Create(setup.soundFont, {}, error) : nullptr;
    auto output = engine ? SynthAudioOutput::Open(*engine, {"jack"}, session, error) : nullptr;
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
    Stretch idle(listener, setup.serverLog);
    std::this_thread::sleep_for(length);
    background = idle.End();

    eviction = EvictFromPageCache(setup.soundFont);
    if (ResidentPercent(setup.soundFont) > 1.0) eviction += "(incomplete)";

    Stretch choosing(listener, setup.serverLog);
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

void Print(const char* name, const Figures& f) {
    std::printf("xruns_%s %s\nxruns_%s_median %d\nxruns_%s_max %d\n", name, Join(f.xruns).c_str(), name,
                Median(f.xruns), name, f.xruns.empty() ? 0 : *std::max_element(f.xruns.begin(), f.xruns.end()));
    std::printf("synth_xruns_%s %s\nsynth_xruns_%s_median %d\n", name, Join(f.synthXruns).c_str(), name,
                Median(f.synthXruns));
    std::printf("gap_ms_%s %s\ngap_ms_%s_median %.1f\n", name, Join(f.gapMs).c_str(), name, Median(f.gapMs));
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: xrun_bench SOUNDFONT [RUNS=5] [CHOICES=20] [INTERVAL_MS=40] [JACKD_OUTPUT]\n");
        return 2;
    }
    Setup setup;
    setup.soundFont = argv[1];
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    if (argc > 3) setup.choices = std::atoi(argv[3]);
    if (argc > 4) setup.interval = std::chrono::milliseconds(std::atoi(argv[4]));
    if (argc > 5) setup.serverLog = argv[5];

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
            if (!Measure(setup, noteHeld, listener, idle, switching, changeMs, eviction)) return 1;
            background.Add(idle);
            (noteHeld ? held : quiet).Add(switching);
        }
    }
    std::printf("xrun_load_after %s\n", LoadAverage().c_str());
    std::printf("xrun_period %u\nxrun_realtime %d\nxrun_runs %d\nxrun_choices %d\nxrun_choice_interval_ms %lld\n", listener.Period(),
                listener.RealTime() ? 1 : 0, runs, setup.choices, static_cast<long long>(setup.interval.count()));
    std::printf("xrun_eviction %s\n", eviction.c_str());
    Print("held", held);
    Print("quiet", quiet);
    Print("background", background);
    std::sort(changeMs.begin(), changeMs.end());
    std::printf("change_ms_median %.1f\nchange_ms_max %.1f\n", Median(changeMs), changeMs.empty() ? 0 : changeMs.back());
    return 0;
}
