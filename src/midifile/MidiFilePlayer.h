#pragma once

#include "MidiFileEvent.h"

#include <atomic>
#include <bitset>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <thread>
#include <vector>

class PreciseWait;

// Plays a file's messages on a clock thread of its own, each at an absolute
// deadline from the start (a late message delays none after it), with the
// same precise wait as the song's clock. The messages due at one moment go
// out as one step. When it stops or ends it puts back what the file changed
// on every channel it used: its notes, pedals, controllers, bend, and the
// keys' instrument on channel 0.
class MidiFilePlayer {
public:
    using Clock = std::chrono::steady_clock;
    // Sends messages as one step (the window takes its striking lock around it).
    using Send = std::function<void(std::span<const MidiFileEvent> messages)>;
    // Told on the player's thread once a file has played to its end.
    using Ended = std::function<void()>;
    // Told of every deadline just before its messages go out (benchmarks).
    using DeadlineWatch = std::function<void(Clock::time_point deadline)>;
    struct Instrument {
        std::uint8_t bank = 0;
        std::uint8_t program = 0;
    };
    // The instrument the keys play on channel 0, sent again after a file.
    using KeysInstrument = std::function<Instrument()>;

    MidiFilePlayer(Send send, Ended ended, KeysInstrument keysInstrument = {});
    ~MidiFilePlayer();
    MidiFilePlayer(const MidiFilePlayer&) = delete;
    MidiFilePlayer& operator=(const MidiFilePlayer&) = delete;

    // Stops what plays, then starts these messages from now.
    void Play(std::vector<MidiFileEvent> messages);
    // Ends at once and releases what sounds. From any thread but the player's.
    void Stop();
    bool Playing() const { return playing; }

    void SetDeadlineWatch(DeadlineWatch watch) { deadlineWatch = std::move(watch); }

private:
    void Run(Clock::time_point start);
    void Track(const MidiFileEvent& message);
    void Release();

    Send send;
    Ended ended;
    KeysInstrument keysInstrument;
    DeadlineWatch deadlineWatch;
    std::vector<MidiFileEvent> messages;
    std::bitset<16 * 128> sounding;
    std::bitset<16> channelsUsed;
    std::bitset<16> programsChanged;
    std::bitset<16> volumeOrPanChanged;
    std::atomic<bool> playing = false;
    std::unique_ptr<PreciseWait> wait;
    std::thread thread;
};
