// The take's costs: how long a send waits while a take at its limit is
// saved, beside the same sends with no save; and what the journal writes and
// costs at the mute strip's worst rate (3,900 messages a second).
#include "Recorder.h"
#include "StandardMidiFileWriter.h"
#include "TakeJournal.h"
#include "WholeFile.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Sends every 200 µs until told to stop; the longest send in microseconds.
double LongestSend(Recorder& recorder, std::atomic<bool>& stop) {
    double longest = 0;
    while (!stop) {
        const auto before = Clock::now();
        recorder.Sent(0x90, 60, 1);
        longest = std::max(longest, std::chrono::duration<double, std::micro>(Clock::now() - before).count());
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return longest;
}

} // namespace

int main() {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "take_bench";
    std::filesystem::create_directories(folder);

    Recorder recorder;
    recorder.Start();
    for (std::size_t i = 0; i < midi_file_limits::MaxTakeMessages - 200'000; ++i)
        recorder.Sent(i % 2 ? 0x80 : 0x90, static_cast<std::uint8_t>(i % 128), i % 2 ? 0 : 100);

    // The same span of sends, once beside nothing, once beside a save.
    double without = 0;
    double saveSeconds = 0;
    double with = 0;
    {
        std::atomic<bool> stop = false;
        std::thread sender([&] { without = LongestSend(recorder, stop); });
        std::this_thread::sleep_for(std::chrono::seconds(2));
        stop = true;
        sender.join();
    }
    {
        std::atomic<bool> stop = false;
        std::thread sender([&] { with = LongestSend(recorder, stop); });
        const auto before = Clock::now();
        const Recorder::View take = recorder.Messages();
        const auto failure = WriteWholeFile(folder / "take.mid", StandardMidiFile(take));
        saveSeconds = std::chrono::duration<double>(Clock::now() - before).count();
        stop = true;
        sender.join();
        if (failure) std::printf("save failed: %s\n", failure->c_str());
        std::printf("save of %zu messages: %.2f s, file %.1f MB\n", take.Count(), saveSeconds,
                    static_cast<double>(std::filesystem::file_size(folder / "take.mid")) / 1e6);
    }
    std::printf("longest send while saving: %.0f us; without a save: %.0f us (goal: no longer than without)\n", with,
                without);

    // The journal: 3,900 messages a second for 10 s, caught up every 500 ms.
    Recorder strip;
    strip.Start();
    TakeJournal journal;
    journal.Open(folder / "take.journal");
    const std::clock_t cpuBefore = std::clock();
    double journalCpu = 0;
    const auto start = Clock::now();
    for (int tick = 1; tick <= 20; ++tick) {
        for (int i = 0; i < 1950; ++i) strip.Sent(0x80, static_cast<std::uint8_t>(i % 128), 0);
        const std::clock_t before = std::clock();
        journal.CatchUp(strip.Messages());
        journalCpu += static_cast<double>(std::clock() - before) / CLOCKS_PER_SEC;
        std::this_thread::sleep_until(start + std::chrono::milliseconds(500 * tick));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const auto bytes = std::filesystem::file_size(folder / "take.journal");
    std::printf("journal at 3900 messages/s: %.1f KB/s written, %.3f %% of one core for the journal "
                "(the whole process: %.3f %%)\n",
                static_cast<double>(bytes) / seconds / 1000, 100 * journalCpu / seconds,
                100 * static_cast<double>(std::clock() - cpuBefore) / CLOCKS_PER_SEC / seconds);
    journal.Remove();
    std::filesystem::remove_all(folder);
}
