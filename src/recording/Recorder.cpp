#include "Recorder.h"

namespace {

constexpr std::uint8_t ControlChange = 0xB0;
constexpr std::uint8_t ProgramChange = 0xC0;
constexpr std::uint8_t BankSelect = 0;

} // namespace

void Recorder::Sent(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
    const Clock::time_point now = Clock::now();
    const std::lock_guard guard(lock);
    if (!instrumentsKnown) {
        bank.fill(-1);
        program.fill(-1);
        instrumentsKnown = true;
    }
    const int channel = status & 0x0F;
    if ((status & 0xF0) == ControlChange && data1 == BankSelect) bank[channel] = data2;
    if ((status & 0xF0) == ProgramChange) program[channel] = data1;
    if (recording) Add(now, status, data1, data2);
}

void Recorder::Add(Clock::time_point now, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now - start).count();
    take.push_back({micros, status, data1, data2});
    unsaved = true;
}

void Recorder::Start() {
    const std::lock_guard guard(lock);
    take.clear();
    take.shrink_to_fit();
    unsaved = false;
    recording = true;
    start = Clock::now();
    if (!instrumentsKnown) return;
    for (int channel = 0; channel < 16; ++channel) {
        const auto ch = static_cast<std::uint8_t>(channel);
        if (bank[channel] >= 0)
            take.push_back({0, static_cast<std::uint8_t>(ControlChange | ch), BankSelect,
                            static_cast<std::uint8_t>(bank[channel])});
        if (program[channel] >= 0)
            take.push_back({0, static_cast<std::uint8_t>(ProgramChange | ch), static_cast<std::uint8_t>(program[channel]), 0});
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

std::vector<MidiFileEvent> Recorder::Take() const {
    const std::lock_guard guard(lock);
    return {take.begin(), take.end()};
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
    take.clear();
    take.shrink_to_fit();
}

void Recorder::Restore(std::vector<MidiFileEvent> messages) {
    const std::lock_guard guard(lock);
    recording = false;
    take.assign(messages.begin(), messages.end());
    unsaved = !take.empty();
}
