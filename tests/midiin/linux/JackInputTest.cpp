// A keyboard's input through a real JACK server of the test's own: peers in
// processes of their own play into the program's inputs, the output goes to
// a stamping peer through the Linux platform's JACK port, and the take
// records what was played.

#include "JackServerProcess.h"
#include "LinuxMidiPlatformAssembly.h"
#include "MidiInputs.h"
#include "MidiNoteOutput.h"
#include "MidiOut.h"
#include "PeerProcess.h"
#include "PerformanceInputStage.h"
#include "Recorder.h"
#include "RtMidiInputSystem.h"
#include "SharedPerformance.h"
#include "StampingPeer.h"
#include "Waiting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Messages = std::vector<std::vector<int>>;

bool Listed(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The program's side: the output on the stamping peer's port, the striking
// lock, and the inputs over RtMidi.
struct JackInput : testing::Test {
    JackServerProcess server;
    std::unique_ptr<StampingPeer> stamp;
    std::unique_ptr<MidiPlatform> platform;
    std::vector<std::string> reports;
    std::unique_ptr<MidiOut> midi;
    std::unique_ptr<MidiNoteOutput> notes;
    std::unique_ptr<SharedPerformance> performance;
    std::unique_ptr<PerformanceInputStage> stage;
    Recorder recorder;
    std::mutex failuresLock;
    std::vector<MidiInputs::Failure> failures;
    std::unique_ptr<MidiInputs> inputs;

    void SetUp() override {
        std::string error;
        ASSERT_TRUE(server.Start(error)) << error;
        stamp = std::make_unique<StampingPeer>("stamp");
        ASSERT_TRUE(stamp->Ok());
        platform = CreateLinuxMidiPlatform(std::vector<std::filesystem::path>{}, {});
        midi = std::make_unique<MidiOut>(*platform, [this](const std::string& text) { reports.push_back(text); });
        midi->SetSendTap([this](std::uint8_t s, std::uint8_t d1, std::uint8_t d2) { recorder.Sent(s, d1, d2); });
        notes = std::make_unique<MidiNoteOutput>(*midi);
        performance = std::make_unique<SharedPerformance>(*notes);
        performance->SetTranspose(InputTransposeOrigin);
        stage = std::make_unique<PerformanceInputStage>(*performance, *midi);
        OpenOutput();
        inputs = std::make_unique<MidiInputs>(
            [](std::string&) { return std::make_unique<RtMidiInputSystem>(); }, *stage,
            [this](const MidiInputs::Failure& failure) {
                const std::lock_guard guard(failuresLock);
                failures.push_back(failure);
            },
            [] {}, 100ms);
    }

    void TearDown() override {
        inputs.reset();
        if (midi) midi->CloseDevice();
    }

    void OpenOutput() {
        const int count = platform->DeviceCount();
        for (int id = 0; id < count; ++id) {
            std::string name;
            if (platform->DeviceName(id, name) == midi_result::NoError && name == stamp->PortName()) {
                ASSERT_TRUE(midi->OpenDevice(static_cast<std::int16_t>(id)));
                return;
            }
        }
        FAIL() << "the stamping peer's port is not listed";
    }

    std::unique_ptr<PeerProcess> StartPeer(const std::string& name) {
        auto peer = std::make_unique<PeerProcess>(TONWICK_INPUT_PEER, name);
        EXPECT_TRUE(peer->Expect("ready"));
        return peer;
    }

    // Lists the inputs and turns `name` on; true once it is connected.
    bool TurnOn(const std::string& name) {
        inputs->Refresh();
        inputs->WaitUntilIdle();
        if (!Listed(inputs->Listed(), name)) return false;
        inputs->Open(name);
        inputs->WaitUntilIdle();
        return inputs->TurnedOn().count(name) == 1;
    }

    std::vector<MidiInputs::Failure> Failures() {
        const std::lock_guard guard(failuresLock);
        return failures;
    }

    // The end as Power makes it: the inputs stop and let go, the device closes.
    void Power() {
        inputs->Silence();
        midi->CloseDevice();
    }
};

TEST_F(JackInput, PlaysWhatAPeerPlaysFilteredAndTransposedAndNeverListsOurOwnOutput) {
    auto player = StartPeer("player");
    inputs->Refresh();
    inputs->WaitUntilIdle();
    const std::vector<std::string> names = inputs->Listed();
    EXPECT_TRUE(Listed(names, "player:out"));
    for (const std::string& name : names) EXPECT_EQ(name.rfind("tonwick", 0), std::string::npos) << name;
    ASSERT_TRUE(TurnOn("player:out"));

    recorder.Start();
    const std::size_t before = stamp->Count();
    for (const char* line : {"c0 05", "b0 00 01", "90 3c 65", "f8", "b1 40 7f", "e0 00 50", "d0 30", "b0 01 22",
                             "b0 0b 50", "b0 07 10", "80 3c 00"})
        player->Send(line);
    ASSERT_TRUE(player->Sync());
    ASSERT_TRUE(WaitUntil([&] { return stamp->Count() >= before + 7; }, 10s));
    performance->SetTranspose(InputTransposeOrigin + 2);
    player->Send("90 40 30");
    player->Send("80 40 00");
    ASSERT_TRUE(player->Sync());
    const Messages expected = {{0x90, 60, 0x65}, {0xB0, 64, 127}, {0xE0, 0, 0x50}, {0xD0, 0x30}, {0xB0, 1, 0x22},
                               {0xB0, 11, 0x50}, {0x80, 60, 0}, {0x90, 66, 0x30}, {0x80, 66, 0}};
    ASSERT_TRUE(WaitUntil([&] { return stamp->Count() >= before + expected.size(); }, 10s));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(stamp->Messages(before), expected);

    // Recorded like everything else the program sends, in order.
    recorder.Stop();
    Messages take;
    for (const MidiFileEvent& event : recorder.Take()) {
        Messages one = {{event.status, event.data1, event.data2}};
        if ((event.status & 0xF0) == 0xD0) one[0].pop_back();
        take.push_back(one[0]);
    }
    ASSERT_GE(take.size(), expected.size());
    EXPECT_EQ(Messages(take.end() - static_cast<long>(expected.size()), take.end()), expected);
    EXPECT_TRUE(reports.empty());
}

TEST_F(JackInput, AVanishedPeerIsReportedOnceAndTheOtherPlaysOn) {
    auto player = StartPeer("player");
    auto other = StartPeer("other");
    ASSERT_TRUE(TurnOn("player:out"));
    ASSERT_TRUE(TurnOn("other:out"));
    player->Send("90 3c 40");
    player->Send("b0 40 7f");
    ASSERT_TRUE(player->Sync());
    ASSERT_TRUE(WaitUntil([&] { return !stamp->Silent(); }, 10s));

    player->Kill();
    ASSERT_TRUE(WaitUntil([&] { return !Failures().empty(); }, 10s));
    std::this_thread::sleep_for(400ms); // several looks later: still one
    ASSERT_EQ(Failures().size(), 1u);
    EXPECT_EQ(Failures()[0].input, "player:out");
    EXPECT_TRUE(Failures()[0].vanished);
    EXPECT_FALSE(Failures()[0].text.empty());
    // What it held is let go.
    ASSERT_TRUE(WaitUntil([&] { return stamp->Silent(); }, 10s));

    const std::size_t before = stamp->Count();
    other->Send("90 3e 40");
    ASSERT_TRUE(other->Sync());
    ASSERT_TRUE(WaitUntil([&] { return stamp->Count() > before; }, 10s));
    EXPECT_EQ(stamp->Messages(before).front(), (std::vector<int>{0x90, 62, 0x40}));
    EXPECT_EQ(inputs->TurnedOn(), (std::set<std::string>{"other:out"}));
}

// The server stops under an open input and the open output: one report for
// the input, and the program goes on (Power closes what is left).
TEST_F(JackInput, AStoppedServerIsReportedOnceForTheInputAndNothingCrashes) {
    auto player = StartPeer("player");
    ASSERT_TRUE(TurnOn("player:out"));
    server.Kill();
    ASSERT_TRUE(WaitUntil([&] { return !Failures().empty(); }, 10s));
    std::this_thread::sleep_for(500ms);
    ASSERT_EQ(Failures().size(), 1u);
    EXPECT_EQ(Failures()[0].input, "player:out");
    EXPECT_TRUE(inputs->TurnedOn().empty());
    Power();
}

TEST_F(JackInput, ADeviceChangeReleasesWhatTheInputHoldsOnTheOldDevice) {
    auto player = StartPeer("player");
    ASSERT_TRUE(TurnOn("player:out"));
    for (const char* line : {"90 3c 40", "90 43 40", "b0 40 7f", "b0 42 7f", "b0 43 7f"}) player->Send(line);
    ASSERT_TRUE(player->Sync());
    ASSERT_TRUE(WaitUntil([&] { return stamp->Count() >= 5; }, 10s));
    // As the window's device list does: the release and the change are one step.
    performance->Act([&](PerformanceState&, NoteOutput&) {
        inputs->ReleaseHeldLocked(stage->SinkLocked());
        midi->OpenDevice(-1, MidiOut::Report::Later);
    });
    ASSERT_TRUE(WaitUntil([&] { return stamp->Silent(); }, 10s))
        << testing::PrintToString(stamp->Messages()) << " " << testing::PrintToString(reports);
    midi->CloseDevice();
}

// Hostile input: data bytes with no status, a SysEx that never ends, and a
// flood of 10,000 notes a second for 10 s, while a second peer plays. Nothing
// crashes or hangs, and after Power nothing sounds.
TEST_F(JackInput, HostileInputNeverHangsAndNothingSoundsAfterPower) {
    auto hostile = StartPeer("hostile");
    auto flood = StartPeer("flood");
    ASSERT_TRUE(TurnOn("hostile:out"));
    ASSERT_TRUE(TurnOn("flood:out"));

    for (int i = 0; i < 2000; ++i) hostile->Send(i % 2 ? "3c 40" : "40 00 3c 40 40");
    hostile->Send("90 3c 40"); // a real note among them still plays
    ASSERT_TRUE(hostile->Sync());
    ASSERT_TRUE(WaitUntil([&] { return !stamp->Silent(); }, 10s));
    hostile->Send("sysex 20000");

    flood->Send("flood 10000 10");
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(flood->Sync());
    ASSERT_TRUE(hostile->Sync());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 60s) << "the flood took far longer than it lasts";
    // The output kept up with most of it (20,000 notes, on and off).
    ASSERT_TRUE(WaitUntil([&] { return stamp->Count() > 20000; }, 10s)) << stamp->Count();

    // While the flood's notes are still on their way, Power.
    flood->Send("flood 10000 1");
    std::this_thread::sleep_for(300ms);
    Power();
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(stamp->Silent());
    EXPECT_TRUE(reports.empty()) << reports.front();
}

} // namespace
