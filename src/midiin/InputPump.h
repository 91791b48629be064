#pragma once

#include "InputMessage.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct OpenInput;

// Carries input messages from the systems' callbacks to a thread of its own,
// which plays them: a callback never waits for the striking lock, the window
// or a box, and a JACK process cycle never stalls behind them. A full queue
// drops what comes (a flood); Power still releases whatever sounds.
class InputPump {
public:
    using Play = std::function<void(OpenInput& input, const InputMessage& message)>;
    explicit InputPump(Play play, std::size_t capacity = 8192);
    ~InputPump();
    InputPump(const InputPump&) = delete;
    InputPump& operator=(const InputPump&) = delete;

    // From any thread; false when the message was dropped.
    bool Push(const std::shared_ptr<OpenInput>& input, const InputMessage& message);

    std::uint64_t Dropped() const;

private:
    struct Entry {
        std::shared_ptr<OpenInput> input;
        InputMessage message;
    };
    void Run();

    Play play;
    mutable std::mutex lock;
    std::condition_variable arrived;
    std::vector<Entry> ring;
    std::size_t head = 0;
    std::size_t count = 0;
    std::uint64_t dropped = 0;
    bool stopping = false;
    std::thread thread;
};
