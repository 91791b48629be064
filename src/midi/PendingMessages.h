#pragma once

#include <bitset>
#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

// Messages sent to a device while it is still opening. A note is sounded
// when it is played or not at all: once the device is ready, the channel
// state (bank select, program change, every control change and the rest)
// is applied in order, and a note-on that has waited longer than
// LateNoteWindow is dropped together with its note-off.
class PendingMessages {
public:
    using Clock = std::chrono::steady_clock;

    // One period of the synthesizer's ALSA or PulseAudio output (128 frames,
    // 2.7 ms at 48 kHz) plus 5 ms for the thread that opened the device to
    // be scheduled: a note this late still sounds with the one it was
    // played with, a later one would come out as a smeared chord.
    static constexpr std::chrono::milliseconds LateNoteWindow{8};

    void Add(std::uint32_t word, Clock::time_point sentAt) { messages.emplace_back(word, sentAt); }

    // What to send to a device ready at `now`, in order; the queue is left
    // empty. A device may take several turns (what was sent while it played
    // the last turn's words): a note-off whose note-on was dropped in an
    // earlier turn is dropped too.
    std::vector<std::uint32_t> TakeForDevice(Clock::time_point now);

    void Clear() {
        messages.clear();
        dropped.reset();
    }

private:
    std::vector<std::pair<std::uint32_t, Clock::time_point>> messages;
    std::bitset<16 * 128> dropped; // keys whose note-on was dropped and whose note-off has not come yet
};
