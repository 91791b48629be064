#pragma once

#include "DeviceList.h"
#include "MidiPlatform.h"

#include <bitset>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// Shows an error text to the user and returns once it has been acknowledged
// (the window shows a modal message box; tests record the text).
using MidiErrorReporter = std::function<void(const std::string& text)>;

// The one way sound leaves the program: lists the output devices, keeps at
// most one open, packs channel messages into short-message words and reports
// every failing platform call with the platform's own text.
class MidiOut {
public:
    MidiOut(MidiPlatform& platform, MidiErrorReporter reporter);
    ~MidiOut();
    MidiOut(const MidiOut&) = delete;
    MidiOut& operator=(const MidiOut&) = delete;

    bool ListDevices(DeviceList& list);
    bool OpenDevice(std::int16_t id);
    void CloseDevice();

    void SendShortMessage(std::int16_t status, std::int16_t data1, std::int16_t data2);
    void NoteOn(std::int16_t channel, std::int16_t note, std::int16_t velocity);
    void NoteOff(std::int16_t channel, std::int16_t note);
    void ControlChange(std::int16_t channel, std::int16_t controller, std::int16_t value);
    void SetInstrument(std::int16_t channel, std::int16_t bank, std::int16_t program);
    void ShowMidiError(MidiResult code);

    MidiHandle Handle() const { return hMidiOut; }

    // status + data1 * 256 + data2 * 65536, with all three values 0 to 255.
    static std::uint32_t PackShortMessage(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);

private:
    void OpenFailed(MidiHandle handle, MidiResult code);
    void TrackSoundingNote(std::uint8_t status, std::uint8_t note, std::uint8_t velocity);
    void ReleaseSoundingNotes();

    MidiPlatform& platform;
    MidiErrorReporter reporter;
    MidiHandle hMidiOut = 0;

    // A failing send is reported once; the same failure again stays quiet
    // until a send succeeds or a device is opened or closed. Without this a
    // pass over the mute strip with no device would stack 65 boxes per move.
    std::optional<MidiResult> quietSendFailure;

    // After a failed open or close has been shown, the sends that then find
    // no device open (the program change, the song's set-up, every note) add
    // no box of their own until a device is chosen again: one failure, one
    // box. Set before the box appears, since its modal loop runs timers.
    bool openFailureShown = false;

    // Notes turned on through the open device and not yet turned off, per
    // channel, so that closing the device never leaves a note hanging.
    std::bitset<16 * 128> soundingNotes;
};
