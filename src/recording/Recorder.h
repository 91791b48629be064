#pragma once

#include "MidiFileEvent.h"
#include "MidiMessages.h"
#include "TakeStore.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

// Keeps every message the program sends while recording is on, stamped on
// the steady clock as it is sent. It hears every message, recording or not,
// so that a new take can begin with the bank select and program change in
// force on each channel. Messages come from whichever thread sends them.
//
// A take stops by itself at the file limits (midi_file_limits), keeping what
// it has. Memory: 16 bytes a message in blocks of 4096, so at most
// MaxTakeMessages × 16 bytes (46 MiB). Start, Discard, Restore and reading
// the take belong to the owner's thread; only Sent comes from others.
class Recorder {
public:
    using Clock = std::chrono::steady_clock;
    // The first N messages of the take, read on the owner's thread without
    // the lock the sends take: later sends only add after them.
    class View final : public MidiMessages {
    public:
        View(const TakeStore& store, std::size_t count) : store(store), count(count) {}
        std::size_t Count() const override { return count; }
        const MidiFileEvent& At(std::size_t index) const override { return store.At(index); }

    private:
        const TakeStore& store;
        std::size_t count;
    };

    // Called for each message as it goes out (MidiOut's send tap).
    void Sent(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
    // Told once, on the sending thread, when a take stopped at its limit.
    void SetLimitReached(std::function<void()> told);

    // A new take: the one kept before is gone.
    void Start();
    void Stop();
    bool Recording() const;
    // Time since the take began (0 when none is going).
    std::chrono::milliseconds Elapsed() const;

    View Messages() const;
    // The take so far as a copy, times from its start.
    std::vector<MidiFileEvent> Take() const;
    // A take with something in it that was neither saved nor discarded.
    bool Unsaved() const;
    void MarkSaved();
    void Discard();
    // Makes `messages` the unsaved take (a recording recovered from the last
    // run); false, with nothing changed, when they are over the take's limit.
    bool Restore(const std::vector<MidiFileEvent>& messages);
    // Changes whenever the take is begun again (Start, Discard, Restore).
    unsigned Generation() const;

private:
    void Add(Clock::time_point now, std::uint8_t status, std::uint8_t data1, std::uint8_t data2);

    mutable std::mutex lock;
    bool recording = false;
    bool unsaved = false;
    bool limitReached = false;
    unsigned generation = 0;
    Clock::time_point start;
    TakeStore take;
    std::function<void()> limitTold;
    std::array<int, 16> bank{};    // -1: none sent yet
    std::array<int, 16> program{}; // -1: none sent yet
    bool instrumentsKnown = false;
};
