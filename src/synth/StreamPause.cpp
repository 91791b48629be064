#include "StreamPause.h"

bool StreamPause::Rendered(long frames, bool rendered, std::uint64_t messagesBefore) {
    if (rendered) {
        silentFrames = 0;
        return false;
    }
    if ((silentFrames += frames) < pauseAfterFrames) return false;
    silentFrames = 0; // counted afresh once the stream plays again
    // Marked paused first, then the count read again: a message counted
    // before this read is seen here and keeps the stream playing, and one
    // counted after it sees the mark and resumes it (MessageArrived).
    paused.store(true);
    if (messages() != messagesBefore) {
        paused.store(false);
        return false;
    }
    setPaused(true);
    return true;
}

void StreamPause::Wake() {
    if (!paused.exchange(false)) return;
    setPaused(false);
}
