/*
 * A fixed-size ring under one mutex carries messages from any thread to one worker thread, which
 * calls `play` outside the lock. The destructor stops that worker at once, and whatever is still
 * queued then is not played.
 */
#include "InputPump.h"

#include "OpenInput.h"

InputPump::InputPump(Play play, std::size_t capacity) : play(std::move(play)), ring(capacity) {
    thread = std::thread([this] { Run(); });
}

InputPump::~InputPump() {
    {
        const std::lock_guard guard(lock);
        stopping = true;
    }
    arrived.notify_one();
    thread.join();
}

bool InputPump::Push(const std::shared_ptr<OpenInput>& input, const InputMessage& message) {
    {
        const std::lock_guard guard(lock);
        if (count == ring.size()) {
            ++dropped;
            return false;
        }
        // The free slot is the one `count` places after `head`. With capacity 8192, head 8190 and
        // count 5, it is slot (8190+5)%8192 = 3.
        Entry& entry = ring[(head + count) % ring.size()];
        entry.input = input;
        entry.message = message;
        ++count;
    }
    arrived.notify_one();
    return true;
}

std::uint64_t InputPump::Dropped() const {
    const std::lock_guard guard(lock);
    return dropped;
}

void InputPump::Run() {
    std::unique_lock guard(lock);
    for (;;) {
        arrived.wait(guard, [this] { return stopping || count > 0; });
        if (stopping) return;
        Entry entry = std::move(ring[head]);
        head = (head + 1) % ring.size();
        --count;
        // The lock is let go while playing, so Push from a callback never waits behind a slow
        // play. The moved-out entry keeps its input alive through the call.
        guard.unlock();
        play(*entry.input, entry.message);
        entry.input.reset();
        guard.lock();
    }
}
