#include "MidiOut.h"
#include "MidiPlatformFactory.h"
#include "LinuxMidiModule.h"
#include "LinuxMidiPlatformAssembly.h"
#include "VectorDeviceList.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The program's own path to its platform: the module beside the executable,
// loaded on first use. The test programs are built beside it.
TEST(PlatformModule, TheProgramsPlatformComesFromTheModuleBesideIt) {
    // No JACK server, whatever runs on the machine.
    setenv("JACK_DEFAULT_SERVER", ("tonwick-none-" + std::to_string(::getpid())).c_str(), 1);
    const fs::path directory = fs::read_symlink("/proc/self/exe").parent_path();
    ASSERT_TRUE(fs::exists(directory / LinuxMidiModuleFile));
    const auto platform = CreateMidiPlatform(directory, {});
    std::string name;
    ASSERT_EQ(platform->DeviceName(MidiMapperId, name), midi_result::NoError);
    EXPECT_EQ(name, BuiltInSynthesizerName);
    // A port that is not listed is the module's own answer, with its text.
    MidiHandle handle = 0;
    EXPECT_EQ(platform->Open(platform->DeviceCount() + 5, handle), midi_result::BadDeviceId);
    EXPECT_NE(platform->ErrorText(midi_result::BadDeviceId).find("不在设备列表中"), std::string::npos);
}

// Without the module nothing can play, and the one box says why.
TEST(PlatformModule, AMissingModuleStillListsTheSynthesizerAndSaysWhyItCannotOpen) {
    const fs::path empty = fs::temp_directory_path() / ("tonwick-no-module-" + std::to_string(::getpid()));
    fs::create_directories(empty);
    const auto platform = CreateMidiPlatform(empty, {});
    std::vector<std::string> boxes;
    MidiOut midi(*platform, [&](const std::string& text) { boxes.push_back(text); });
    VectorDeviceList list;
    midi.ListDevices(list);
    ASSERT_EQ(list.items.size(), 1u);
    EXPECT_EQ(list.items[0].first, BuiltInSynthesizerName);
    EXPECT_FALSE(midi.OpenDevice(static_cast<std::int16_t>(list.items[0].second)));
    midi.NoteOn(0, 60, 63);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find((empty / LinuxMidiModuleFile).string()), std::string::npos) << boxes[0];
    fs::remove_all(empty);
}

} // namespace
