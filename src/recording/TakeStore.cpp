/*
 * Stores messages in blocks allocated on first use, so earlier messages never move; Clear frees
 * every block.
 */
#include "TakeStore.h"

bool TakeStore::Append(const MidiFileEvent& message) {
    if (Full()) return false;
    // Index 5000 falls in block 1, slot 904 (5000 − 4096).
    std::unique_ptr<Block>& block = blocks[count / BlockSize];
    if (!block) block = std::make_unique<Block>();
    (*block)[count % BlockSize] = message;
    ++count;
    return true;
}

void TakeStore::Clear() {
    for (std::unique_ptr<Block>& block : blocks) block.reset();
    count = 0;
}
