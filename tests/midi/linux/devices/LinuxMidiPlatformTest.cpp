// The Linux platform's error paths and its listing, with no JACK server
// (the server name points nowhere) and whatever ALSA this machine has.

#include "JackServerProcess.h"
#include "LinuxMidiPlatformAssembly.h"
#include "TestSoundFont.h"

#include <gtest/gtest.h>

#include <set>

namespace {

namespace fs = std::filesystem;

// No file exists at this path, so a soundfont search that is given it has to move on to the next
// candidate or run out.
const fs::path Missing = "/nonexistent/tonwick/default.sf2";

class LinuxMidiPlatformTest : public testing::Test {
protected:
    void SetUp() override { UseUnusedJackServerName(); }
};

TEST_F(LinuxMidiPlatformTest, IdsOutsideTheListingAreBadDeviceIds) {
    auto platform = CreateLinuxMidiPlatform({TestSoundFont}, {});
    const int count = platform->DeviceCount();
    // count and count + 1 lie just past the listing, and the negative ids test the other side. A
    // refused call must leave its output argument as it was: handle stays 0 and name stays
    // "untouched".
    for (int id : {count, count + 1, -2, -100}) {
        MidiHandle handle = 0;
        EXPECT_EQ(platform->Open(id, handle), midi_result::BadDeviceId) << id;
        EXPECT_EQ(handle, 0u);
        std::string name = "untouched";
        EXPECT_EQ(platform->DeviceName(id, name), midi_result::BadDeviceId) << id;
        EXPECT_EQ(name, "untouched");
    }
}

TEST_F(LinuxMidiPlatformTest, HandlesThatAreNotOpenAreInvalid) {
    auto platform = CreateLinuxMidiPlatform({TestSoundFont}, {});
    // None of these handles came from Open on this platform, so both ShortMessage and Close must
    // refuse each one.
    for (MidiHandle handle : {MidiHandle{0}, MidiHandle{1}, MidiHandle{12345}}) {
        // 0x643C90 is a note on for key 60 (0x3C) at velocity 100 (0x64) on the first channel,
        // which is a valid word sent to a handle that is not valid.
        EXPECT_EQ(platform->ShortMessage(handle, 0x643C90), midi_result::InvalidHandle) << handle;
        EXPECT_EQ(platform->Close(handle), midi_result::InvalidHandle) << handle;
    }
}

TEST_F(LinuxMidiPlatformTest, EachCodeHasItsOwnText) {
    auto platform = CreateLinuxMidiPlatform({TestSoundFont}, {});
    // 999 is not a known code, yet it still needs text of its own, both non-empty and different
    // from every known code's text.
    const MidiResult codes[] = {midi_result::NoError,       midi_result::Error,    midi_result::BadDeviceId,
                                midi_result::Allocated,     midi_result::InvalidHandle, midi_result::NoDriver,
                                midi_result::NoMemory,      midi_result::InvalidParameter, 999};
    std::set<std::string> texts;
    for (MidiResult code : codes) {
        const std::string text = platform->ErrorText(code);
        EXPECT_FALSE(text.empty()) << code;
        texts.insert(text);
    }
    // The set has one entry per distinct text, so if any two codes share a text it ends up smaller
    // than the nine codes.
    EXPECT_EQ(texts.size(), std::size(codes));
}

TEST_F(LinuxMidiPlatformTest, MapperIsTheBuiltInSynthesizerWhenASoundFontExists) {
    // The missing path comes first, so the mapper's name only shows if the search goes on to
    // TestSoundFont.
    auto platform = CreateLinuxMidiPlatform({Missing, TestSoundFont}, {});
    std::string name;
    ASSERT_EQ(platform->DeviceName(MidiMapperId, name), midi_result::NoError);
    EXPECT_EQ(name, "内置 GM 合成器");
}

TEST_F(LinuxMidiPlatformTest, WithoutASoundFontTheMapperIsListedAndItsOpenSaysWhatIsMissing) {
    const fs::path alsoMissing = "/nonexistent/sf2/TimGM6mb.sf2";
    // Both candidates are missing and jack is the only audio driver, so the open has to fail on
    // the soundfont, not on audio.
    auto platform = CreateLinuxMidiPlatform({Missing, alsoMissing}, {"jack"});
    std::string name;
    ASSERT_EQ(platform->DeviceName(MidiMapperId, name), midi_result::NoError);
    EXPECT_EQ(name, "内置 GM 合成器");

    MidiHandle handle = 0;
    const MidiResult opened = platform->Open(MidiMapperId, handle);
    EXPECT_NE(opened, midi_result::NoError);
    EXPECT_EQ(handle, 0u);
    const std::string text = platform->ErrorText(opened);
    // The error text must name each searched path, the two package names and the file name
    // default.sf2, so a user can see what to install or where to put it.
    for (const std::string& part : {std::string("General MIDI"), Missing.string(), alsoMissing.string(),
                                    std::string("timgm6mb-soundfont"), std::string("fluid-soundfont-gm"),
                                    std::string("default.sf2")}) {
        EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
    }
}

TEST_F(LinuxMidiPlatformTest, MapperWithNoAudioOutputSaysWhy) {
    // jack is skipped without a server; the made-up driver is not built in.
    auto platform = CreateLinuxMidiPlatform({TestSoundFont}, {"jack", "no-such-driver"});
    MidiHandle handle = 0;
    const MidiResult result = platform->Open(MidiMapperId, handle);
    ASSERT_NE(result, midi_result::NoError);
    EXPECT_EQ(handle, 0u);
    const std::string text = platform->ErrorText(result);
    EXPECT_NE(text.find("音频输出"), std::string::npos) << text;
    EXPECT_NE(text.find("jack"), std::string::npos) << text;
    EXPECT_NE(text.find("no-such-driver"), std::string::npos) << text;
}

TEST_F(LinuxMidiPlatformTest, MapperOpenedOnTheDefaultDriversFailsOrPlaysQuietly) {
    // On a machine without sound every driver fails: that must print
    // nothing (ALSA, JACK and FluidSynth all like to) and explain itself.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    // Only a path that doesn't exist is given and the drivers are the defaults, so whether this
    // machine plays sound decides which branch runs below.
    auto platform = CreateLinuxMidiPlatform(fs::path("/nonexistent"));
    platform->DeviceCount();
    MidiHandle handle = 0;
    const MidiResult result = platform->Open(MidiMapperId, handle);
    // Both outcomes pass. On success the test checks that a note on, its note off and Close all
    // work. On failure it checks that the text mentions audio output.
    if (result == midi_result::NoError) {
        EXPECT_EQ(platform->ShortMessage(handle, 0x643C90), midi_result::NoError);
        EXPECT_EQ(platform->ShortMessage(handle, 0x003C80), midi_result::NoError);
        EXPECT_EQ(platform->Close(handle), midi_result::NoError);
    } else {
        EXPECT_NE(platform->ErrorText(result).find("音频输出"), std::string::npos) << platform->ErrorText(result);
    }
    // The platform is destroyed before the capture is read, so anything printed during shutdown is
    // caught too.
    platform.reset();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

} // namespace
