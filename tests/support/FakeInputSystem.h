/*
 * A fake MIDI input system for tests, in which every FakeInputSystem and Connection built from one
 * Shared sees the same names, errors and open receivers under one lock. Open waits while
 * gateClosed holds. It counts each call, returns the set error for a listed name, and otherwise
 * keeps the receiver until its Connection is destroyed. PlayInto then calls that receiver as if
 * the input had sent bytes.
 */
#pragma once

#include "MidiInputs.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>

// Inputs that a test lists, plays, makes fail, take away or hold up.
struct FakeInputSystem : MidiInputSystem {
    struct Shared {
        std::mutex lock;
        std::condition_variable released;
        std::vector<std::string> names;
        std::map<std::string, std::string> openError;
        std::map<std::string, InputReceiver> open;
        bool gateClosed = false; // Open waits while it is
        int opens = 0;
    };

    struct Connection : MidiInputConnection {
        Connection(std::shared_ptr<Shared> shared, std::string name) : shared(std::move(shared)), name(std::move(name)) {}
        // The entry is erased by name, so when two connections share a name, the first one
        // destroyed removes the receiver the later Open stored.
        ~Connection() override {
            const std::lock_guard guard(shared->lock);
            shared->open.erase(name);
        }
        std::shared_ptr<Shared> shared;
        std::string name;
    };

    explicit FakeInputSystem(std::shared_ptr<Shared> shared) : shared(std::move(shared)) {}

    std::vector<std::string> ListInputs() override {
        const std::lock_guard guard(shared->lock);
        return shared->names;
    }

    std::unique_ptr<MidiInputConnection> Open(const std::string& name, InputReceiver receiver,
                                              std::string& error) override {
        std::unique_lock guard(shared->lock);
        // A test that clears gateClosed must notify released, or a waiting Open stays blocked.
        shared->released.wait(guard, [&] { return !shared->gateClosed; });
        // The count is raised before the error check, so failed opens count too.
        ++shared->opens;
        if (auto found = shared->openError.find(name); found != shared->openError.end()) {
            error = found->second;
            return nullptr;
        }
        shared->open[name] = std::move(receiver);
        return std::make_unique<Connection>(shared, name);
    }

    std::shared_ptr<Shared> shared;
};

// Plays what an input sends into the receiver the system was given.
inline bool PlayInto(FakeInputSystem::Shared& shared, const std::string& name, std::vector<unsigned char> bytes) {
    InputReceiver receiver;
    {
        const std::lock_guard guard(shared.lock);
        const auto found = shared.open.find(name);
        if (found == shared.open.end()) return false;
        // The receiver is copied and called outside the lock, so a receiver that destroys its
        // Connection does not lock the same mutex twice.
        receiver = found->second;
    }
    receiver(bytes.data(), bytes.size());
    return true;
}
