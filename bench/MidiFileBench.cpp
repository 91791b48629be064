// A MIDI file played through the window beside the song, both stamped where
// the words reach the device (the platform seam, the steady clock):
//
//   midifile_bench [SECONDS, default 12]
//
// The file: a note-on and note-off on channel 2 every 5 ms, a chord of four
// every 100 ms on channel 3, a tempo change every second. Each file message's
// error is taken against the player's start (its first message) plus its
// time; the song's steps against the first step's 150 ms grid; as the
// reference, the same precise wait with nothing to do (the system's timer
// floor, 1000 wakes 5 ms apart). Prints "name value" lines.

#include "Form1.h"
#include "MidiFileMenu.h"
#include "PreciseWait.h"
#include "RecordingMidiPlatform.h"
#include "StandardMidiFileWriter.h"
#include "WholeFile.h"

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace {

double NowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Stamp {
    double ms;
    std::uint32_t word;
};

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[static_cast<std::size_t>(std::ceil(p * static_cast<double>(v.size())) - 1)];
}

void Print(const char* name, const std::vector<double>& errors) {
    std::printf("%s_messages %zu\n%s_p50_ms %.3f\n%s_p99_ms %.3f\n%s_max_ms %.3f\n", name, errors.size(), name,
                Percentile(errors, 0.5), name, Percentile(errors, 0.99), name,
                errors.empty() ? 0 : *std::max_element(errors.begin(), errors.end()));
}

std::vector<MidiFileEvent> BenchFile(int seconds) {
    std::vector<MidiFileEvent> events;
    for (std::int64_t ms = 0; ms < seconds * 1000; ms += 5) {
        const auto note = static_cast<std::uint8_t>(40 + ms / 5 % 40);
        events.push_back({ms * 1000, 0x91, note, 80});
        events.push_back({ms * 1000 + 2500, 0x81, note, 0});
        if (ms % 100 == 0)
            for (std::uint8_t n : {60, 64, 67, 72}) events.push_back({ms * 1000, 0x92, n, 70});
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const MidiFileEvent& a, const MidiFileEvent& b) { return a.microseconds < b.microseconds; });
    return events;
}

// The reference: the same precise wait with nothing to do, 5 ms apart on a
// grid, on this system in this run; how late each wake is.
std::vector<double> TimerFloor(int waits) {
    PreciseWait wait;
    wait.BeginFineWaits();
    std::vector<double> late;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 1; i <= waits; ++i) {
        const auto deadline = start + std::chrono::milliseconds(5 * i);
        wait.Until(deadline);
        late.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - deadline).count());
    }
    wait.EndFineWaits();
    return late;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 12;
    QTemporaryDir folder;
    for (const char* name : {"tdhao.txt", "genmidi.txt", "haap.txt"})
        std::filesystem::copy_file(std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / name,
                                   std::filesystem::path(folder.path().toStdString()) / name);
    const std::vector<MidiFileEvent> file = BenchFile(seconds);
    const std::string fileName = folder.filePath("bench.mid").toStdString();
    if (WriteWholeFile(fileName, StandardMidiFile(file))) return 1;

    // Every word is taken and stamped as it arrives.
    RecordingMidiPlatform platform;
    std::mutex stampLock;
    std::vector<Stamp> platformStamps;
    platform.onSend = [&](std::uint32_t word) {
        const double now = NowMs();
        const std::lock_guard guard(stampLock);
        platformStamps.push_back({now, word});
    };
    Form1 window(platform, folder.path().toStdString(), [](const QString&, const QString& text) {
        std::fprintf(stderr, "box: %s\n", text.toLocal8Bit().constData());
    });
    window.show();
    QTimer::singleShot(500, [&] {
        window.findChild<QPushButton*>(QStringLiteral("Command2"))->click();
        {
            const std::lock_guard guard(stampLock);
            platformStamps.clear();
        }
        window.Files().PlayFile(QString::fromStdString(fileName));
    });
    QTimer::singleShot(500 + seconds * 1000 + 500, [&] { app.quit(); });
    app.exec();
    window.Files().StopPlaying();
    window.SongTimer().Stop();

    std::vector<Stamp> stamps;
    {
        const std::lock_guard guard(stampLock);
        stamps = platformStamps;
    }
    // The file's messages (channels 2 and 3) in order against the file's times.
    std::vector<double> fileErrors;
    std::size_t next = 0;
    double start = -1;
    for (const Stamp& stamp : stamps) {
        const int channel = stamp.word & 0x0F;
        if ((channel != 1 && channel != 2) || (stamp.word & 0xF0) == 0xB0 || next >= file.size()) continue;
        const double due = static_cast<double>(file[next].microseconds) / 1000;
        if (start < 0) start = stamp.ms - due;
        fileErrors.push_back(std::abs(stamp.ms - (start + due)));
        ++next;
    }
    // The song's steps: the first note-on on channel 0 of each step.
    std::vector<double> steps;
    for (const Stamp& stamp : stamps)
        if ((stamp.word & 0xFF) == 0x90 && (stamp.word >> 16) != 0 && (steps.empty() || stamp.ms - steps.back() > 75))
            steps.push_back(stamp.ms);
    std::vector<double> songErrors;
    for (std::size_t i = 1; i < steps.size(); ++i) {
        const double n = std::round((steps[i] - steps.front()) / 150);
        songErrors.push_back(std::abs(steps[i] - (steps.front() + n * 150)));
    }
    Print("file", fileErrors);
    Print("song", songErrors);
    Print("timer_floor", TimerFloor(1000));
    std::printf("file_messages_expected %zu\n", file.size());
    return 0;
}
