// A press on an on-screen key to its note-on word reaching the MIDI
// platform, through the real window (offscreen Qt), p50 and p99.

#include "Form1.h"
#include "PianoKeyboard.h"
#include "RecordingMidiPlatform.h"

#include <QApplication>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The argc and argv are static because QApplication keeps referring to them; the environment
// variable must be set before the single static application is constructed on the first call.
QApplication& Application() {
    static int argc = 1;
    static char name[] = "midi_bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

void BM_PointerPressToPlatformWord(benchmark::State& state) {
    Application();
    // The moment a note-on reaches the platform.
    RecordingMidiPlatform platform;
    Clock::time_point noteOnAt{};
    // Runs inside the platform's send, so the stamp is taken when the word arrives, and only for
    // note-on status bytes on any channel.
    platform.onSend = [&noteOnAt](std::uint32_t word) {
        if ((word & 0xF0) == 0x90) noteOnAt = Clock::now();
    };
    Form1 window(platform, QCoreApplication::applicationDirPath().toStdString(), [](const QString&, const QString&) {});
    window.show();
    auto* keyboard = window.findChild<PianoKeyboard*>(QStringLiteral("Picture1"));
    if (!keyboard) {
        state.SkipWithError("no keyboard");
        return;
    }
    std::vector<double> micros;
    int key = 0;
    for (auto _ : state) {
        const QPoint at = PianoKeyboard::KeyRect(key).center();
        key = (key + 1) % PianoKeyboard::KeyCount; // a new key each time: no restrike rule in the way
        QMouseEvent press(QEvent::MouseButtonPress, at, keyboard->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, keyboard->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        const Clock::time_point start = Clock::now();
        QApplication::sendEvent(keyboard, &press);
        // Read right after sendEvent returns, so the sample counts only the press handling that
        // finished within that call.
        micros.push_back(std::chrono::duration<double, std::micro>(noteOnAt - start).count());
        // The release is untimed so that only the press path enters the figure.
        state.PauseTiming();
        QApplication::sendEvent(keyboard, &release);
        state.ResumeTiming();
    }
    state.counters["p50_us"] = Percentile(micros, 0.50);
    state.counters["p99_us"] = Percentile(micros, 0.99);
}
// A fixed count gives every run the same number of samples for the percentiles.
BENCHMARK(BM_PointerPressToPlatformWord)->Iterations(20000);

} // namespace
