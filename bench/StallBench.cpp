// The window thread's longest stall: a 1 ms probe timer on the window's
// thread notes the largest gap between its ticks while the window is used
// as a user would use it (a typed key every 10 ms, the device list opened
// every 50 ms) through two slow moments of the Linux platform:
// - "synth": the start-up opens the built-in synthesizer with the soundfont
//   given (on a JACK server of the benchmark's own), and the instruments
//   chosen meanwhile are queued for it (with FluidR3_GM each program change
//   loads samples from disk);
// - "instruments": the synthesizer open, one instrument chosen every 20 ms;
// - "play": then Play, which resets the open synthesizer;
// - "jack": the synthesizer plays through JACK, and the server is killed and
//   started again.
// Gaps count once the window's start-up has ended and it has been painted
// once (the first paint loads the fonts: 25 to 50 ms that belong to
// start-up, whatever the platform does).
// Usage: stall_bench SOUNDFONT RUNS. Prints "key value" lines: the median
// and range over the runs of each largest gap (stall_*) and longest single
// action (action_*), and of the gap a bare probe sees (stall_bare).
#include "DeviceCombo.h"
#include "Form1.h"
#include "JackServerProcess.h"
#include "LibraryLog.h"
#include "LinuxMidiPlatformAssembly.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Stall {
    double gap = 0;    // the probe's largest gap between two ticks, ms
    double action = 0; // the longest of the user's actions, ms
    Stall& operator|=(const Stall& other) {
        gap = std::max(gap, other.gap);
        action = std::max(action, other.action);
        return *this;
    }
};

// Runs the event loop for `ms` with the probe and the user's actions, once
// `ready` holds (the window's start-up has ended). The gap holds whatever
// the window's thread did meanwhile; the action's own time shows what a
// handler waited for even on a machine too busy for a clean gap.
Stall Measure(int ms, const std::function<bool()>& ready, const std::function<void(int tick)>& act) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = -1;
    qint64 longestGap = 0;
    qint64 longestAction = 0;
    int tick = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (last < 0 && !ready()) return;
        const qint64 now = clock.nsecsElapsed();
        if (last >= 0) longestGap = std::max(longestGap, now - last);
        last = now;
        if (act) act(tick++);
        longestAction = std::max(longestAction, clock.nsecsElapsed() - now);
    });
    probe.start();
    while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return {static_cast<double>(longestGap) / 1e6, static_cast<double>(longestAction) / 1e6};
}

// A typed key every 10 ms and the device list refreshed (as opening it
// does) every 50 ms; with `instruments`, four instruments chosen in the first
// 8 ms, while the synthesizer still opens.
std::function<void(int)> UserActions(Form1& window, bool instruments) {
    return [&window, instruments](int tick) {
        if (tick % 10 == 3) QTest::keyClick(&window, tick % 20 == 3 ? Qt::Key_5 : Qt::Key_6);
        if (tick % 50 == 25) emit window.findChild<DeviceCombo*>(QStringLiteral("ComDevies"))->aboutToOpen();
        if (instruments && tick < 8 && tick % 2 == 0) window.SelectInstrumentEntry(10 + tick * 3);
    };
}

std::unique_ptr<MidiPlatform> Platform(QApplication& app, const std::string& soundFont) {
    return CreateLinuxMidiPlatform(std::vector<std::filesystem::path>{soundFont}, {"jack"},
                                   [&app](std::function<void()> task) {
                                       QMetaObject::invokeMethod(&app, std::move(task), Qt::QueuedConnection);
                                   });
}

void PrintBox(const QString&, const QString& text) { std::fprintf(stderr, "box: %s\n", qUtf8Printable(text)); }

// Notes the window's first paint after start-up (the lists' texts drawn):
// the probe's next tick comes after it.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(const Form1& form) : form(form) {}
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override {
        const bool paint = event->type() == QEvent::Expose || event->type() == QEvent::UpdateRequest;
        if (paint && form.StartUpDone()) painted = true;
        return false;
    }

private:
    const Form1& form;
};

struct Window {
    Window(QApplication& app, const std::string& soundFont)
        : platform(Platform(app, soundFont)),
          form(*platform, QCoreApplication::applicationDirPath().toStdU16String(), PrintBox) {
        form.show();
        form.windowHandle()->installEventFilter(&firstPaint);
    }
    std::function<bool()> StartedUp() {
        return [this] { return form.StartUpDone() && firstPaint.painted; };
    }
    std::unique_ptr<MidiPlatform> platform;
    Form1 form;
    FirstPaint firstPaint{form};
};

// The start-up opens the synthesizer (loading the soundfont); instruments
// are chosen while it opens.
Stall SynthesizerOpening(QApplication& app, const std::string& soundFont) {
    Window window(app, soundFont);
    return Measure(3000, window.StartedUp(), UserActions(window.form, true));
}

// The synthesizer playing through JACK; the server killed and started again
// while the window goes on being used.
std::optional<Stall> JackServerComingBack(QApplication& app, const std::string& soundFont,
                                          JackServerProcess& server) {
    Window window(app, soundFont);
    Measure(2000, window.StartedUp(), UserActions(window.form, false));
    server.Kill();
    const auto always = [] { return true; };
    Stall stall = Measure(500, always, UserActions(window.form, false));
    std::string error;
    if (!server.Start(error)) return std::nullopt;
    stall |= Measure(1500, always, UserActions(window.form, false));
    return stall;
}

// The synthesizer open and ready; then the instrument list walked, one
// instrument every 20 ms, and then Play (which resets the synthesizer and
// chooses instrument 9) while the window goes on being used.
std::pair<Stall, Stall> InstrumentsAndPlay(QApplication& app, const std::string& soundFont) {
    Window window(app, soundFont);
    Measure(2000, window.StartedUp(), UserActions(window.form, false));
    const auto always = [] { return true; };
    const auto user = UserActions(window.form, false);
    const Stall walk = Measure(2000, always, [&](int tick) {
        user(tick);
        if (tick % 20 == 0) window.form.SelectInstrumentEntry(tick / 20 % 128);
    });
    auto* play = window.form.findChild<QPushButton*>(QStringLiteral("Command2"));
    const Stall played = Measure(1000, always, [&](int tick) {
        user(tick);
        if (tick == 10) play->click();
    });
    return {walk, played};
}

void Print(const std::string& key, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::printf("%s_median %.1f\n%s_range %.1f-%.1f\n", key.c_str(), values[values.size() / 2], key.c_str(),
                values.front(), values.back());
}

void Print(const std::string& key, const std::vector<Stall>& stalls) {
    std::vector<double> gaps, actions;
    for (const Stall& stall : stalls) {
        gaps.push_back(stall.gap);
        actions.push_back(stall.action);
    }
    Print("stall_" + key, gaps);
    Print("action_" + key, actions);
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: stall_bench SOUNDFONT RUNS\n");
        return 2;
    }
    library_log::Install();
    QApplication app(argc, argv);
    const std::string soundFont = argv[1];
    const int runs = std::max(1, std::atoi(argv[2]));
    JackServerProcess server;

    // Alternating runs, each with its own platform and server: the
    // soundfont's pages stay cached after the first, as they do for a user.
    std::vector<Stall> bare, synth, jack, walk, play;
    for (int run = 0; run < runs; ++run) {
        bare.push_back(Measure(1000, [] { return true; }, {}));
        std::string error;
        if (!server.Start(error)) {
            std::printf("stall_error %s\n", error.c_str());
            return 1;
        }
        synth.push_back(SynthesizerOpening(app, soundFont));
        const auto [walked, played] = InstrumentsAndPlay(app, soundFont);
        walk.push_back(walked);
        play.push_back(played);
        const std::optional<Stall> comingBack = JackServerComingBack(app, soundFont, server);
        server.Stop();
        if (!comingBack) {
            std::printf("stall_error the JACK server did not start again\n");
            return 1;
        }
        jack.push_back(*comingBack);
    }
    std::printf("stall_runs %d\n", runs);
    Print("bare", bare);
    Print("synth", synth);
    Print("instruments", walk);
    Print("play", play);
    Print("jack", jack);
    return 0;
}
