#include "MidiFilePlayer.h"

#include "PreciseWait.h"

namespace {

constexpr std::uint8_t NoteOff = 0x80;
constexpr std::uint8_t NoteOn = 0x90;
constexpr std::uint8_t ControlChange = 0xB0;
constexpr std::uint8_t ProgramChange = 0xC0;
constexpr std::uint8_t PitchBend = 0xE0;
constexpr std::uint8_t BankSelect = 0;
constexpr std::uint8_t Volume = 7;
constexpr std::uint8_t Pan = 10;
constexpr std::uint8_t Sustain = 64;
constexpr std::uint8_t Sostenuto = 66;
constexpr std::uint8_t Soft = 67;
constexpr std::uint8_t ResetAllControllers = 121;
constexpr std::uint8_t AllNotesOff = 123;
// General MIDI's values at power-on for what Reset All Controllers leaves.
constexpr std::uint8_t DefaultVolume = 100;
constexpr std::uint8_t CentrePan = 64;

// The first message's deadline lies this far ahead, so that starting the
// thread does not make it late against the ones after it.
constexpr std::chrono::milliseconds StartLead{10};

std::size_t Bit(int channel, int note) { return static_cast<std::size_t>(channel * 128 + note); }

} // namespace

MidiFilePlayer::MidiFilePlayer(Send send, Ended ended, KeysInstrument keysInstrument)
    : send(std::move(send)), ended(std::move(ended)), keysInstrument(std::move(keysInstrument)) {}

MidiFilePlayer::~MidiFilePlayer() { Stop(); }

void MidiFilePlayer::Play(std::vector<MidiFileEvent> file) {
    Stop();
    messages = std::move(file);
    sounding.reset();
    channelsUsed.reset();
    programsChanged.reset();
    volumeOrPanChanged.reset();
    wait = std::make_unique<PreciseWait>();
    playing = true;
    thread = std::thread(&MidiFilePlayer::Run, this, Clock::now() + StartLead);
}

void MidiFilePlayer::Stop() {
    if (!thread.joinable()) return;
    const bool wasPlaying = playing.exchange(false);
    wait->Interrupt();
    thread.join();
    wait.reset();
    // The thread has gone: what it left sounding is released from here.
    if (wasPlaying) Release();
}

void MidiFilePlayer::Run(Clock::time_point start) {
    wait->BeginFineWaits();
    std::size_t next = 0;
    while (next < messages.size()) {
        const Clock::time_point deadline = start + std::chrono::microseconds(messages[next].microseconds);
        if (!wait->Until(deadline) || !playing) break;
        std::size_t end = next + 1;
        while (end < messages.size() && messages[end].microseconds == messages[next].microseconds) ++end;
        if (deadlineWatch) deadlineWatch(deadline);
        const std::span<const MidiFileEvent> step(messages.data() + next, end - next);
        send(step);
        for (const MidiFileEvent& message : step) Track(message);
        next = end;
    }
    wait->EndFineWaits();
    // Played to the end: the player releases and says so. Stopped: Stop releases.
    if (next == messages.size() && playing.exchange(false)) {
        Release();
        if (ended) ended();
    }
}

void MidiFilePlayer::Track(const MidiFileEvent& message) {
    const int channel = message.status & 0x0F;
    channelsUsed.set(static_cast<std::size_t>(channel));
    switch (message.status & 0xF0) {
    case NoteOn: sounding.set(Bit(channel, message.data1), message.data2 != 0); break;
    case NoteOff: sounding.reset(Bit(channel, message.data1)); break;
    case ProgramChange: programsChanged.set(static_cast<std::size_t>(channel)); break;
    case ControlChange:
        if (message.data1 == BankSelect) programsChanged.set(static_cast<std::size_t>(channel));
        if (message.data1 == Volume || message.data1 == Pan) volumeOrPanChanged.set(static_cast<std::size_t>(channel));
        break;
    default: break;
    }
}

// Puts every channel the file touched back as the program keeps it: notes
// off, then the pedals up (a note-off under a held pedal rings on), the
// controllers reset, the bend centred, All Notes Off for notes the file
// never ended itself; then the keys' instrument on channel 0.
void MidiFilePlayer::Release() {
    if (channelsUsed.none()) return;
    std::vector<MidiFileEvent> release;
    const auto add = [&](int status, int data1, int data2) {
        release.push_back({0, static_cast<std::uint8_t>(status), static_cast<std::uint8_t>(data1),
                           static_cast<std::uint8_t>(data2)});
    };
    for (int channel = 0; channel < 16; ++channel)
        for (int note = 0; note < 128; ++note)
            if (sounding.test(Bit(channel, note))) add(NoteOff | channel, note, 0);
    for (int channel = 0; channel < 16; ++channel) {
        const auto index = static_cast<std::size_t>(channel);
        if (!channelsUsed.test(index)) continue;
        for (const std::uint8_t pedal : {Sustain, Sostenuto, Soft}) add(ControlChange | channel, pedal, 0);
        add(ControlChange | channel, ResetAllControllers, 0);
        add(PitchBend | channel, 0, 0x40);
        if (volumeOrPanChanged.test(index)) {
            add(ControlChange | channel, Volume, DefaultVolume);
            add(ControlChange | channel, Pan, CentrePan);
        }
        add(ControlChange | channel, AllNotesOff, 0);
        // Channels the keys never play get General MIDI's first program back.
        if (channel != 0 && programsChanged.test(index)) {
            add(ControlChange | channel, BankSelect, 0);
            add(ProgramChange | channel, 0, 0);
        }
    }
    if (keysInstrument) {
        const Instrument keys = keysInstrument();
        add(ControlChange, BankSelect, keys.bank);
        add(ProgramChange, keys.program, 0);
    }
    sounding.reset();
    channelsUsed.reset();
    programsChanged.reset();
    volumeOrPanChanged.reset();
    send(release);
}
