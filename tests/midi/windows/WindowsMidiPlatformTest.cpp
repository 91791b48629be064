// The Windows platform's own rules over stand-ins for the synthesizer and
// winmm: the list's order, winmm's codes passed through, and the opening
// thread's queue and one late failure per open.

#include "WindowsMidiPlatform.h"

#include "MidiOut.h"
#include "OwnerLoop.h"
#include "RecordingMidiPlatform.h"
#include "VectorDeviceList.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A synthesizer whose open waits for the test to let it go (when gated)
// and records what it plays.
class FakeSynthesizer final : public BuiltInSynthesizer {
public:
    // State shared between the test and the synthesizer the platform owns, reached through a
    // shared_ptr so the test can read it from any thread; `mutex` guards every field. A non-empty
    // `missing` makes the platform refuse the open without calling Open (`opens` stays 0). A
    // non-empty `lost` makes the next word fail with NoDriver.
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        bool gated = false;
        bool opening = false;
        std::string missing;
        MidiResult openResult = midi_result::NoError;
        std::string lost;
        std::vector<std::uint32_t> played;
        int opens = 0;
        std::thread::id openedOn;
    };

    explicit FakeSynthesizer(std::shared_ptr<Shared> shared) : shared(std::move(shared)) {}
    std::string Missing() override {
        std::lock_guard lock(shared->mutex);
        return shared->missing;
    }
    // `opening` is set and announced before the wait, so a test can see that the open has begun
    // and is still held at the gate. `opens` and `openedOn` are written only once the gate is
    // lifted.
    MidiResult Open(std::string& error) override {
        std::unique_lock lock(shared->mutex);
        shared->opening = true;
        shared->changed.notify_all();
        shared->changed.wait(lock, [this] { return !shared->gated; });
        ++shared->opens;
        shared->openedOn = std::this_thread::get_id();
        // The text goes out only with a failure code; the late-failure test expects it back from
        // ErrorText.
        if (shared->openResult != midi_result::NoError) error = "音频输出打不开";
        return shared->openResult;
    }
    // Records every word and never fails; a lost output is signalled by Lost, not here.
    MidiResult Play(std::uint32_t word, std::string&) override {
        std::lock_guard lock(shared->mutex);
        shared->played.push_back(word);
        return midi_result::NoError;
    }
    std::string Lost() override {
        std::lock_guard lock(shared->mutex);
        return shared->lost;
    }

private:
    std::shared_ptr<Shared> shared;
};

class WindowsMidiPlatformTest : public testing::Test {
protected:
    // Without an owner every open runs in the caller's thread.
    void Make(PostToOwner post = {}) {
        // winmm, noting the thread of each close.
        struct Winmm final : RecordingMidiPlatform {
            explicit Winmm(Closes& closes) : closes(closes) {}
            // The handle and thread are noted under the lock, which is released before the
            // recording base is called, so both are visible even after the platform is gone.
            MidiResult Close(MidiHandle handle) override {
                {
                    std::lock_guard lock(closes.mutex);
                    closes.handles.push_back(handle);
                    closes.on = std::this_thread::get_id();
                }
                return RecordingMidiPlatform::Close(handle);
            }
            Closes& closes;
        };
        // `winmm` is a raw view of the object the platform owns. It is valid only while `platform`
        // lives, which is why the end test clears it after the reset.
        auto recording = std::make_unique<Winmm>(closes);
        recording->mapper = {"Microsoft MIDI Mapper"};
        // Port B's open fails with Allocated, as the winmm choices test expects for id 2.
        recording->devices = {{"Port A"}, {"Port B", midi_result::NoError, midi_result::Allocated}};
        winmm = recording.get();
        // The platform reads the fake clock, so `clock.Advance` in a test is what ages queued
        // notes against the late-note window.
        platform = std::make_unique<WindowsMidiPlatform>(std::make_unique<FakeSynthesizer>(synth), std::move(recording),
                                                         std::move(post), clock.Reader());
    }

    // Opens waiting in FakeSynthesizer::Open re-check `gated` on this notification.
    void Let(bool gated) {
        std::lock_guard lock(synth->mutex);
        synth->gated = gated;
        synth->changed.notify_all();
    }
    // Returns a copy taken under the lock, since Play may be running on the opening thread at the
    // same moment.
    std::vector<std::uint32_t> Played() {
        std::lock_guard lock(synth->mutex);
        return synth->played;
    }

    std::shared_ptr<FakeSynthesizer::Shared> synth = std::make_shared<FakeSynthesizer::Shared>();
    RecordingMidiPlatform* winmm = nullptr;
    struct Closes {
        std::mutex mutex;
        std::vector<MidiHandle> handles;
        std::thread::id on; // the last one's thread
    } closes; // winmm's, kept past the platform
    FakeClock clock;
    std::unique_ptr<WindowsMidiPlatform> platform;
};

// The synthesizer takes MidiMapperId, and the winmm mapper and devices follow from 0 in their own
// order.
TEST_F(WindowsMidiPlatformTest, ListsTheSynthesizerFirstThenTheMapperAndWinmmsDevicesInOrder) {
    Make();
    MidiOut out(*platform, [](const std::string&) {});
    VectorDeviceList list;
    ASSERT_TRUE(out.ListDevices(list));
    const std::vector<std::pair<std::string, std::int32_t>> expected{
        {"内置 GM 合成器", MidiMapperId}, {"Microsoft MIDI Mapper", 0}, {"Port A", 1}, {"Port B", 2}};
    EXPECT_EQ(list.items, expected);
}

TEST_F(WindowsMidiPlatformTest, WinmmChoicesReachWinmmWithTheirOwnCodesAndTexts) {
    Make();
    struct Case {
        int id;
        const char* winmmCall;
        MidiResult result;
    };
    // A choice id maps to winmm's id minus one: choice 0 opens winmm -1 (the mapper), and choice 2
    // opens winmm device 1.
    for (const Case& c : {Case{0, "open -1", midi_result::NoError}, Case{1, "open 0", midi_result::NoError},
                          Case{2, "open 1", midi_result::Allocated}}) {
        SCOPED_TRACE(c.id);
        // Clears the recorded calls, so each case sees only its own open.
        winmm->Forget();
        MidiHandle handle = 0;
        EXPECT_EQ(platform->Open(c.id, handle), c.result);
        EXPECT_EQ(winmm->calls, std::vector<std::string>{c.winmmCall});
        if (c.result != midi_result::NoError) {
            EXPECT_EQ(handle, 0u);
            // A code that came from winmm is described by winmm's own text, here the recording's
            // "error N".
            EXPECT_EQ(platform->ErrorText(c.result), "error " + std::to_string(c.result));
            continue;
        }
        EXPECT_EQ(platform->ShortMessage(handle, 0x3F3C90), midi_result::NoError);
        EXPECT_EQ(platform->Close(handle), midi_result::NoError);
        EXPECT_EQ(winmm->Words(), std::vector<std::uint32_t>{0x3F3C90});
        // After Close the handle no longer works, and the word is not sent again.
        EXPECT_EQ(platform->ShortMessage(handle, 0x3F3C90), midi_result::InvalidHandle);
    }
    MidiHandle handle = 0;
    // Id 4 is past the last of the four choices.
    EXPECT_EQ(platform->Open(4, handle), midi_result::BadDeviceId);
}

TEST_F(WindowsMidiPlatformTest, NoSoundFontFailsTheSynthesizerAtOnceAndTheMapperStillOpens) {
    synth->missing = "找不到 General MIDI 音色库";
    Make();
    MidiHandle handle = 0;
    EXPECT_EQ(platform->Open(MidiMapperId, handle), midi_result::BadDeviceId);
    EXPECT_EQ(platform->ErrorText(midi_result::BadDeviceId), "找不到 General MIDI 音色库");
    EXPECT_EQ(synth->opens, 0);
    // Said once in our words; the same code from winmm gets winmm's.
    EXPECT_EQ(platform->ErrorText(midi_result::BadDeviceId), "error 2");
    // Choice 0 is winmm's mapper, which does not depend on the sound font.
    EXPECT_EQ(platform->Open(0, handle), midi_result::NoError);
    EXPECT_EQ(platform->ShortMessage(handle, 0x3F3C90), midi_result::NoError);
    EXPECT_EQ(winmm->Words(), std::vector<std::uint32_t>{0x3F3C90});
}

TEST_F(WindowsMidiPlatformTest, ALostAudioOutputFailsTheNextWordWithItsReason) {
    Make();
    MidiHandle handle = 0;
    ASSERT_EQ(platform->Open(MidiMapperId, handle), midi_result::NoError);
    EXPECT_EQ(platform->ShortMessage(handle, 0x3F3C90), midi_result::NoError);
    synth->lost = "没有可用的音频输出设备";
    // The word is not played; the reason comes back through ErrorText.
    EXPECT_EQ(platform->ShortMessage(handle, 0x3F3E90), midi_result::NoDriver);
    EXPECT_EQ(platform->ErrorText(midi_result::NoDriver), "没有可用的音频输出设备");
    EXPECT_EQ(Played(), std::vector<std::uint32_t>{0x3F3C90});
}

TEST_F(WindowsMidiPlatformTest, OpensOffTheCallersThreadAndPlaysWhatWaitedInOrder) {
    OwnerLoop owner;
    Make(owner.Poster());
    Let(true);
    MidiHandle handle = 0;
    // With an owner, Open hands out a non-zero handle at once and the synthesizer's open runs on
    // the opening thread.
    ASSERT_EQ(platform->Open(MidiMapperId, handle), midi_result::NoError); // returns while the open waits
    ASSERT_NE(handle, 0u);
    {
        std::unique_lock lock(synth->mutex);
        ASSERT_TRUE(synth->changed.wait_for(lock, 5s, [this] { return synth->opening; }));
    }
    // Channel state always; a note-on older than the late-note window is
    // dropped with its note-off.
    for (std::uint32_t word : {0x0000B0u, 0x002CC0u, 0x3F3C90u, 0x003C80u}) platform->ShortMessage(handle, word);
    clock.Advance(20ms);
    platform->ShortMessage(handle, 0x3F3E90);
    Let(false);
    // The queued words drain on the opening thread once the gate lifts, while the owner loop is
    // pumped.
    ASSERT_TRUE(owner.PumpUntil([this] { return Played().size() >= 3; }));
    EXPECT_EQ(Played(), (std::vector<std::uint32_t>{0x0000B0, 0x002CC0, 0x3F3E90}));
    // Once open, a word is played in the caller's call, so it is checked with no pump.
    platform->ShortMessage(handle, 0x003E80);
    EXPECT_EQ(Played().back(), 0x003E80u);
}

TEST_F(WindowsMidiPlatformTest, ALateFailureReachesTheOwnerOnceWithItsCode) {
    OwnerLoop owner;
    Make(owner.Poster());
    std::vector<std::pair<MidiHandle, MidiResult>> failures;
    platform->SetOpenFailureHandler([&](MidiHandle h, MidiResult code) { failures.emplace_back(h, code); });
    {
        std::lock_guard lock(synth->mutex);
        synth->openResult = midi_result::NoDriver;
    }
    MidiHandle handle = 0;
    ASSERT_EQ(platform->Open(MidiMapperId, handle), midi_result::NoError);
    // Open succeeded at once; the failure arrives later, through the handler on the owner's loop.
    ASSERT_TRUE(owner.PumpUntil([&] { return !failures.empty(); }));
    EXPECT_EQ(platform->ShortMessage(handle, 0x3F3C90), midi_result::NoError); // quiet: its box is on its way
    // Pumps 50 ms more to show that the failure is not reported a second time.
    owner.PumpUntil([] { return false; }, 50ms);
    EXPECT_EQ(failures, (std::vector<std::pair<MidiHandle, MidiResult>>{{handle, midi_result::NoDriver}}));
    EXPECT_EQ(platform->ErrorText(midi_result::NoDriver), "音频输出打不开");
    EXPECT_EQ(platform->Close(handle), midi_result::NoError);
}

// The program's end: the platform goes while the opening thread is still busy
// (here with the synthesizer's open). A winmm device still open, and one whose
// close had not had its turn yet, are both closed on the opening thread, and
// the end waits for that.
TEST_F(WindowsMidiPlatformTest, AtTheEndEveryWinmmDeviceIsClosedOnTheOpeningThread) {
    // In one run the device is still open at the end; in the other its Close is queued behind the
    // gated open.
    for (const bool closedFirst : {false, true}) {
        SCOPED_TRACE(closedFirst ? "closed just before the end" : "still open at the end");
        OwnerLoop owner;
        Make(owner.Poster());
        MidiHandle device = 0;
        ASSERT_EQ(platform->Open(1, device), midi_result::NoError);
        platform->ShortMessage(device, 0x3F3C90);
        // Waiting for the word shows that the opening thread has opened the winmm device.
        ASSERT_TRUE(owner.PumpUntil([this] { return !winmm->Words().empty(); }));
        Let(true);
        MidiHandle synthesizer = 0;
        ASSERT_EQ(platform->Open(MidiMapperId, synthesizer), midi_result::NoError);
        {
            std::unique_lock lock(synth->mutex);
            ASSERT_TRUE(synth->changed.wait_for(lock, 5s, [this] { return synth->opening; }));
        }
        // This Close cannot run yet: the opening thread is stuck in the gated synthesizer open.
        if (closedFirst) {
            ASSERT_EQ(platform->Close(device), midi_result::NoError);
        }
        // The reset waits for the opening thread, so it runs on its own thread while this one
        // lifts the gate.
        std::thread ending([this] { platform.reset(); });
        std::this_thread::sleep_for(100ms); // the end has begun: the close waits behind the open
        Let(false);
        ending.join();
        std::lock_guard lock(closes.mutex);
        // Either way handle 1 is closed exactly once, never twice after an earlier Close.
        EXPECT_EQ(closes.handles, std::vector<MidiHandle>{1});
        EXPECT_EQ(closes.on, synth->openedOn);
        // Resets the shared state for the next round. `winmm` pointed into the platform just
        // destroyed.
        closes.handles.clear();
        synth->opening = false;
        winmm = nullptr;
    }
}

} // namespace
