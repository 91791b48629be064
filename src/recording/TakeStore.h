#pragma once

#include "MidiFileEvent.h"
#include "MidiFileReader.h"

#include <array>
#include <cstddef>
#include <memory>

// A take's messages in blocks that never move once written, up to the
// take's limit. One thread appends (under the recorder's lock); the owner's
// thread reads the first Count() messages without that lock, since appending
// never touches them and clearing is the owner's own call.
class TakeStore {
public:
    static constexpr std::size_t BlockSize = 4096;
    static constexpr std::size_t Capacity = midi_file_limits::MaxTakeMessages;

    std::size_t Count() const { return count; }
    bool Full() const { return count >= Capacity; }
    // False when full.
    bool Append(const MidiFileEvent& message);
    const MidiFileEvent& At(std::size_t index) const { return (*blocks[index / BlockSize])[index % BlockSize]; }
    void Clear();

private:
    using Block = std::array<MidiFileEvent, BlockSize>;
    std::array<std::unique_ptr<Block>, (Capacity + BlockSize - 1) / BlockSize> blocks;
    std::size_t count = 0;
};
