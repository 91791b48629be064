// The inputs the user turns on: opened in the background, several at once,
// one report per failing or vanished input, released by the end.

#include "FakeInputSystem.h"
#include "MidiInputs.h"
#include "Waiting.h"

#include <gtest/gtest.h>

#include <bitset>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The striking lock and a record of what reaches the output, with the notes
// and pedals that stay on there.
struct RecordingStage : InputStage, InputSink {
    // Guards every field below: Act holds it while a step runs, and Count and Silent take it. Send
    // takes none, because in the steps Act runs the lock is already held.
    std::mutex lock;
    int transpose = InputTransposeOrigin;
    std::vector<std::vector<int>> sent;
    // Indexed by note number: set by a nonzero-velocity note-on and cleared by a zero-velocity one
    // or a note-off. Only channel-0 statuses count, the channel the router sends on.
    std::bitset<128> sounding;
    // Indexed by controller number, on while the last value was 64 or more, so any controller, not
    // only a pedal, keeps Silent false.
    std::bitset<128> pedals;

    // The step gets the current transpose and this stage as its sink, so what it sends is recorded
    // under the lock.
    void Act(const Step& step) override {
        const std::lock_guard guard(lock);
        step(transpose, *this);
    }
    void Send(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) override {
        sent.push_back({status, data1, data2});
        if (status == 0x90) sounding.set(data1, data2 != 0);
        if (status == 0x80) sounding.reset(data1);
        if (status == 0xB0) pedals.set(data1, data2 >= 64);
    }
    std::size_t Count() {
        const std::lock_guard guard(lock);
        return sent.size();
    }
    bool Silent() {
        const std::lock_guard guard(lock);
        return sounding.none() && pedals.none();
    }
};

struct Inputs : testing::Test {
    // Shared by every fake system the factory below makes: the listed names, what is open,
    // injected errors and the gate that holds opening back.
    std::shared_ptr<FakeInputSystem::Shared> shared = std::make_shared<FakeInputSystem::Shared>();
    RecordingStage stage;
    std::mutex reportsLock;
    std::vector<MidiInputs::Failure> failures;
    std::unique_ptr<MidiInputs> inputs;

    void SetUp() override {
        shared->names = {"keys:out", "pads:out"};
        inputs = std::make_unique<MidiInputs>(
            [this](std::string&) { return std::make_unique<FakeInputSystem>(shared); }, stage,
            [this](const MidiInputs::Failure& failure) {
                const std::lock_guard guard(reportsLock);
                failures.push_back(failure);
            },
            [] {}, 20ms);
    }

    std::vector<MidiInputs::Failure> Failures() {
        const std::lock_guard guard(reportsLock);
        return failures;
    }

    void OpenBoth() {
        // Refresh first, so the names are listed when Open asks for them. Waiting for idle means
        // both opens are done before anything is played.
        inputs->Refresh();
        inputs->Open("keys:out");
        inputs->Open("pads:out");
        inputs->WaitUntilIdle();
    }
};

TEST_F(Inputs, NoneIsOpenUntilChosenAndSeveralPlayAtOnce) {
    inputs->Refresh();
    inputs->WaitUntilIdle();
    EXPECT_EQ(inputs->Listed(), shared->names);
    EXPECT_TRUE(inputs->TurnedOn().empty());
    EXPECT_TRUE(shared->open.empty());

    OpenBoth();
    ASSERT_TRUE(PlayInto(*shared, "keys:out", {0x90, 60, 70}));
    ASSERT_TRUE(PlayInto(*shared, "pads:out", {0x91, 62, 80}));
    ASSERT_TRUE(WaitUntil([&] { return stage.Count() == 2; }, 5s));
    EXPECT_EQ(inputs->TurnedOn(), (std::set<std::string>{"keys:out", "pads:out"}));

    // Turned off: what it held is let go, the other plays on.
    inputs->Close("keys:out");
    inputs->WaitUntilIdle();
    // A closed input takes nothing. Four messages: the two note-ons, the note-off of 60 that
    // closing keys:out sent for what it held, and the note-off of 62 from pads:out.
    ASSERT_FALSE(PlayInto(*shared, "keys:out", {0x90, 64, 70}));
    ASSERT_TRUE(PlayInto(*shared, "pads:out", {0x80, 62, 0}));
    ASSERT_TRUE(WaitUntil([&] { return stage.Count() == 4; }, 5s));
    EXPECT_TRUE(stage.Silent());
    EXPECT_TRUE(Failures().empty());
}

TEST_F(Inputs, OpeningNeverWaitsForTheSystem) {
    inputs->Refresh();
    inputs->WaitUntilIdle();
    {
        const std::lock_guard guard(shared->lock);
        // With the gate closed the fake cannot finish an open, so the checks below show Open and
        // Refresh returning before any open is made.
        shared->gateClosed = true;
    }
    const auto before = std::chrono::steady_clock::now();
    inputs->Open("keys:out");
    inputs->Refresh();
    EXPECT_EQ(inputs->TurnedOn(), (std::set<std::string>{"keys:out"}));
    const auto returned = std::chrono::steady_clock::now() - before;
    {
        const std::lock_guard guard(shared->lock);
        // The time taken is printed only to explain a failure.
        EXPECT_EQ(shared->opens, 0) << "returned after " << returned.count() << " ns";
        shared->gateClosed = false;
    }
    // Woken after the gate opens, so the waiting open goes ahead and the input then plays.
    shared->released.notify_all();
    inputs->WaitUntilIdle();
    EXPECT_TRUE(PlayInto(*shared, "keys:out", {0x90, 60, 70}));
}

TEST_F(Inputs, AFailingInputIsReportedOnceWithTheSystemsTextAndTheOthersOpen) {
    shared->openError["keys:out"] = "device is busy";
    OpenBoth();
    ASSERT_EQ(Failures().size(), 1u);
    EXPECT_EQ(Failures()[0].input, "keys:out");
    EXPECT_EQ(Failures()[0].text, "device is busy");
    EXPECT_FALSE(Failures()[0].vanished);
    EXPECT_EQ(inputs->TurnedOn(), (std::set<std::string>{"pads:out"}));
    EXPECT_TRUE(PlayInto(*shared, "pads:out", {0x90, 60, 70}));
}

TEST_F(Inputs, AVanishedInputIsReportedOnceReleasedAndTheOthersGoOn) {
    OpenBoth();
    ASSERT_TRUE(PlayInto(*shared, "keys:out", {0x90, 60, 70}));
    ASSERT_TRUE(PlayInto(*shared, "keys:out", {0xB0, 64, 127}));
    ASSERT_TRUE(WaitUntil([&] { return stage.Count() == 2; }, 5s));
    {
        const std::lock_guard guard(shared->lock);
        // Dropping keys:out from the list is how the fake makes it vanish.
        shared->names = {"pads:out"};
    }
    ASSERT_TRUE(WaitUntil([&] { return !Failures().empty(); }, 5s));
    std::this_thread::sleep_for(100ms); // several more looks: still one report
    ASSERT_EQ(Failures().size(), 1u);
    EXPECT_EQ(Failures()[0].input, "keys:out");
    EXPECT_TRUE(Failures()[0].vanished);
    EXPECT_TRUE(stage.Silent());
    EXPECT_EQ(inputs->TurnedOn(), (std::set<std::string>{"pads:out"}));
    EXPECT_TRUE(PlayInto(*shared, "pads:out", {0x90, 62, 70}));
    // Five: the note-on and sustain, the note-off of 60 and sustain at 0 sent when keys:out
    // vanished, and the note-on from pads:out.
    ASSERT_TRUE(WaitUntil([&] { return stage.Count() == 5; }, 5s));
}

TEST_F(Inputs, ReleaseOnADeviceChangeAndSilenceAtTheEnd) {
    OpenBoth();
    for (auto bytes : std::vector<std::vector<unsigned char>>{{0x90, 60, 70}, {0xB0, 64, 127}, {0xB0, 66, 127}})
        PlayInto(*shared, "keys:out", bytes);
    PlayInto(*shared, "pads:out", {0x90, 70, 70});
    ASSERT_TRUE(WaitUntil([&] { return stage.Count() == 4; }, 5s));
    // Run through Act, so the stage's lock is held and the stage is the sink. The notes and pedals
    // both inputs hold are let go.
    stage.Act([&](int, InputSink& out) { inputs->ReleaseHeldLocked(out); });
    EXPECT_TRUE(stage.Silent());
    // The input plays on after a device change.
    PlayInto(*shared, "keys:out", {0x90, 61, 70});
    ASSERT_TRUE(WaitUntil([&] { return !stage.Silent(); }, 5s));

    inputs->Silence();
    EXPECT_TRUE(stage.Silent());
    // After Silence nothing more arrives: this count must not grow, though keys:out is still
    // played into.
    const std::size_t after = stage.Count();
    PlayInto(*shared, "keys:out", {0x90, 62, 70});
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(stage.Count(), after);
}

// Hostile input: a flood from two threads at once, then the end. Nothing
// hangs, nothing is left sounding.
TEST_F(Inputs, AFloodEndsWithNothingSoundingAfterSilence) {
    OpenBoth();
    std::atomic<bool> go{true};
    auto flood = [&](const std::string& name) {
        for (int i = 0; go; ++i) {
            const auto note = static_cast<unsigned char>(i % 128);
            PlayInto(*shared, name, {0x90, note, 100});
            // Two notes in three get their note-off, so every third stays on until Silence lets it
            // go.
            if (i % 3) PlayInto(*shared, name, {0x80, note, 0});
            if (i % 50 == 0) PlayInto(*shared, name, {0xB0, 64, static_cast<unsigned char>(i % 2 ? 127 : 0)});
        }
    };
    std::thread a(flood, "keys:out");
    std::thread b(flood, "pads:out");
    std::this_thread::sleep_for(300ms);
    // Called while both threads still play; they stop only after it.
    inputs->Silence();
    go = false;
    a.join();
    b.join();
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(stage.Silent());
    // More than 1000 messages shows the flood really got through before the end.
    EXPECT_GT(stage.Count(), 1000u);
}

} // namespace
