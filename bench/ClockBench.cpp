// The song clock's steps where the words reach the device, stamped at the
// platform seam with CLOCK_MONOTONIC, while the window's thread is kept busy:
//
//   clock_bench alone | stalls | popup | box | floor | wake | late | all  [RUNS]
//
// "stalls" blocks the window's thread for 50 ms every 200 ms (each stall
// measured); "popup" opens the instrument list and walks it with the arrow
// keys all through the song; "box" holds a modal message box up over it.
// Each step's error is taken against the grid of the first step (t_first +
// n x 150 ms); the drift is the median error of the last ten steps less that
// of the first ten. The clock thread's own wake-up, against its deadline,
// tells a late wake (the system's scheduling) from a late path to the
// device. "floor" is the machine's own: the same clock with nothing to do,
// 5000 wakes 2 ms apart, no window. "late" holds one step 400 ms at the
// device (as a step waiting for a lock) and prints the gaps between the
// note steps that follow it; "wake" holds one 14 ms (as Wine's timer wakes
// late every few dozen steps), after which the song is back on its grid: its
// drift is the rest of the song's offset against the grid. Prints "name
// value" lines.

#include "Form1.h"
#include "MidiPlatformFactory.h"
#include "RecordingMidiPlatform.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double PeriodMs = 150;

double NowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// How long after `deadline` it is now, in ms: the clock thread's wake.
double WakeAfter(SongClock::TimePoint deadline) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - deadline).count();
}

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[static_cast<std::size_t>(std::ceil(p * static_cast<double>(v.size())) - 1)];
}

struct RunFigures {
    std::vector<double> errors; // |error| of each step after the first, ms
    double drift = 0;
    double firstAfterClick = 0;
    std::vector<double> stalls;
    std::vector<double> wakes; // the clock thread's wake-up after each deadline, ms
    std::vector<double> gapsAfterStall; // between the note steps after the held one, ms
};

// The first note-on of each step: the two of a step come within a fraction
// of a millisecond.
std::vector<double> StepStamps(const std::vector<double>& stamps) {
    std::vector<double> steps;
    for (double stamp : stamps)
        if (steps.empty() || stamp - steps.back() > PeriodMs / 2) steps.push_back(stamp);
    return steps;
}

// A note step sends two note-ons within a fraction of a millisecond; the
// first of each pair marks the step.
RunFigures Figures(const std::vector<double>& stamps, double click) {
    RunFigures figures;
    std::vector<double> steps;
    for (double stamp : stamps)
        if (steps.empty() || stamp - steps.back() > PeriodMs / 2) steps.push_back(stamp);
    if (steps.empty()) return figures;
    figures.firstAfterClick = steps.front() - click;
    std::vector<double> signedErrors;
    for (double stamp : steps) {
        const double n = std::round((stamp - steps.front()) / PeriodMs);
        signedErrors.push_back(stamp - (steps.front() + n * PeriodMs));
    }
    for (std::size_t i = 1; i < signedErrors.size(); ++i) figures.errors.push_back(std::abs(signedErrors[i]));
    // Medians, so that one late step among the ten does not count as drift.
    const std::size_t tenth = std::min<std::size_t>(10, signedErrors.size() / 2);
    const std::vector<double> head(signedErrors.begin(), signedErrors.begin() + static_cast<std::ptrdiff_t>(tenth));
    const std::vector<double> tail(signedErrors.end() - static_cast<std::ptrdiff_t>(tenth), signedErrors.end());
    figures.drift = tenth ? Percentile(tail, 0.5) - Percentile(head, 0.5) : 0;
    return figures;
}

RunFigures PlayOnce(const std::filesystem::path& directory, const std::string& mode) {
    // Every word is taken; the note-ons are stamped as they arrive. "late"
    // and "wake": the fifth note step's first note reaches the device 400 or
    // 14 ms late, as one that waited for a lock or woke late.
    RecordingMidiPlatform platform;
    std::mutex stampLock;
    std::vector<double> noteOnStamps;
    const std::size_t stallAtNoteOn = mode == "late" || mode == "wake" ? 9 : 0;
    const auto hold = std::chrono::milliseconds(mode == "late" ? 400 : 14);
    double stalledAt = 0;
    platform.onSend = [&](std::uint32_t word) {
        const double now = NowMs();
        if ((word & 0xF0) == 0x90 && (word >> 16) != 0) {
            const std::lock_guard guard(stampLock);
            if (noteOnStamps.size() + 1 == stallAtNoteOn) {
                std::this_thread::sleep_for(hold);
                stalledAt = NowMs();
                noteOnStamps.push_back(stalledAt);
                return;
            }
            noteOnStamps.push_back(now);
        }
    };
    Form1 window(platform, directory, [](const QString& title, const QString& text) {
        std::fprintf(stderr, "box: %s: %s\n", qPrintable(title), qPrintable(text));
    });
    window.show();
    auto* play = window.findChild<QPushButton*>(QStringLiteral("Command2"));
    auto* sounds = window.findChild<QComboBox*>(QStringLiteral("ComSounds"));
    while (!window.StartUpDone()) QApplication::processEvents(QEventLoop::AllEvents, 10);

    RunFigures figures;
    std::mutex wakeLock;
    window.SongTimer().SetDeadlineWatch([&](SongClock::TimePoint deadline) {
        const double late = WakeAfter(deadline);
        const std::lock_guard guard(wakeLock);
        figures.wakes.push_back(late);
    });
    QTimer stall;
    stall.setTimerType(Qt::PreciseTimer);
    stall.setInterval(200);
    QObject::connect(&stall, &QTimer::timeout, [&] {
        const double from = NowMs();
        while (NowMs() - from < 50) {
        }
        figures.stalls.push_back(NowMs() - from);
    });
    QTimer browse;
    browse.setInterval(40);
    int down = 0;
    QObject::connect(&browse, &QTimer::timeout, [&] {
        if (!sounds->view()->isVisible()) sounds->showPopup();
        const auto key = (down++ / 20) % 2 ? Qt::Key_Up : Qt::Key_Down;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(sounds->view(), &press);
    });

    const double click = NowMs();
    play->click();
    if (mode == "stalls") stall.start();
    if (mode == "popup") browse.start();
    if (mode == "box") {
        QTimer::singleShot(200, &window, [&] {
            QMessageBox box(QMessageBox::NoIcon, QStringLiteral("box"), QStringLiteral("up"), QMessageBox::Ok, &window);
            QTimer songEnd;
            QObject::connect(&songEnd, &QTimer::timeout, [&] {
                if (play->isEnabled()) box.done(0);
            });
            songEnd.start(20);
            box.exec();
        });
    }
    while (!play->isEnabled()) QApplication::processEvents(QEventLoop::AllEvents, 5);
    stall.stop();
    browse.stop();
    sounds->hidePopup();

    const std::lock_guard guard(stampLock);
    RunFigures measured = Figures(noteOnStamps, click);
    if (stalledAt > 0) {
        const std::vector<double> steps = StepStamps(noteOnStamps);
        for (std::size_t i = 1; i < steps.size(); ++i)
            if (steps[i - 1] >= stalledAt) measured.gapsAfterStall.push_back(steps[i] - steps[i - 1]);
    }
    measured.stalls = figures.stalls;
    const std::lock_guard wakesGuard(wakeLock);
    measured.wakes = figures.wakes;
    return measured;
}

// The clock's wake-ups with no window and no step work: what the system's
// scheduling alone allows (a virtual machine's vCPU may be away for ms).
void PrintFloor() {
    constexpr int Wakes = 5000;
    std::vector<double> wakes;
    wakes.reserve(Wakes);
    SongClock clock([&] { return wakes.size() < Wakes; }, std::chrono::milliseconds(2));
    clock.SetDeadlineWatch([&](SongClock::TimePoint deadline) { wakes.push_back(WakeAfter(deadline)); });
    clock.Start();
    while (clock.Running()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    clock.Stop();
    const auto over = std::count_if(wakes.begin(), wakes.end(), [](double late) { return late > 1.0; });
    std::printf("clock_floor_wakes %zu\n", wakes.size());
    std::printf("clock_floor_wake_p99_ms %.3f\n", Percentile(wakes, 0.99));
    std::printf("clock_floor_wake_p999_ms %.3f\n", Percentile(wakes, 0.999));
    std::printf("clock_floor_wake_max_ms %.3f\n", Percentile(wakes, 1.0));
    std::printf("clock_floor_wakes_over_1ms %zd\n", static_cast<std::ptrdiff_t>(over));
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const std::string which = argc > 1 ? argv[1] : "all";
    const int runs = argc > 2 ? std::stoi(argv[2]) : 2;
    const std::filesystem::path directory = QCoreApplication::applicationDirPath().toStdU16String();

    if (which == "all" || which == "floor") PrintFloor();
    for (const std::string mode : {"alone", "stalls", "popup", "box", "wake", "late"}) {
        if (which != "all" && which != mode) continue;
        std::vector<double> errors, drifts, firsts, stalls, wakes, gaps;
        for (int run = 0; run < runs; ++run) {
            const RunFigures f = PlayOnce(directory, mode);
            errors.insert(errors.end(), f.errors.begin(), f.errors.end());
            drifts.push_back(std::abs(f.drift));
            firsts.push_back(f.firstAfterClick);
            stalls.insert(stalls.end(), f.stalls.begin(), f.stalls.end());
            wakes.insert(wakes.end(), f.wakes.begin(), f.wakes.end());
            gaps.insert(gaps.end(), f.gapsAfterStall.begin(), f.gapsAfterStall.end());
            if (!f.gapsAfterStall.empty()) {
                std::printf("clock_%s_first_gaps_after_stall_ms", mode.c_str());
                for (std::size_t i = 0; i < f.gapsAfterStall.size() && i < 6; ++i)
                    std::printf(" %.1f", f.gapsAfterStall[i]);
                std::printf("\n");
            }
        }
        if (mode == "late") {
            // Goal: no two note steps closer than 140 ms (one period less the jitter).
            std::printf("clock_late_min_gap_after_stall_ms %.1f (goal >= 140)\n", Percentile(gaps, 0.0001));
            continue;
        }
        std::printf("clock_%s_steps %zu\n", mode.c_str(), errors.size());
        std::printf("clock_%s_p50_ms %.3f\n", mode.c_str(), Percentile(errors, 0.5));
        std::printf("clock_%s_p99_ms %.3f\n", mode.c_str(), Percentile(errors, 0.99));
        std::printf("clock_%s_max_ms %.3f\n", mode.c_str(), Percentile(errors, 1.0));
        std::printf("clock_%s_wake_p99_ms %.3f\n", mode.c_str(), Percentile(wakes, 0.99));
        // Goal: 0, the song back on its grid after any step late by less than a period.
        std::printf("clock_%s_drift_ms %.3f (goal 0: the grid kept)\n", mode.c_str(), Percentile(drifts, 1.0));
        std::printf("clock_%s_first_after_click_ms %.1f\n", mode.c_str(), Percentile(firsts, 0.5));
        if (!stalls.empty())
            std::printf("clock_%s_stalls %zu of %.1f ms median\n", mode.c_str(), stalls.size(), Percentile(stalls, 0.5));
    }
    return 0;
}
