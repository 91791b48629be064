/*
 * Routes every MIDI output call through one mutex. Each public method takes the lock, works
 * through the private helpers and queues the platform's error texts in pendingReports. Only after
 * releasing the lock does it pass them to the reporter through DeliverReports. Failures of
 * background opens arrive through the handler set in the constructor and take the same path. A
 * bitset of sounding notes lets Close send note-offs first, and two flags keep a repeated send
 * failure to one report.
 */
#include "MidiOut.h"

#include <utility>

namespace {

constexpr int NoteOffStatus = 0x80;
constexpr int NoteOnStatus = 0x90;
constexpr int ControlChangeStatus = 0xB0;
constexpr int ProgramChangeStatus = 0xC0;
constexpr int BankSelectController = 0;
constexpr int AllSoundOffController = 120;
constexpr int AllNotesOffController = 123;

bool IsStatusByte(std::int16_t value) { return value >= 0x80 && value <= 0xFF; }
bool IsDataByte(std::int16_t value) { return value >= 0 && value <= 127; }

// One bit per channel and note: channel 2, note 60 is bit 2*128+60 = 316 of the 16*128 bitset.
std::size_t NoteBit(int channel, int note) { return static_cast<std::size_t>(channel * 128 + note); }

} // namespace

MidiOut::MidiOut(MidiPlatform& platform, MidiErrorReporter reporter)
    : platform(platform), reporter(std::move(reporter)) {
    // The handler is not reached through a public method, so it takes the lock itself and delivers
    // the reports only after releasing it.
    this->platform.SetOpenFailureHandler([this](MidiHandle handle, MidiResult code) {
        {
            const std::lock_guard guard(lock);
            OpenFailed(handle, code);
        }
        DeliverReports();
    });
}

// Clearing the handler keeps a late failure that arrives after destruction from calling into this
// object through the captured this.
MidiOut::~MidiOut() { platform.SetOpenFailureHandler({}); }

// A device that opened in the background and failed: shown like a failed
// OpenDevice, and no longer the open device if it still was.
void MidiOut::OpenFailed(MidiHandle handle, MidiResult code) {
    // Handle 0 never names an open device. A failure for a handle that a later OpenDevice has
    // already replaced only adds its report and leaves the current device open.
    if (handle != 0 && handle == hMidiOut) {
        platform.Close(handle);
        hMidiOut = 0;
        soundingNotes.reset();
        quietSendFailure.reset();
        openFailureShown = true;
    }
    QueueError(code);
}

std::uint32_t MidiOut::PackShortMessage(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
    // Example: note-on 0x90, note 60, velocity 100 packs to 0x90 + 60*256 + 100*65536 = 0x643C90.
    return std::uint32_t{status} + std::uint32_t{data1} * 256u + std::uint32_t{data2} * 65536u;
}

bool MidiOut::ListDevices(DeviceList& list) {
    const std::lock_guard guard(lock);
    list.Clear();
    bool added = false;
    std::string name;
    // The mapper is listed first when the platform can name it. The result is false only when no
    // device at all could be named.
    if (platform.DeviceName(MidiMapperId, name) == midi_result::NoError) {
        list.AddItem(name);
        list.SetItemData(list.NewIndex(), MidiMapperId);
        added = true;
    }
    const auto count = static_cast<std::int16_t>(platform.DeviceCount());
    for (std::int16_t id = 0; id < count; ++id) {
        if (platform.DeviceName(id, name) != midi_result::NoError) continue; // unreadable: left out
        list.AddItem(name);
        list.SetItemData(list.NewIndex(), id);
        added = true;
    }
    return added;
}

bool MidiOut::OpenDevice(std::int16_t id, Report when) {
    bool opened = false;
    {
        // Closing the old device and opening the new one is one step: a song
        // step finds one device or the other, never none.
        const std::lock_guard guard(lock);
        Close();
        quietSendFailure.reset();
        openFailureShown = false;
        MidiHandle handle = 0;
        // On failure the handle stays 0, so later sends go to handle 0 and their failures are
        // silenced by openFailureShown.
        const MidiResult result = platform.Open(id, handle);
        if (result != midi_result::NoError) {
            // Marked before the box: notes sent while it is up must not
            // stack a second box on this one.
            openFailureShown = true;
            QueueError(result);
        } else {
            hMidiOut = handle;
        }
        opened = hMidiOut != 0;
    }
    if (when == Report::AtOnce) DeliverReports();
    return opened;
}

void MidiOut::CloseDevice() {
    {
        const std::lock_guard guard(lock);
        Close();
    }
    DeliverReports();
}

void MidiOut::Close() {
    if (hMidiOut == 0) return;
    // The note-offs go out while the handle is still valid, before the platform closes it.
    ReleaseSoundingNotes();
    const MidiResult result = platform.Close(hMidiOut);
    // The device is gone before any box shows, for the same reason.
    hMidiOut = 0;
    soundingNotes.reset();
    quietSendFailure.reset();
    if (result != midi_result::NoError) {
        openFailureShown = true;
        QueueError(result);
    }
}

void MidiOut::SendShortMessage(std::int16_t status, std::int16_t data1, std::int16_t data2, Report when) {
    {
        const std::lock_guard guard(lock);
        Send(status, data1, data2);
    }
    if (when == Report::AtOnce) DeliverReports();
}

void MidiOut::Send(std::int16_t status, std::int16_t data1, std::int16_t data2) {
    // Only a bad data file can produce values outside the MIDI ranges; its
    // loader reports the file, and such a message is never sent.
    if (!IsStatusByte(status) || !IsDataByte(data1) || !IsDataByte(data2)) return;

    const auto statusByte = static_cast<std::uint8_t>(status);
    const auto data1Byte = static_cast<std::uint8_t>(data1);
    const auto data2Byte = static_cast<std::uint8_t>(data2);
    // The tap hears the message before the platform does, even when the send then fails.
    if (sendTap) sendTap(statusByte, data1Byte, data2Byte);
    const MidiResult result = platform.ShortMessage(hMidiOut, PackShortMessage(statusByte, data1Byte, data2Byte));
    if (result == midi_result::NoError) {
        quietSendFailure.reset();
        TrackSoundingNote(statusByte, data1Byte, data2Byte);
        return;
    }
    // A failure is queued only if no open or close failure has been shown for a missing device and
    // it differs from the last quiet failure.
    if (hMidiOut == 0 && openFailureShown) return;
    if (quietSendFailure == result) return;
    quietSendFailure = result;
    QueueError(result);
}

void MidiOut::NoteOn(std::int16_t channel, std::int16_t note, std::int16_t velocity, Report when) {
    SendShortMessage(static_cast<std::int16_t>(NoteOnStatus + channel), note, velocity, when);
}

void MidiOut::NoteOff(std::int16_t channel, std::int16_t note, Report when) {
    SendShortMessage(static_cast<std::int16_t>(NoteOffStatus + channel), note, 0, when);
}

void MidiOut::ControlChange(std::int16_t channel, std::int16_t controller, std::int16_t value) {
    SendShortMessage(static_cast<std::int16_t>(ControlChangeStatus + channel), controller, value);
}

void MidiOut::SetInstrument(std::int16_t channel, std::int16_t bank, std::int16_t program, Report when) {
    {
        // Bank select and program change go out together, no note between.
        const std::lock_guard guard(lock);
        Send(static_cast<std::int16_t>(ControlChangeStatus + channel), BankSelectController, bank);
        // A program change has a single data byte, so the second is sent as 0.
        Send(static_cast<std::int16_t>(ProgramChangeStatus + channel), program, 0);
    }
    if (when == Report::AtOnce) DeliverReports();
}

void MidiOut::ShowMidiError(MidiResult code) {
    {
        const std::lock_guard guard(lock);
        QueueError(code);
    }
    DeliverReports();
}

// The platform's text is fetched while the lock is held, one platform call at a time like every
// other.
void MidiOut::QueueError(MidiResult code) { pendingReports.push_back(platform.ErrorText(code)); }

void MidiOut::DeliverReports() {
    std::vector<std::string> texts;
    {
        const std::lock_guard guard(lock);
        // Swapping under the lock empties the queue in one step. The reporter then runs unlocked,
        // so a modal box cannot block the song clock's thread, and reports queued meanwhile wait
        // for the next delivery.
        texts.swap(pendingReports);
    }
    for (const std::string& text : texts)
        if (reporter) reporter(text);
}

void MidiOut::SetSendTap(SendTap tap) {
    const std::lock_guard guard(lock);
    sendTap = std::move(tap);
}

MidiHandle MidiOut::Handle() const {
    const std::lock_guard guard(lock);
    return hMidiOut;
}

void MidiOut::TrackSoundingNote(std::uint8_t status, std::uint8_t note, std::uint8_t velocity) {
    const int channel = status & 0x0F;
    switch (status & 0xF0) {
    case NoteOnStatus:
        // Example: status 0x93, note 64, velocity 0 clears bit 3*128+64 = 448 instead of setting
        // it.
        soundingNotes.set(NoteBit(channel, note), velocity != 0); // velocity 0 is a note-off
        break;
    case NoteOffStatus:
        soundingNotes.reset(NoteBit(channel, note));
        break;
    case ControlChangeStatus:
        // Here the second byte is the controller number, and either all-off controller clears all
        // 128 bits of the channel.
        if (note == AllSoundOffController || note == AllNotesOffController) {
            for (int n = 0; n < 128; ++n) soundingNotes.reset(NoteBit(channel, n));
        }
        break;
    default:
        break;
    }
}

void MidiOut::ReleaseSoundingNotes() {
    if (soundingNotes.none()) return;
    // A copy is walked because each successful note-off Send clears its own bit in soundingNotes.
    const auto sounding = soundingNotes;
    for (int channel = 0; channel < 16; ++channel) {
        for (int note = 0; note < 128; ++note) {
            if (sounding.test(NoteBit(channel, note))) {
                Send(static_cast<std::int16_t>(NoteOffStatus + channel), static_cast<std::int16_t>(note), 0);
            }
        }
    }
}
