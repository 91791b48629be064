#include "MidiOut.h"
#include "RecordingMidiPlatform.h"
#include "Recorder.h"

#include <gtest/gtest.h>

// The recording hears what MidiOut sends, also what a failing device
// refused and the releases of a close, but never a message out of range.
TEST(SendTap, TheRecorderHearsEverySendIncludingRefusedOnesAndTheCloseReleases) {
    RecordingMidiPlatform platform;
    platform.devices = {{"Port A"}};
    int boxes = 0;
    MidiOut midi(platform, [&](const std::string&) { ++boxes; });
    Recorder recorder;
    midi.SetSendTap([&](std::uint8_t s, std::uint8_t d1, std::uint8_t d2) { recorder.Sent(s, d1, d2); });
    ASSERT_TRUE(midi.OpenDevice(0));
    midi.SetInstrument(0, 2, 7);
    recorder.Start();
    midi.NoteOn(0, 60, 100);
    midi.SendShortMessage(0x90, 200, 1); // out of range: never sent, never heard
    platform.devices[0].sendResult = midi_result::Error;
    midi.NoteOn(0, 62, 100); // refused by the device
    platform.devices[0].sendResult = midi_result::NoError;
    midi.CloseDevice(); // releases 60
    midi.SetSendTap({});
    midi.NoteOn(0, 64, 100);

    std::vector<std::uint32_t> heard;
    for (const MidiFileEvent& e : recorder.Take()) heard.push_back(MidiOut::PackShortMessage(e.status, e.data1, e.data2));
    EXPECT_EQ(heard, (std::vector<std::uint32_t>{0x0200B0, 0x0007C0, 0x643C90, 0x643E90, 0x003C80}));
    EXPECT_EQ(boxes, 1 + 1); // the refused send, the send after the close
}
