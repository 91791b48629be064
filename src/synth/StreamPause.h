#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

// Decides when the synthesizer's sound stream stops and when it plays again.
// Once the engine has stopped rendering (nothing sounds) and the stream has
// carried its silence for `pauseAfterFrames`, the stream is paused, so that
// neither the program nor the sound server does any audio work for it; the
// next message to the engine resumes it.
//
// Wake runs under the stream's own lock (PulseAudio's mainloop lock,
// PipeWire's thread loop lock); Rendered on the stream's rendering thread,
// under that lock (PulseAudio) or on a realtime thread of its own (PipeWire).
// The renderer calls Rendered only while not Paused, and the pause's setter
// is told of a pause from the renderer: it must check Paused again where it
// acts, as a message may have resumed the stream meanwhile. Paused may be
// read from any thread.
class StreamPause {
public:
    using SetPaused = std::function<void(bool paused)>;
    using MessageCount = std::function<std::uint64_t()>;

    StreamPause(long pauseAfterFrames, SetPaused setPaused, MessageCount messages)
        : pauseAfterFrames(pauseAfterFrames), setPaused(std::move(setPaused)), messages(std::move(messages)) {}

    // After each rendered block of the stream: `rendered` is what the
    // engine's RenderPeriod said, `messagesBefore` the engine's message count
    // read just before it. True when the stream has just been paused: render
    // no more until it resumes.
    bool Rendered(long frames, bool rendered, std::uint64_t messagesBefore);

    // A message has reached the engine (after the engine counted it). Free
    // while the stream plays; takes `lock` only to resume it.
    template <typename Lock> void MessageArrived(Lock&& lock) {
        if (!paused.load()) return;
        [[maybe_unused]] auto held = lock();
        Wake();
    }

    // Resumes the stream if it is paused (lock held).
    void Wake();

    bool Paused() const { return paused.load(); }

private:
    const long pauseAfterFrames;
    const SetPaused setPaused;
    const MessageCount messages;
    long silentFrames = 0;          // the renderer's
    std::atomic<bool> paused{false}; // sequentially consistent, against the engine's count
};
