#pragma once

#include "MidiFileEvent.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

// Keeps every message the program sends while recording is on, stamped on
// the steady clock as it is sent. It hears every message, recording or not,
// so that a new take can begin with the bank select and program change in
// force on each channel. Messages come from whichever thread sends them.
class Recorder {
public:
    using Clock = std::chrono::steady_clock;

    // Called for each message as it goes out (MidiOut's send tap).
    void Sent(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);

    // A new take: the one kept before is gone.
    void Start();
    void Stop();
    bool Recording() const;
    // Time since the take began (0 when none is going).
    std::chrono::milliseconds Elapsed() const;

    // The take so far, times from its start.
    std::vector<MidiFileEvent> Take() const;
    // A take with something in it that was neither saved nor discarded.
    bool Unsaved() const;
    void MarkSaved();
    void Discard();
    // Makes `messages` the unsaved take (a recording recovered from the last run).
    void Restore(std::vector<MidiFileEvent> messages);

private:
    void Add(Clock::time_point now, std::uint8_t status, std::uint8_t data1, std::uint8_t data2);

    mutable std::mutex lock;
    bool recording = false;
    bool unsaved = false;
    Clock::time_point start;
    // Grows in blocks as the take grows, never copying what it holds.
    std::deque<MidiFileEvent> take;
    std::array<int, 16> bank{};    // -1: none sent yet
    std::array<int, 16> program{}; // -1: none sent yet
    bool instrumentsKnown = false;
};
