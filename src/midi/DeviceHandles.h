#pragma once

#include "MidiPlatform.h"
#include "PendingMessages.h"

#include <cstdint>
#include <map>

// Where an open device stands. Pending: its open has not begun; Opening: it
// runs on the opening thread; Ready: it plays; Failed: its open failed and
// the failure is on its way to the owner; Lost: it went away after it opened.
enum class DeviceState { Pending, Opening, Ready, Failed, Lost };

// What a word sent to a device does: it waits while the device opens, is
// dropped quietly once the open has failed (the box says so, once), is sent
// to a ready device, and a lost one says why it was not.
enum class WordFate { Queued, Quiet, Send, Lost };

// The handles a platform gives out, each with its state, the words queued
// while it opens and what the system keeps for it (`Device`). Not locked:
// the platform holds its own lock around every call.
template <class Device>
class DeviceHandles {
public:
    struct Entry {
        DeviceState state = DeviceState::Pending;
        PendingMessages queued;
        Device device{};
    };

    MidiHandle Add(Device device, DeviceState state) {
        const MidiHandle handle = nextHandle++;
        Entry& entry = entries[handle];
        entry.device = std::move(device);
        entry.state = state;
        return handle;
    }

    // Null when the handle is not (or no longer) open.
    Entry* Find(MidiHandle handle) {
        auto found = entries.find(handle);
        return found == entries.end() ? nullptr : &found->second;
    }

    void Erase(MidiHandle handle) { entries.erase(handle); }
    void Clear() { entries.clear(); }

    static WordFate Admit(Entry& entry, std::uint32_t word, PendingMessages::Clock::time_point now) {
        switch (entry.state) {
        case DeviceState::Pending:
        case DeviceState::Opening:
            entry.queued.Add(word, now);
            return WordFate::Queued;
        case DeviceState::Failed:
            return WordFate::Quiet;
        case DeviceState::Lost:
            return WordFate::Lost;
        case DeviceState::Ready:
            break;
        }
        return WordFate::Send;
    }

    // The open failed: nothing that waited is sent, and nothing sent later.
    static void MarkFailed(Entry& entry) {
        entry.state = DeviceState::Failed;
        entry.queued.Clear();
    }

    auto begin() { return entries.begin(); }
    auto end() { return entries.end(); }

private:
    std::map<MidiHandle, Entry> entries;
    MidiHandle nextHandle = 1;
};
