/*
 * Filters the queued words for a device that has just opened. Late note-ons are dropped, and
 * `dropped` remembers each key across calls so that its matching note-off is dropped too.
 */
#include "PendingMessages.h"

namespace {

bool IsNoteOn(std::uint32_t word) { return (word & 0xF0) == 0x90 && (word & 0xFF0000) != 0; }
bool IsNoteOff(std::uint32_t word) { return (word & 0xF0) == 0x80 || ((word & 0xF0) == 0x90 && (word & 0xFF0000) == 0); }
// Channel times 128 plus key: the word 0x403C91 gives 1*128+60 = 188.
std::size_t Key(std::uint32_t word) { return (word & 0x0F) * 128 + ((word >> 8) & 0x7F); }

} // namespace

std::vector<std::uint32_t> PendingMessages::TakeForDevice(Clock::time_point now) {
    std::vector<std::uint32_t> words;
    for (const auto& [word, sentAt] : messages) {
        if (IsNoteOn(word)) {
            const bool late = now - sentAt > LateNoteWindow;
            // An on-time note-on clears the bit, so that key's next note-off passes.
            dropped.set(Key(word), late);
            if (late) continue;
        } else if (IsNoteOff(word) && dropped.test(Key(word))) {
            dropped.reset(Key(word));
            continue;
        }
        words.push_back(word);
    }
    messages.clear();
    return words;
}
