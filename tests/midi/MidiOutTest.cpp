/*
 * Drives MidiOut against a recording platform that logs each call as text such as "open 0", "send
 * 1 3f3c90" or "close 1", keeps each sent word with its handle, and lets a test set per-device
 * open, close and send results or fail an open after it returned. Each text MidiOut shows the user
 * lands in a vector, so a test can check both what reached the platform and how many boxes
 * appeared. The tests cover word packing, range filtering, the device list, open and close order,
 * when a failure is shown again, and the note-offs sent on close.
 */
#include "MidiOut.h"
#include "RecordingMidiPlatform.h"
#include "VectorDeviceList.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Each test gets a fresh platform, and MidiOut's box handler appends every shown text to boxes.
struct MidiOutFixture : ::testing::Test {
    RecordingMidiPlatform platform;
    std::vector<std::string> boxes;
    MidiOut midi{platform, [this](const std::string& text) { boxes.push_back(text); }};

    void SetUp() override { platform.devices = {{"Port A"}, {"Port B"}}; }
};

TEST_F(MidiOutFixture, PacksChannelMessagesIntoShortMessageWords) {
    struct Case {
        const char* what;
        std::function<void(MidiOut&)> send;
        std::vector<std::uint32_t> words;
    };
    // A word holds the status in its low byte, the first data byte above it and the second above
    // that: note 60 at velocity 63 on channel 0 gives 0x90 | 0x3C<<8 | 0x3F<<16 = 0x3F3C90.
    // SetInstrument sends a bank-select controller 0 and then a two-byte program change, and
    // channel 9 with controller 7 and value 100 gives 0xB9 | 0x07<<8 | 0x64<<16.
    const std::vector<Case> cases = {
        {"instrument 44", [](MidiOut& m) { m.SetInstrument(0, 0, 44); }, {0x0000B0, 0x002CC0}},
        {"bank 1 program 0", [](MidiOut& m) { m.SetInstrument(0, 1, 0); }, {0x0100B0, 0x0000C0}},
        {"note on", [](MidiOut& m) { m.NoteOn(0, 60, 63); }, {0x3F3C90}},
        {"note off", [](MidiOut& m) { m.NoteOff(0, 60); }, {0x003C80}},
        {"top of range", [](MidiOut& m) { m.NoteOn(0, 127, 127); }, {0x7F7F90}},
        {"channel 9 control", [](MidiOut& m) { m.ControlChange(9, 7, 100); }, {0x6407B9}},
    };
    ASSERT_TRUE(midi.OpenDevice(0));
    for (const Case& c : cases) {
        // Cleared before each case, so Words holds only the words of that case.
        platform.sent.clear();
        c.send(midi);
        EXPECT_EQ(platform.Words(), c.words) << c.what;
    }
    EXPECT_THAT(boxes, IsEmpty());
}

// Notes, velocities or programs above 127 or below 0 are dropped silently, with no call to the
// platform and no box.
TEST_F(MidiOutFixture, ValuesOutsideMidiRangesAreNeverSentAndShowNothing) {
    ASSERT_TRUE(midi.OpenDevice(0));
    midi.NoteOn(0, 128, 63);
    midi.NoteOn(0, -1, 63);
    midi.NoteOn(0, 60, 200);
    midi.SetInstrument(0, 0, 130); // bank select goes, the program change does not
    midi.NoteOn(0, 60, 63);
    // Only the bank select and the last, in-range note-on reach the platform.
    EXPECT_THAT(platform.Words(), ElementsAre(0x0000B0u, 0x3F3C90u));
    EXPECT_THAT(boxes, IsEmpty());
}

// The mapper comes first with id -1, a device whose name cannot be read is skipped, and the others
// keep their platform index as id, so Port C stays 2. The stale entry is cleared first.
TEST_F(MidiOutFixture, ListsMapperFirstThenReadableDevicesWithTheirIds) {
    platform.devices = {{"Port A"}, {"Broken", midi_result::NoDriver}, {"Port C"}};
    VectorDeviceList list;
    list.AddItem("stale entry");

    EXPECT_TRUE(midi.ListDevices(list));
    using Item = std::pair<std::string, std::int32_t>;
    EXPECT_THAT(list.items, ElementsAre(Item{"Built-in synthesizer", -1}, Item{"Port A", 0}, Item{"Port C", 2}));
    EXPECT_THAT(boxes, IsEmpty());

    // Without a mapper and with no readable device, ListDevices returns false and still leaves the
    // list emptied.
    platform.hasMapper = false;
    platform.devices = {{"Port A", midi_result::Error}};
    EXPECT_FALSE(midi.ListDevices(list));
    EXPECT_THAT(list.items, IsEmpty());
}

TEST_F(MidiOutFixture, OpenCloseAndReopenSequences) {
    EXPECT_TRUE(midi.OpenDevice(-1));
    EXPECT_TRUE(midi.OpenDevice(-1)); // the open device is closed and opened again
    EXPECT_TRUE(midi.OpenDevice(1));
    midi.CloseDevice();
    midi.CloseDevice(); // nothing open: nothing happens
    // Handles count up from 1 in open order, and opening while a device is open closes that one
    // first.
    EXPECT_THAT(platform.calls, ElementsAre("open -1", "close 1", "open -1", "close 2", "open 1", "close 3"));
    // Handle 0 stands for no open device.
    EXPECT_EQ(midi.Handle(), 0u);
    EXPECT_EQ(platform.OpenCount(), 0u);
    EXPECT_THAT(boxes, IsEmpty());
}

// Every failed open is shown, even the same one twice; id 7 lies past both devices, and a failing
// close is shown too.
TEST_F(MidiOutFixture, FailedOpenAndCloseAreAlwaysShown) {
    platform.devices[0].openResult = midi_result::Allocated;
    platform.devices[1].closeResult = midi_result::Error;

    EXPECT_FALSE(midi.OpenDevice(0));
    EXPECT_FALSE(midi.OpenDevice(0));
    EXPECT_FALSE(midi.OpenDevice(7));
    EXPECT_TRUE(midi.OpenDevice(1));
    midi.CloseDevice();
    EXPECT_EQ(midi.Handle(), 0u) << "the handle is cleared even when the close fails";
    EXPECT_THAT(boxes, ElementsAre("error 4", "error 4", "error 2", "error 1"));
}

// 67 sends, one NoteOn, one NoteOff and 65 in the loop, all reach the platform with handle 0, yet
// only the first failure makes a box.
TEST_F(MidiOutFixture, FailingSendIsShownOnceUntilSomethingChanges) {
    // No device open: the platform is still called, and its error shown once.
    midi.NoteOn(0, 60, 63);
    midi.NoteOff(0, 60);
    for (int k = 0; k < 65; ++k) midi.NoteOff(0, static_cast<std::int16_t>(36 + k));
    EXPECT_EQ(std::count_if(platform.calls.begin(), platform.calls.end(),
                            [](const std::string& c) { return c.rfind("send 0 ", 0) == 0; }),
              67);
    EXPECT_THAT(boxes, ElementsAre("error 5"));

    // A device that fails its sends with another code is shown once more.
    platform.devices[0].sendResult = midi_result::NoMemory;
    midi.OpenDevice(0);
    midi.NoteOn(0, 60, 63);
    midi.NoteOn(0, 61, 63);
    // The new code gives a box, and the second send with the same code does not.
    EXPECT_THAT(boxes, ElementsAre("error 5", "error 7"));

    // A success re-arms the report.
    platform.devices[0].sendResult = midi_result::NoError;
    midi.NoteOn(0, 62, 63);
    platform.devices[0].sendResult = midi_result::NoMemory;
    midi.NoteOn(0, 63, 63);
    EXPECT_THAT(boxes, ElementsAre("error 5", "error 7", "error 7"));

    // So does opening a device, even the same one.
    midi.OpenDevice(0);
    midi.NoteOn(0, 64, 63);
    EXPECT_THAT(boxes, ElementsAre("error 5", "error 7", "error 7", "error 7"));
}

// After a failed open only that failure is shown, however many sends fail after it.
TEST_F(MidiOutFixture, FailedOpenIsTheOnlyBoxUntilADeviceIsChosenAgain) {
    struct Case {
        const char* what;
        std::int16_t id;
        std::function<void(RecordingMidiPlatform&)> breakIt;
        std::string box;
    };
    const std::vector<Case> cases = {
        {"device in use", 0, [](RecordingMidiPlatform& p) { p.devices[0].openResult = midi_result::Allocated; },
         "error 4"},
        {"no mapper", -1, [](RecordingMidiPlatform& p) { p.hasMapper = false; }, "error 2"},
        {"vanished id", 7, [](RecordingMidiPlatform&) {}, "error 2"},
    };
    for (const Case& c : cases) {
        RecordingMidiPlatform fresh;
        fresh.devices = {{"Port A"}, {"Port B"}};
        c.breakIt(fresh);
        std::vector<std::string> shown;
        MidiOut out(fresh, [&](const std::string& text) { shown.push_back(text); });

        EXPECT_FALSE(out.OpenDevice(c.id)) << c.what;
        out.SetInstrument(0, 0, 44);
        out.NoteOn(0, 60, 63);
        for (int k = 0; k < 65; ++k) out.NoteOff(0, static_cast<std::int16_t>(36 + k));
        EXPECT_THAT(shown, ElementsAre(c.box)) << c.what;
        // The program change for instrument 44 still reaches the platform, addressed to handle 0.
        EXPECT_THAT(fresh.calls, ::testing::Contains("send 0 002cc0")) << c.what << ": sends still reach the platform";

        // Choosing again re-arms every report: a second failure is shown, and
        // so is a send that finds no device after a good device was closed.
        out.OpenDevice(c.id);
        EXPECT_THAT(shown, ElementsAre(c.box, c.box)) << c.what;
        ASSERT_TRUE(out.OpenDevice(1)) << c.what;
        out.CloseDevice();
        out.NoteOn(0, 60, 63);
        EXPECT_THAT(shown, ElementsAre(c.box, c.box, "error 5")) << c.what;
    }
}

// FailLateOpen makes the platform report a failure for a handle whose open had already returned
// true: MidiOut shows it once and drops the handle.
TEST_F(MidiOutFixture, LateOpenFailureIsOneBoxAndLeavesNoDeviceOpen) {
    ASSERT_TRUE(midi.OpenDevice(0));
    midi.NoteOn(0, 60, 63);
    platform.FailLateOpen(1, midi_result::Allocated);
    EXPECT_THAT(boxes, ElementsAre("error 4"));

    // The sends that follow find no device and add nothing, like after a
    // failed OpenDevice, and closing has nothing left to release.
    platform.Forget();
    for (int k = 0; k < 65; ++k) midi.NoteOff(0, static_cast<std::int16_t>(36 + k));
    midi.CloseDevice();
    EXPECT_THAT(boxes, ElementsAre("error 4"));
    // No close is sent for handle 1, because MidiOut no longer holds it.
    EXPECT_THAT(platform.calls, ::testing::Not(::testing::Contains("close 1")));

    // A device the player has already left fails late: shown, and the
    // device chosen since stays open.
    ASSERT_TRUE(midi.OpenDevice(1));
    // Handle 1 fails after device 1 was opened as handle 2: the failure is shown, but handle 2
    // stays open and the next note is still sent to it.
    platform.FailLateOpen(1, midi_result::NoDriver);
    midi.NoteOn(0, 62, 63);
    EXPECT_THAT(boxes, ElementsAre("error 4", "error 6"));
    EXPECT_EQ(platform.Words().back(), MidiOut::PackShortMessage(0x90, 62, 63));
}

// The window's box runs a modal loop in which the song's timer keeps
// ticking: a note sent from inside the box must not open a second one.
TEST(MidiOutBoxTest, ANoteSentWhileAFailureIsShownAddsNoSecondBox) {
    struct Case {
        const char* what;
        std::function<void(RecordingMidiPlatform&, MidiOut&)> fail;
        std::string box;
    };
    const std::vector<Case> cases = {
        {"failed open",
         [](RecordingMidiPlatform& p, MidiOut& m) {
             p.devices[0].openResult = midi_result::Allocated;
             m.OpenDevice(0);
         },
         "error 4"},
        {"late open failure",
         [](RecordingMidiPlatform& p, MidiOut& m) {
             ASSERT_TRUE(m.OpenDevice(0));
             p.FailLateOpen(m.Handle(), midi_result::NoDriver);
         },
         "error 6"},
        {"failed close",
         [](RecordingMidiPlatform& p, MidiOut& m) {
             p.devices[1].closeResult = midi_result::Error;
             ASSERT_TRUE(m.OpenDevice(1));
             m.CloseDevice();
         },
         "error 1"},
    };
    // Each case builds its own platform, and the handler reenters MidiOut through self, which is
    // set once midi exists, because the lambda is made before it.
    for (const Case& c : cases) {
        RecordingMidiPlatform platform;
        platform.devices = {{"Port A"}, {"Port B"}};
        std::vector<std::string> shown;
        std::vector<MidiHandle> handleWhileShown;
        MidiOut* self = nullptr;
        MidiOut midi(platform, [&](const std::string& text) {
            shown.push_back(text);
            handleWhileShown.push_back(self->Handle());
            self->NoteOn(0, 60, 63); // a song step ticking inside the box
            self->NoteOff(0, 60);
        });
        self = &midi;

        c.fail(platform, midi);
        EXPECT_THAT(shown, ElementsAre(c.box)) << c.what;
        // Handle() is already 0 inside the handler, so the note sent there finds no device and
        // cannot open a second box.
        EXPECT_THAT(handleWhileShown, ElementsAre(0u)) << c.what << ": the handle is cleared before the box";
        // Whatever the failure, no device is left open afterwards.
        EXPECT_EQ(platform.OpenCount(), 0u) << c.what;
    }
}

// Closing sends a note-off with velocity 0 for each note still on: note 64 on channel 0 gives
// 0x004080 and note 40 on channel 3 gives 0x002883, while note 60 was released by NoteOff and note
// 67 by its velocity-0 note-on.
TEST_F(MidiOutFixture, ClosingReleasesEveryNoteStillSounding) {
    ASSERT_TRUE(midi.OpenDevice(0));
    midi.NoteOn(0, 60, 63);
    midi.NoteOn(0, 64, 63);
    midi.NoteOn(3, 40, 100);
    midi.NoteOff(0, 60);    // already released
    midi.NoteOn(0, 67, 90);
    midi.NoteOn(0, 67, 0); // velocity 0 is a note-off in MIDI
    platform.sent.clear();

    midi.OpenDevice(1); // choosing another device closes this one
    EXPECT_THAT(platform.Words(), ElementsAre(0x004080u, 0x002883u));
    EXPECT_THAT(platform.calls, ::testing::Contains("close 1"));
    EXPECT_EQ(platform.sent.front().handle, 1u) << "note-offs go to the device being closed";

    platform.sent.clear();
    midi.CloseDevice(); // nothing sounds on the new device: nothing extra is sent
    EXPECT_THAT(platform.Words(), IsEmpty());
}

// Controller 123 on channel 0 releases note 60, so only note 61 on channel 1 is left to release:
// 0x81 | 0x3D<<8 = 0x003D81.
TEST_F(MidiOutFixture, AllNotesOffControllerCountsAsRelease) {
    ASSERT_TRUE(midi.OpenDevice(0));
    midi.NoteOn(0, 60, 63);
    midi.NoteOn(1, 61, 63);
    midi.ControlChange(0, 123, 0);
    platform.sent.clear();
    midi.CloseDevice();
    EXPECT_THAT(platform.Words(), ElementsAre(0x003D81u));
}

} // namespace
