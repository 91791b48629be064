/*
 * Records outgoing MIDI under one mutex shared by sending threads and the owner. Sent always
 * tracks each channel's last bank select and program change, and while recording appends the
 * message stamped from the take's start; Start clears the take, bumps the generation and seeds it
 * at time zero with those settings. When an append fails or the time passes the limit, recording
 * stops, and that same send runs the limit callback once, outside the lock.
 */
#include "Recorder.h"

namespace {

constexpr std::uint8_t ControlChange = 0xB0;
constexpr std::uint8_t ProgramChange = 0xC0;
constexpr std::uint8_t BankSelect = 0;

} // namespace

void Recorder::Sent(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
    const Clock::time_point now = Clock::now();
    std::function<void()> tell;
    {
        const std::lock_guard guard(lock);
        // The arrays are set to -1 on the first send, since their initializer zeroes them and 0 is
        // a valid bank and program.
        if (!instrumentsKnown) {
            bank.fill(-1);
            program.fill(-1);
            instrumentsKnown = true;
        }
        // Status 0xC3 with data1 5: channel 3, so program[3] becomes 5.
        const int channel = status & 0x0F;
        if ((status & 0xF0) == ControlChange && data1 == BankSelect) bank[channel] = data2;
        if ((status & 0xF0) == ProgramChange) program[channel] = data1;
        if (recording) Add(now, status, data1, data2);
        if (limitReached) {
            limitReached = false;
            tell = limitTold;
        }
    }
    // Run after unlocking: the mutex is not recursive, so a callback calling back into the
    // Recorder would otherwise deadlock.
    if (tell) tell();
}

void Recorder::SetLimitReached(std::function<void()> told) {
    const std::lock_guard guard(lock);
    limitTold = std::move(told);
}

void Recorder::Add(Clock::time_point now, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now - start).count();
    // At the limit the take ends with what it has: one message more would
    // make a file the reader refuses.
    if (micros > midi_file_limits::MaxTakeMicroseconds || !take.Append({micros, status, data1, data2})) {
        // The refused message is not kept; the take ends with what it holds.
        recording = false;
        limitReached = true;
        return;
    }
    // Only recorded messages mark the take unsaved; the settings Start seeds do not.
    unsaved = true;
}

void Recorder::Start() {
    const std::lock_guard guard(lock);
    take.Clear();
    ++generation;
    unsaved = false;
    limitReached = false;
    recording = true;
    start = Clock::now();
    // Before any send nothing is known, so no settings are seeded.
    if (!instrumentsKnown) return;
    for (int channel = 0; channel < 16; ++channel) {
        const auto ch = static_cast<std::uint8_t>(channel);
        if (bank[channel] >= 0)
            take.Append({0, static_cast<std::uint8_t>(ControlChange | ch), BankSelect, static_cast<std::uint8_t>(bank[channel])});
        if (program[channel] >= 0)
            take.Append({0, static_cast<std::uint8_t>(ProgramChange | ch), static_cast<std::uint8_t>(program[channel]), 0});
    }
}

void Recorder::Stop() {
    const std::lock_guard guard(lock);
    recording = false;
}

bool Recorder::Recording() const {
    const std::lock_guard guard(lock);
    return recording;
}

std::chrono::milliseconds Recorder::Elapsed() const {
    const std::lock_guard guard(lock);
    if (!recording) return {};
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

Recorder::View Recorder::Messages() const {
    const std::lock_guard guard(lock);
    return {take, take.Count()};
}

std::vector<MidiFileEvent> Recorder::Take() const {
    const View view = Messages();
    std::vector<MidiFileEvent> copy;
    copy.reserve(view.Count());
    for (std::size_t i = 0; i < view.Count(); ++i) copy.push_back(view.At(i));
    return copy;
}

bool Recorder::Unsaved() const {
    const std::lock_guard guard(lock);
    return unsaved;
}

void Recorder::MarkSaved() {
    const std::lock_guard guard(lock);
    unsaved = false;
}

void Recorder::Discard() {
    const std::lock_guard guard(lock);
    recording = false;
    unsaved = false;
    ++generation;
    take.Clear();
}

bool Recorder::Restore(const std::vector<MidiFileEvent>& messages) {
    // Checked before locking and clearing, so a refusal leaves the current take untouched.
    if (messages.size() > TakeStore::Capacity) return false;
    const std::lock_guard guard(lock);
    recording = false;
    ++generation;
    take.Clear();
    for (const MidiFileEvent& message : messages) take.Append(message);
    // Restoring an empty list leaves nothing to save.
    unsaved = !messages.empty();
    return true;
}

unsigned Recorder::Generation() const {
    const std::lock_guard guard(lock);
    return generation;
}
