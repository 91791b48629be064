#pragma once

#include "DeviceList.h"
#include "MidiPlatform.h"

#include <bitset>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Shows an error text to the user (the window shows a modal message box;
// tests record the text). Never called with MidiOut's lock held.
using MidiErrorReporter = std::function<void(const std::string& text)>;

// The one way sound leaves the program: lists the output devices, keeps at
// most one open, packs channel messages into short-message words and reports
// every failing platform call with the platform's own text.
//
// Called from the window's thread and the song clock's: one lock orders every
// call, so the platform below sees one call at a time and a device is never
// closed or changed in the middle of a send. Failures are reported once the
// lock is let go, so a box never holds up the other thread.
class MidiOut {
public:
    // When a send's failure reaches the reporter: before the call returns, or
    // at the caller's DeliverReports (a caller that holds a lock of its own).
    enum class Report { AtOnce, Later };

    MidiOut(MidiPlatform& platform, MidiErrorReporter reporter);
    ~MidiOut();
    MidiOut(const MidiOut&) = delete;
    MidiOut& operator=(const MidiOut&) = delete;

    bool ListDevices(DeviceList& list);
    bool OpenDevice(std::int16_t id, Report when = Report::AtOnce);
    void CloseDevice();

    void SendShortMessage(std::int16_t status, std::int16_t data1, std::int16_t data2,
                          Report when = Report::AtOnce);
    void NoteOn(std::int16_t channel, std::int16_t note, std::int16_t velocity, Report when = Report::AtOnce);
    void NoteOff(std::int16_t channel, std::int16_t note, Report when = Report::AtOnce);
    void ControlChange(std::int16_t channel, std::int16_t controller, std::int16_t value);
    void SetInstrument(std::int16_t channel, std::int16_t bank, std::int16_t program, Report when = Report::AtOnce);
    void ShowMidiError(MidiResult code);

    // Hands the failures waiting since the last delivery to the reporter.
    void DeliverReports();

    MidiHandle Handle() const;

    // Hears every message sent, in the order sent, under the lock, whether
    // the device took it or not (a recording). It must not call MidiOut.
    using SendTap = std::function<void(std::uint8_t status, std::uint8_t data1, std::uint8_t data2)>;
    void SetSendTap(SendTap tap);

    // status + data1 * 256 + data2 * 65536, with all three values 0 to 255.
    static std::uint32_t PackShortMessage(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);

private:
    // Each one expects the lock held.
    void OpenFailed(MidiHandle handle, MidiResult code);
    void Close();
    void Send(std::int16_t status, std::int16_t data1, std::int16_t data2);
    void QueueError(MidiResult code);
    void TrackSoundingNote(std::uint8_t status, std::uint8_t note, std::uint8_t velocity);
    void ReleaseSoundingNotes();

    MidiPlatform& platform;
    MidiErrorReporter reporter;
    SendTap sendTap;
    mutable std::mutex lock;
    std::vector<std::string> pendingReports;
    MidiHandle hMidiOut = 0;

    // A failing send is reported once; the same failure again stays quiet
    // until a send succeeds or a device is opened or closed. Without this a
    // pass over the mute strip with no device would stack 65 boxes per move.
    std::optional<MidiResult> quietSendFailure;

    // After a failed open or close has been shown, the sends that then find
    // no device open (the program change, the song's set-up, every note) add
    // no box of their own until a device is chosen again: one failure, one
    // box. Set before the box appears, since its modal loop runs timers and
    // the song clock sends meanwhile.
    bool openFailureShown = false;

    // Notes turned on through the open device and not yet turned off, per
    // channel, so that closing the device never leaves a note hanging.
    std::bitset<16 * 128> soundingNotes;
};
