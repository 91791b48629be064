// A keyboard's note through the program's MIDI input to a JACK output: a peer
// in a process of its own (tests/midiin/linux/InputPeer.cpp) plays notes 20 ms
// apart into the window's input, a stamping peer receives what the window
// sends on its JACK port; both stamp with CLOCK_MONOTONIC in their process
// callbacks. With the window idle, and with its instrument list browsed. The
// reference, in the same run and on the same server: a bare RtMidi thru (an
// RtMidiIn callback that sends to an RtMidiOut), what any RtMidi program
// that passes input on does.
//   input_bench PEER [NOTES] [PERIOD]

#include "Form1.h"
#include "JackServerProcess.h"
#include "LinuxMidiPlatformAssembly.h"
#include "MidiInputMenu.h"
#include "PeerProcess.h"
#include "RtMidiInputSystem.h"
#include "StampingPeer.h"

#include <QApplication>
#include <QComboBox>
#include <QAbstractItemView>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <jack/jack.h>
#include <rtmidi/RtMidi.h>

#include <algorithm>
#include <map>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Figures {
    double median = 0, p99 = 0, max = 0;
    std::size_t count = 0, lost = 0;
};

struct Sent {
    int note = 0, velocity = 0;
    double at = 0;
};

// Each note-on the peer wrote, found among those that arrived by its note
// and velocity (together unique within a run).
Figures Delays(const std::vector<Sent>& sent, const StampingPeer& stamp, std::size_t from) {
    std::map<std::pair<int, int>, double> arrived;
    for (std::size_t i = from; i < stamp.Count(); ++i) {
        const auto& e = stamp.At(i);
        if ((e.bytes[0] & 0xF0) == 0x90) arrived.emplace(std::pair<int, int>(e.bytes[1], e.bytes[2]), e.at);
    }
    std::vector<double> delays;
    Figures f;
    for (const Sent& s : sent) {
        const auto found = arrived.find({s.note, s.velocity});
        if (found == arrived.end()) {
            ++f.lost;
        } else {
            delays.push_back((found->second - s.at) * 1e3);
        }
    }
    f.count = delays.size();
    if (delays.empty()) return f;
    std::sort(delays.begin(), delays.end());
    f.median = delays[delays.size() / 2];
    f.p99 = delays[std::min(delays.size() - 1, static_cast<std::size_t>(delays.size() * 0.99))];
    f.max = delays.back();
    return f;
}

std::vector<Sent> Stamps(PeerProcess& peer) {
    std::vector<Sent> stamps;
    peer.Send("stamps");
    for (const std::string& line : peer.LinesUntil("end")) {
        Sent s;
        if (std::sscanf(line.c_str(), "%d %d %lf", &s.note, &s.velocity, &s.at) == 3) stamps.push_back(s);
    }
    return stamps;
}

void Print(const char* what, const Figures& f) {
    std::printf("%-46s %5zu notes (%zu lost)  median %6.3f ms  p99 %6.3f ms  max %6.3f ms\n", what, f.count, f.lost,
                f.median, f.p99, f.max);
}

// Plays `notes` into whatever listens to the peer and waits until they arrived.
Figures Measure(PeerProcess& peer, StampingPeer& stamp, int notes, const std::function<void()>& whileWaiting) {
    const std::size_t from = stamp.Count();
    peer.Send("notes " + std::to_string(notes) + " 20");
    const double until = StampingPeer::Now() + notes * 0.030 + 3;
    while (StampingPeer::Now() < until) {
        whileWaiting();
        std::size_t ons = 0;
        for (std::size_t i = from; i < stamp.Count(); ++i) ons += (stamp.At(i).bytes[0] & 0xF0) == 0x90;
        if (ons >= static_cast<std::size_t>(notes)) break;
    }
    return Delays(Stamps(peer), stamp, from);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: input_bench PEER [NOTES] [PERIOD]\n");
        return 2;
    }
    const std::string peerProgram = argv[1];
    const int notes = argc > 2 ? std::stoi(argv[2]) : 1000;
    const int period = argc > 3 ? std::stoi(argv[3]) : 32;
    setenv("JACK_NO_START_SERVER", "1", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);

    JackServerProcess server(JackServerProcess::Options{"tonwick-input-bench", period, false});
    std::string error;
    if (!server.Start(error)) {
        std::fprintf(stderr, "jackd: %s\n", error.c_str());
        return 1;
    }
    StampingPeer stamp("stamp");
    PeerProcess player(peerProgram, "player");
    if (!stamp.Ok() || !player.Expect("ready")) return 1;

    // The reference: a bare RtMidi thru between the same two peers.
    Figures thru;
    {
        RtMidiOut out(RtMidi::UNIX_JACK, "thru-out");
        RtMidiIn in(RtMidi::UNIX_JACK, "thru-in");
        for (unsigned i = 0; i < out.getPortCount(); ++i)
            if (out.getPortName(i) == stamp.PortName()) out.openPort(i);
        in.setCallback(
            [](double, std::vector<unsigned char>* message, void* to) {
                static_cast<RtMidiOut*>(to)->sendMessage(message);
            },
            &out);
        for (unsigned i = 0; i < in.getPortCount(); ++i)
            if (in.getPortName(i) == "player:out") in.openPort(i);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        thru = Measure(player, stamp, notes, [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); });
    }

    // The window over the Linux platform, its output on the stamping peer.
    QTemporaryDir directory;
    for (const char* name : {"tdhao.txt", "genmidi.txt", "haap.txt"})
        QFile::copy(QCoreApplication::applicationDirPath() + "/" + name, directory.filePath(name));
    auto platform = CreateLinuxMidiPlatform(std::vector<std::filesystem::path>{}, {},
                                            [&app](std::function<void()> task) {
                                                QMetaObject::invokeMethod(&app, std::move(task), Qt::QueuedConnection);
                                            });
    Form1 window(*platform, directory.path().toStdString(), [](const QString&, const QString& text) {
        std::fprintf(stderr, "box: %s\n", qPrintable(text));
    });
    window.show();
    while (!window.StartUpDone()) QApplication::processEvents(QEventLoop::AllEvents, 10);
    auto* devices = window.findChild<QComboBox*>(QStringLiteral("ComDevies"));
    const int device = devices->findText(QString::fromStdString(stamp.PortName()));
    if (device < 0) {
        std::fprintf(stderr, "the stamping peer is not listed\n");
        return 1;
    }
    window.SelectDeviceEntry(device);
    MidiInputs& inputs = window.Inputs().Inputs();
    inputs.UseSystem([](std::string&) { return std::make_unique<RtMidiInputSystem>(); });
    inputs.Open("player:out");
    inputs.WaitUntilIdle();
    const double settle = StampingPeer::Now() + 0.5;
    while (StampingPeer::Now() < settle) QApplication::processEvents(QEventLoop::AllEvents, 10);

    const auto idleLoop = [] { QApplication::processEvents(QEventLoop::AllEvents, 5); };
    const Figures idle = Measure(player, stamp, notes, idleLoop);

    auto* sounds = window.findChild<QComboBox*>(QStringLiteral("ComSounds"));
    QTimer browse;
    browse.setInterval(40);
    int down = 0;
    QObject::connect(&browse, &QTimer::timeout, [&] {
        if (!sounds->view()->isVisible()) sounds->showPopup();
        const auto key = (down++ / 20) % 2 ? Qt::Key_Up : Qt::Key_Down;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(sounds->view(), &press);
    });
    browse.start();
    const Figures busy = Measure(player, stamp, notes, idleLoop);
    browse.stop();
    sounds->hidePopup();

    std::printf("JACK period %d frames at 48 kHz (%.3f ms); goal: p99 under 1 ms at a JACK output\n", period,
                period / 48.0);
    Print("reference: bare RtMidi thru", thru);
    Print("input to JACK output, window idle", idle);
    Print("input to JACK output, instrument list browsed", busy);
    window.close();
    return 0;
}
