#include "MidiFilePlayer.h"

#include "PreciseWait.h"

namespace {

constexpr std::uint8_t NoteOff = 0x80;
constexpr std::uint8_t NoteOn = 0x90;
constexpr std::uint8_t ControlChange = 0xB0;
constexpr std::uint8_t AllNotesOff = 123;

// The first message's deadline lies this far ahead, so that starting the
// thread does not make it late against the ones after it.
constexpr std::chrono::milliseconds StartLead{10};

std::size_t Bit(int channel, int note) { return static_cast<std::size_t>(channel * 128 + note); }

} // namespace

MidiFilePlayer::MidiFilePlayer(Send send, Ended ended) : send(std::move(send)), ended(std::move(ended)) {}

MidiFilePlayer::~MidiFilePlayer() { Stop(); }

void MidiFilePlayer::Play(std::vector<MidiFileEvent> file) {
    Stop();
    messages = std::move(file);
    sounding.reset();
    channelsUsed.reset();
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
    default: break;
    }
}

void MidiFilePlayer::Release() {
    std::vector<MidiFileEvent> release;
    for (int channel = 0; channel < 16; ++channel)
        for (int note = 0; note < 128; ++note)
            if (sounding.test(Bit(channel, note)))
                release.push_back({0, static_cast<std::uint8_t>(NoteOff | channel), static_cast<std::uint8_t>(note), 0});
    for (int channel = 0; channel < 16; ++channel)
        if (channelsUsed.test(static_cast<std::size_t>(channel)))
            release.push_back({0, static_cast<std::uint8_t>(ControlChange | channel), AllNotesOff, 0});
    sounding.reset();
    channelsUsed.reset();
    if (!release.empty()) send(release);
}
