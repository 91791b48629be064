#include "DeferredMidiPlatform.h"
#include "MidiOut.h"
#include "RecordingMidiPlatform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using ::testing::ElementsAre;

namespace {

// The real platform behind the deferred one, observed from outside.
struct Deferred {
    RecordingMidiPlatform* made = nullptr;
    int makes = 0;
    DeferredMidiPlatform platform{[this] {
        ++makes;
        auto recording = std::make_unique<RecordingMidiPlatform>();
        recording->devices = {{"Port A"}};
        made = recording.get();
        return recording;
    }};
};

TEST(DeferredMidiPlatform, IsMadeOnFirstUseOnceAndThenPassesEverythingThrough) {
    Deferred deferred;
    std::vector<std::string> boxes;
    // MidiOut hands over its open-failure handler at once, long before the
    // window asks for the devices: that must not make the platform yet.
    MidiOut midi(deferred.platform, [&](const std::string& text) { boxes.push_back(text); });
    EXPECT_EQ(deferred.makes, 0);

    std::string name;
    EXPECT_EQ(deferred.platform.DeviceName(0, name), midi_result::NoError);
    EXPECT_EQ(name, "Port A");
    ASSERT_TRUE(midi.OpenDevice(0));
    midi.NoteOn(0, 60, 63);
    midi.CloseDevice();
    EXPECT_EQ(deferred.makes, 1);
    EXPECT_THAT(deferred.made->calls, ElementsAre("open 0", "send 1 3f3c90", "send 1 003c80", "close 1"));

    // The handler set before the platform existed is the one it calls.
    ASSERT_TRUE(midi.OpenDevice(0));
    deferred.made->FailLateOpen(2, midi_result::Allocated);
    EXPECT_THAT(boxes, ElementsAre("error 4"));
}

TEST(DeferredMidiPlatform, LoadMakesItOnceAndOpensNothing) {
    Deferred deferred;
    deferred.platform.Load();
    deferred.platform.Load();
    EXPECT_EQ(deferred.makes, 1);
    EXPECT_TRUE(deferred.made->calls.empty());
}

} // namespace
