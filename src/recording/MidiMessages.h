#pragma once

#include "MidiFileEvent.h"

#include <cstddef>
#include <span>

// Messages in time order, read one by one: a take in its blocks or a plain
// list, so that writing a file copies neither.
class MidiMessages {
public:
    virtual ~MidiMessages() = default;
    virtual std::size_t Count() const = 0;
    virtual const MidiFileEvent& At(std::size_t index) const = 0;
};

class MidiMessageList final : public MidiMessages {
public:
    explicit MidiMessageList(std::span<const MidiFileEvent> messages) : messages(messages) {}
    std::size_t Count() const override { return messages.size(); }
    const MidiFileEvent& At(std::size_t index) const override { return messages[index]; }

private:
    std::span<const MidiFileEvent> messages;
};
