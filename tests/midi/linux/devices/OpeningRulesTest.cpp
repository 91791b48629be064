// The rules of opening in the background, with device parts that open only
// when the test lets them: what was sent meanwhile, devices left before they
// opened, the synthesizer kept for its next choice and the failure texts.

#include "FakeDeviceParts.h"
#include "LinuxMidiPlatformAssembly.h"
#include "MidiOut.h"
#include "OwnerLoop.h"
#include "PendingMessages.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Words = std::vector<std::uint32_t>;

// Short MIDI messages packed with the status in the low byte, then data1, then data2. For example,
// 0x002CC0 is a program change to 44 (0x2C) on the first channel, and 0x6407B0 sets controller 7
// to 100.
constexpr std::uint32_t BankSelect = 0x0000B0;
constexpr std::uint32_t Program44 = 0x002CC0;
constexpr std::uint32_t Volume100 = 0x6407B0;
constexpr std::uint32_t NoteOn60 = 0x403C90;
constexpr std::uint32_t NoteOff60 = 0x003C80;
constexpr std::uint32_t NoteOn62 = 0x403E90;
constexpr std::uint32_t NoteOff62 = 0x003E80;
// 0xFF is the MIDI system reset status. The tests expect it first whenever a synthesizer begins a
// use.
constexpr std::uint32_t Reset = 0xFF;

// Called inside WaitUntil predicates, which run under the Log's lock, so the events vector can be
// read directly.
std::size_t Count(const std::vector<std::string>& events, const std::string& event) {
    return static_cast<std::size_t>(std::count(events.begin(), events.end(), event));
}

class OpeningRules : public testing::Test {
protected:
    // Every platform sees two ports, A at id 0 and B at id 1. Names in gated hold their opens
    // until log->Release. Messages to the owner go through the test's loop, and times come from
    // the fake clock.
    std::unique_ptr<MidiPlatform> Platform(std::set<std::string> gated, std::set<std::string> failing = {}) {
        return CreateLinuxMidiPlatform(
            std::make_unique<FakeDeviceParts>(log, std::vector<std::string>{"A", "B"}, std::move(gated),
                                              std::move(failing)),
            loop.Poster(), clock.Reader());
    }

    // Runs under the Log's lock. received[device] creates an empty vector for a device that has
    // got nothing yet.
    bool WaitForWords(const std::string& device, std::size_t count) {
        return log->WaitUntil([&] { return log->received[device].size() >= count; });
    }

    std::shared_ptr<FakeDeviceParts::Log> log = std::make_shared<FakeDeviceParts::Log>();
    OwnerLoop loop;
    FakeClock clock;
};

TEST_F(OpeningRules, LateNoteOnsAreDroppedWithTheirNoteOffsAndTheStateArrivesInOrder) {
    auto platform = Platform({"A"});
    platform->DeviceCount();
    MidiHandle a = 0;
    ASSERT_EQ(platform->Open(0, a), midi_result::NoError);
    for (std::uint32_t word : {BankSelect, Program44, NoteOn60, NoteOff60}) platform->ShortMessage(a, word);
    // The first four words are now older than LateNoteWindow when A opens. NoteOn60 is dropped
    // along with its NoteOff60, while BankSelect and Program44 are state and are kept whatever
    // their age.
    clock.Advance(PendingMessages::LateNoteWindow + 1ms);
    for (std::uint32_t word : {Volume100, NoteOn62}) platform->ShortMessage(a, word);
    log->Release("A");

    ASSERT_TRUE(WaitForWords("A", 4));
    EXPECT_EQ(log->Received("A"), (Words{BankSelect, Program44, Volume100, NoteOn62}));
    // Sent while the device plays those or once it is ready: next in line.
    ASSERT_EQ(platform->ShortMessage(a, NoteOff62), midi_result::NoError);
    ASSERT_TRUE(WaitForWords("A", 5));
    EXPECT_EQ(log->Received("A").back(), NoteOff62);
}

// The window's calls run on a thread of their own here, so that one that
// waits fails the test instead of hanging it.
template <class Calls> bool ReturnsAtOnce(Calls calls) {
    // std::launch::async puts the calls on a new thread. A status of ready within 5 s means none
    // of them blocked.
    auto done = std::async(std::launch::async, calls);
    return done.wait_for(5s) == std::future_status::ready;
}

TEST_F(OpeningRules, SendsNeverWaitForTheQueuedProgramChangeAndQueueBehindIt) {
    // From now on every program change that a part plays waits in HoldProgram until the test
    // releases "program".
    log->holdPrograms = true;
    auto platform = Platform({"load"});
    platform->DeviceCount();
    MidiHandle synth = 0;
    ASSERT_EQ(platform->Open(MidiMapperId, synth), midi_result::NoError);
    for (std::uint32_t word : {BankSelect, Program44}) platform->ShortMessage(synth, word);
    log->Release("load");
    // The synthesizer's worker is now stuck playing Program44. Everything sent below can only
    // queue behind it.
    ASSERT_TRUE(log->WaitUntil([&] { return Count(log->events, "playing program") == 1; }));

    // While the program change loads its samples: a note that will have
    // waited too long, then one on time, and the device list.
    const bool returned = ReturnsAtOnce([&] {
        platform->ShortMessage(synth, NoteOn60);
        platform->ShortMessage(synth, NoteOff60);
        // NoteOn60 and NoteOff60 grow older than the window before the synthesizer is free, so
        // both must be dropped. NoteOn62 is sent after the advance, so it is still on time.
        clock.Advance(PendingMessages::LateNoteWindow + 1ms);
        platform->ShortMessage(synth, NoteOn62);
        platform->DeviceCount();
    });
    log->Release("program");
    EXPECT_TRUE(returned) << "a call waited for the program change";
    ASSERT_TRUE(WaitForWords("synth", 4));
    ASSERT_EQ(platform->ShortMessage(synth, NoteOff60), midi_result::NoError);
    ASSERT_TRUE(WaitForWords("synth", 5));
    // Reset and the state come first, then the on-time NoteOn62, then the NoteOff60 sent once the
    // synthesizer was free, which reaches it directly.
    EXPECT_EQ(log->Received("synth"), (Words{Reset, BankSelect, Program44, NoteOn62, NoteOff60}));
}

TEST_F(OpeningRules, TheListNeverWaitsToContactJackAgainAndLeavesThatToTheOpeningThread) {
    auto platform = Platform({"prepare"}); // the first contact does not answer
    EXPECT_TRUE(ReturnsAtOnce([&] { EXPECT_EQ(platform->DeviceCount(), 2); }));
    log->Release("prepare");
    // The wait asks for two Prepare calls after the gate opens. The loop below then checks that
    // neither ran on the test's thread, where DeviceCount was called.
    ASSERT_TRUE(log->WaitUntil([&] { return log->prepares.size() == 2; })) << "listing asked for no new contact";
    std::lock_guard lock(log->mutex);
    for (std::thread::id thread : log->prepares) EXPECT_NE(thread, std::this_thread::get_id());
}

// One row of PendingMessagesCase: each word with its age in ms at the moment the device is ready,
// and the words TakeForDevice must return, in order.
struct Queued {
    const char* name;
    std::vector<std::pair<std::uint32_t, int>> sent; // word, age in ms when the device is ready
    Words delivered;
};

class PendingMessagesCase : public testing::TestWithParam<Queued> {};

TEST_P(PendingMessagesCase, DeliversWhatIsStillOnTime) {
    // Ten seconds after the clock's epoch, so subtracting ages of up to 5000 ms still gives a
    // valid time point.
    const auto ready = PendingMessages::Clock::time_point(10s);
    PendingMessages queue;
    for (const auto& [word, age] : GetParam().sent) queue.Add(word, ready - std::chrono::milliseconds(age));
    EXPECT_EQ(queue.TakeForDevice(ready), GetParam().delivered);
    // A second take returns nothing, which shows that taking empties the queue.
    EXPECT_TRUE(queue.TakeForDevice(ready).empty());
}

// W is LateNoteWindow's tick count, which the rows turn into milliseconds. An age of W sits
// exactly on the edge of the window, and W + 1 is just late.
constexpr int W = static_cast<int>(PendingMessages::LateNoteWindow.count());

// The late NoteOn60 is dropped in the first take. NoteOff60 for the same key is dropped in the
// second take, even though it is fresh, while NoteOff62 for another key gets through.
TEST(PendingMessagesTurns, ANoteOffComingAfterItsLateNoteOnWasDroppedGoesToo) {
    const auto ready = PendingMessages::Clock::time_point(10s);
    PendingMessages queue;
    queue.Add(NoteOn60, ready - PendingMessages::LateNoteWindow - 1ms);
    EXPECT_TRUE(queue.TakeForDevice(ready).empty());
    queue.Add(NoteOff60, ready);
    queue.Add(NoteOff62, ready);
    EXPECT_EQ(queue.TakeForDevice(ready), Words{NoteOff62});
}

// An age of exactly W still sounds. A note on with velocity 0 (0x003C90) counts as the note off. A
// pitch bend (0xE0) is state like the controllers. Note offs for other keys, or for the same key
// on channel 2 (0x003C81), are kept. A key struck again in time keeps its note off.
INSTANTIATE_TEST_SUITE_P(
    Ages, PendingMessagesCase,
    testing::Values(
        Queued{"NoteOnJustInsideTheWindowSounds", {{NoteOn60, W}, {NoteOff60, 0}}, {NoteOn60, NoteOff60}},
        Queued{"LateNoteOnGoesWithItsNoteOff", {{NoteOn60, W + 1}, {NoteOff60, 0}}, {}},
        Queued{"NoteOnWithVelocityZeroIsTheNoteOff", {{NoteOn60, W + 1}, {0x003C90, 0}}, {}},
        Queued{"StateIsKeptHoweverOld",
               {{BankSelect, 5000}, {Program44, 5000}, {0x2000E0, 5000}, {Volume100, W + 1}},
               {BankSelect, Program44, 0x2000E0, Volume100}},
        Queued{"OtherKeysAndChannelsKeepTheirNoteOffs",
               {{NoteOn60, W + 1}, {NoteOff62, W + 1}, {0x003C81, W + 1}, {NoteOff60, 0}},
               {NoteOff62, 0x003C81}},
        Queued{"AKeyStruckAgainInTimeKeepsItsNoteOff",
               {{NoteOn60, W + 5}, {NoteOn60, 1}, {NoteOff60, 0}},
               {NoteOn60, NoteOff60}}),
    [](const testing::TestParamInfo<Queued>& info) { return std::string(info.param.name); });

TEST_F(OpeningRules, ADeviceLeftBeforeItOpenedGetsNothingAndTheNextDoesNotWaitForIt) {
    auto platform = Platform({"A"});
    platform->DeviceCount();
    MidiHandle a = 0, b = 0;
    ASSERT_EQ(platform->Open(0, a), midi_result::NoError);
    // This waits until A's open is actually blocked at its gate, so the sends and the Close below
    // happen during the open.
    ASSERT_TRUE(log->WaitUntil([&] {
        return std::find(log->events.begin(), log->events.end(), "opening A") != log->events.end();
    }));
    for (std::uint32_t word : {Program44, NoteOn60}) platform->ShortMessage(a, word);
    // A's gate is never released, so B can open only if closing A ends A's wait.
    ASSERT_EQ(platform->Close(a), midi_result::NoError);

    // A's gate is never opened: B opens all the same.
    ASSERT_EQ(platform->Open(1, b), midi_result::NoError);
    platform->ShortMessage(b, NoteOn62);
    ASSERT_TRUE(WaitForWords("B", 1));
    EXPECT_EQ(log->Received("B"), Words{NoteOn62});
    EXPECT_TRUE(log->Received("A").empty());
    // The closed handle stays invalid even though its open never finished.
    EXPECT_EQ(platform->ShortMessage(a, NoteOff60), midi_result::InvalidHandle);

    // Its failed connection is no concern of the user's: no box.
    bool reported = false;
    // The handler is set after A's failure may already have been posted. Pumping the loop for 50
    // ms then gives any queued report its chance to run.
    platform->SetOpenFailureHandler([&](MidiHandle, MidiResult) { reported = true; });
    loop.PumpUntil([] { return false; }, 50ms);
    EXPECT_FALSE(reported);
}

TEST_F(OpeningRules, ADeviceClosedBeforeItsTurnIsNeverOpened) {
    auto platform = Platform({"A"});
    platform->DeviceCount();
    MidiHandle a = 0, b = 0, a2 = 0;
    // A's gate holds the opening thread, so B's open queues behind it.
    ASSERT_EQ(platform->Open(0, a), midi_result::NoError); // holds the opening thread
    ASSERT_EQ(platform->Open(1, b), midi_result::NoError);
    platform->ShortMessage(b, NoteOn60);
    // B is closed while still queued, so its open and its NoteOn60 must both be skipped.
    ASSERT_EQ(platform->Close(b), midi_result::NoError);
    ASSERT_EQ(platform->Close(a), midi_result::NoError);
    // Reopening A after Close queues a fresh open. Releasing the gate then lets that open finish.
    ASSERT_EQ(platform->Open(0, a2), midi_result::NoError);
    log->Release("A");
    platform->ShortMessage(a2, NoteOn62);
    ASSERT_TRUE(WaitForWords("A", 1));
    // B's open is not gated, so a missing "open B" event means OpenPort was never called for it.
    EXPECT_FALSE(log->Happened("open B"));
    EXPECT_TRUE(log->Received("B").empty());
}

TEST_F(OpeningRules, ASynthesizerLeftWhileLoadingIsKeptAndNotLoadedAgain) {
    auto platform = Platform({"load"});
    platform->DeviceCount();
    MidiHandle synth = 0, port = 0, again = 0;
    ASSERT_EQ(platform->Open(MidiMapperId, synth), midi_result::NoError);
    // Close arrives while LoadEngine is blocked at the load gate.
    ASSERT_TRUE(log->WaitUntil([&] {
        return std::find(log->events.begin(), log->events.end(), "loading") != log->events.end();
    }));
    ASSERT_EQ(platform->Close(synth), midi_result::NoError);
    ASSERT_EQ(platform->Open(0, port), midi_result::NoError);
    ASSERT_EQ(platform->Close(port), midi_result::NoError);
    // Choosing the synthesizer again must reuse the engine that is still loading, not start a
    // second load.
    ASSERT_EQ(platform->Open(MidiMapperId, again), midi_result::NoError);
    platform->ShortMessage(again, NoteOn60);
    log->Release("load");

    ASSERT_TRUE(log->WaitUntil([&] { return !log->received["synth"].empty() && log->received["synth"].back() == NoteOn60; }));
    std::lock_guard lock(log->mutex);
    EXPECT_EQ(log->loads, 1);
    // The port choice in between replaces the first synthesizer choice, so audio is opened only
    // for again.
    EXPECT_EQ(log->audioOpens, 1); // not for the choice that was left
}

TEST_F(OpeningRules, ThePortsUseKeepsTheEngineAndClosesOnlyItsAudio) {
    auto platform = Platform({});
    platform->DeviceCount();
    MidiHandle synth = 0, port = 0;
    ASSERT_EQ(platform->Open(MidiMapperId, synth), midi_result::NoError);
    platform->ShortMessage(synth, Program44);
    // Both the audio open and a played word are needed before closing, so the synthesizer is fully
    // in use.
    ASSERT_TRUE(log->WaitUntil([&] { return log->audioOpens == 1 && !log->received["synth"].empty(); }));
    ASSERT_EQ(platform->Close(synth), midi_result::NoError);

    ASSERT_EQ(platform->Open(0, port), midi_result::NoError);
    platform->ShortMessage(port, NoteOn60);
    ASSERT_TRUE(WaitForWords("A", 1));
    // Using port A destroys the synthesizer's audio part, which counts audioCloses, but keeps the
    // engine for the next time the synthesizer is chosen.
    ASSERT_TRUE(log->WaitUntil([&] { return log->audioCloses == 1; }));
    ASSERT_EQ(platform->Close(port), midi_result::NoError);

    ASSERT_EQ(platform->Open(MidiMapperId, synth), midi_result::NoError);
    platform->ShortMessage(synth, NoteOn62);
    ASSERT_TRUE(log->WaitUntil([&] { return log->received["synth"].back() == NoteOn62; }));
    std::lock_guard lock(log->mutex);
    EXPECT_EQ(log->loads, 1);
    // The second use reopens audio on the same engine, which was loaded only once.
    EXPECT_EQ(log->audioOpens, 2);
    // A MIDI reset begins the second use, as it does a new synthesizer.
    const Words& synthWords = log->received["synth"];
    EXPECT_EQ(Words(synthWords.end() - 2, synthWords.end()), (Words{Reset, NoteOn62}));
}

TEST_F(OpeningRules, TheSynthesizerChosenAgainRightAfterIsReadyAtOnce) {
    auto platform = Platform({});
    MidiHandle first = 0, second = 0;
    ASSERT_EQ(platform->Open(MidiMapperId, first), midi_result::NoError);
    platform->ShortMessage(first, NoteOn60);
    // Two words arrive: the Reset that starts a new synthesizer, then NoteOn60.
    ASSERT_TRUE(WaitForWords("synth", 2));
    ASSERT_EQ(platform->Close(first), midi_result::NoError);

    ASSERT_EQ(platform->Open(MidiMapperId, second), midi_result::NoError);
    const std::size_t before = log->Received("synth").size();
    ASSERT_EQ(platform->ShortMessage(second, NoteOn62), midi_result::NoError);
    // Played before ShortMessage returned: no open was waited for.
    EXPECT_EQ(log->Received("synth").size(), before + 1);
    EXPECT_EQ(log->Received("synth").back(), NoteOn62);
    std::lock_guard lock(log->mutex);
    // The audio from the first use serves the second, so no new audio open takes place.
    EXPECT_EQ(log->audioOpens, 1);
}

TEST_F(OpeningRules, EachLateFailureShowsItsOwnDevice) {
    // No port is gated and both fail, so each open ends at once with a text naming its port.
    auto platform = Platform({}, {"A", "B"});
    std::vector<std::string> boxes;
    // MidiOut hands each failure reported from the background to this callback as a box text.
    MidiOut midi(*platform, [&](const std::string& text) { boxes.push_back(text); });
    platform->DeviceCount();
    ASSERT_TRUE(midi.OpenDevice(0));
    // Counting "release" events is how the test knows each open has ended, failures included.
    ASSERT_TRUE(log->WaitUntil([&] { return Count(log->events, "release") == 1; })); // A's open has ended
    ASSERT_TRUE(midi.OpenDevice(1));
    ASSERT_TRUE(log->WaitUntil([&] { return Count(log->events, "release") == 2; }));
    // Both failures are on their way before the first box shows.
    ASSERT_TRUE(loop.PumpUntil([&] { return boxes.size() >= 2; }));
    // Each box names its own device in order. A shared or overwritten failure text would show the
    // same port twice.
    EXPECT_NE(boxes[0].find("无法连接到 A"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[1].find("无法连接到 B"), std::string::npos) << boxes[1];
}

} // namespace
