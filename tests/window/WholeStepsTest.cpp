// A song plays on its clock while the window's thread chooses devices and
// instruments, strikes with the pointer and types keys: each of them is one
// step among the song's, so a song step's messages reach one device whole.
#include "WindowFixture.h"

#include "PianoKeyboard.h"

#include <QPushButton>

#include <QThread>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

namespace {

// Sends from the clock's thread take a while, as a busy synthesizer's do,
// so a choice that does not wait for the step would land inside it.
struct SlowStepPlatform : RecordingMidiPlatform {
    QThread* windowThread = QThread::currentThread();
    MidiResult ShortMessage(MidiHandle handle, std::uint32_t word) override {
        if (QThread::currentThread() != windowThread) std::this_thread::sleep_for(std::chrono::microseconds(300));
        return RecordingMidiPlatform::ShortMessage(handle, word);
    }
};

constexpr std::uint32_t On(int note) { return 0x90u | static_cast<std::uint32_t>(note) << 8 | 63u << 16; }
constexpr std::uint32_t Off(int note) { return 0x80u | static_cast<std::uint32_t>(note) << 8; }

// Song value 3 at Play's transpose (32): keys 10 and 34.
constexpr int Low = 3 + 7 + 32;
constexpr int High = 3 + 31 + 32;

TEST_F(WindowFixture, EverySongStepReachesOneDeviceWholeWhileTheWindowActs) {
    QByteArray song;
    for (int line = 0; line < 300; ++line) song += "3\r\n";
    WriteDataFile("haap.txt", song + "End\r\n");
    SlowStepPlatform slow;
    slow.devices = platform.devices;
    Open(slow);
    window->SongTimer().SetPeriod(std::chrono::milliseconds(2));
    slow.Forget();

    auto* play = Find<QPushButton>("Command2");
    QTest::mouseClick(play, Qt::LeftButton);
    auto* board = Find<PianoKeyboard>("Picture1");
    int round = 0;
    while (!play->isEnabled() && round < 5000) {
        switch (round++ % 5) {
        case 0: window->SelectDeviceEntry(1 + round % 2); break;
        case 1: window->SelectInstrumentEntry(round % 20); break;
        case 2: QTest::mouseClick(board, Qt::LeftButton, {}, QPoint(5, 60)); break; // key 0
        case 3: QTest::keyClick(board, Qt::Key_Q); break;
        case 4: window->SelectDeviceEntry(0); break;
        }
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return play->isEnabled(); }, 10000));

    const std::vector<RecordingMidiPlatform::Sent>& sent = slow.sent;
    int steps = 0;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        if (sent[i].word != On(Low)) continue;
        ++steps;
        ASSERT_LT(i + 2, sent.size());
        const RecordingMidiPlatform::Sent rest[] = {{sent[i].handle, Off(Low)}, {sent[i].handle, On(High)}};
        EXPECT_EQ(sent[i + 1], rest[0]) << "step " << steps << " split at its note-off";
        EXPECT_EQ(sent[i + 2], rest[1]) << "step " << steps << " split before its second note";
    }
    EXPECT_GE(steps, 1);
    EXPECT_GT(round, 5) << "the window acted while the song played";
    window.reset(); // before the platform it plays on
}

// Whether the striking lock was held while the platform was called: a
// thread of the probe's own takes a snapshot of the performance, which needs
// that lock, and must not get it before the call has returned.
struct LockProbePlatform : RecordingMidiPlatform {
    std::function<bool(std::uint32_t word)> probeAt; // which call to probe; an open is word 0
    std::function<void()> takeSnapshot;
    std::future<void> snapshot;
    bool snapshotDuringCall = false;

    void Probe(std::uint32_t word) {
        if (!probeAt || !probeAt(word) || snapshot.valid()) return;
        snapshot = std::async(std::launch::async, takeSnapshot);
        snapshotDuringCall = snapshot.wait_for(std::chrono::milliseconds(50)) == std::future_status::ready;
    }
    MidiResult Open(int id, MidiHandle& handle) override {
        Probe(0);
        return RecordingMidiPlatform::Open(id, handle);
    }
    MidiResult ShortMessage(MidiHandle handle, std::uint32_t word) override {
        Probe(word);
        return RecordingMidiPlatform::ShortMessage(handle, word);
    }
};

TEST_F(WindowFixture, ChoosingADeviceOrAnInstrumentHoldsTheStrikingLock) {
    const struct {
        const char* name;
        std::function<bool(std::uint32_t)> probeAt;
        std::function<void(Form1&)> choose;
    } choices[] = {
        {"device", [](std::uint32_t word) { return word == 0; }, [](Form1& w) { w.SelectDeviceEntry(2); }},
        {"instrument", [](std::uint32_t word) { return (word & 0xF0) == 0xC0; },
         [](Form1& w) { w.SelectInstrumentEntry(5); }},
    };
    for (const auto& c : choices) {
        SCOPED_TRACE(c.name);
        LockProbePlatform probe;
        probe.devices = platform.devices;
        Open(probe);
        probe.takeSnapshot = [this] { (void)window->Performance(); };
        probe.probeAt = c.probeAt;
        c.choose(*window);
        ASSERT_TRUE(probe.snapshot.valid()) << "the call was not made";
        probe.snapshot.get();
        EXPECT_FALSE(probe.snapshotDuringCall) << "the striking lock was free during the call";
        window.reset();
    }
}

} // namespace
