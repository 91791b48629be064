#pragma once

#include "MidiPlatform.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// A MIDI platform that records every call. Devices are given by name; a
// device can be made to fail its capability query, its open or its sends.
class RecordingMidiPlatform : public MidiPlatform {
public:
    struct Device {
        std::string name;
        MidiResult capsResult = midi_result::NoError;
        MidiResult openResult = midi_result::NoError;
        MidiResult sendResult = midi_result::NoError;
        MidiResult closeResult = midi_result::NoError;
    };

    struct Sent {
        MidiHandle handle;
        std::uint32_t word;
        bool operator==(const Sent&) const = default;
    };

    bool hasMapper = true;
    Device mapper{"Built-in synthesizer"};
    std::vector<Device> devices;

    // Called first on every send, before anything is recorded: benchmarks
    // stamp the moment a word reaches the platform here.
    std::function<void(std::uint32_t word)> onSend;

    // Everything that happened, in order, e.g. "open -1", "close 1", "send 1 3c90".
    // Read directly only while nothing sends; Calls() while a song may.
    std::vector<std::string> calls;
    std::vector<Sent> sent;

    std::vector<std::string> Calls() const {
        const std::lock_guard guard(record);
        return calls;
    }

    // Words that went through, to whichever handle, in order.
    std::vector<std::uint32_t> Words() const {
        const std::lock_guard guard(record);
        std::vector<std::uint32_t> words;
        for (const Sent& s : sent) words.push_back(s.word);
        return words;
    }

    // Forgets what has been recorded so far (open devices stay open), also
    // while the song's clock sends.
    void Forget() {
        const std::lock_guard guard(record);
        calls.clear();
        sent.clear();
    }

    int DeviceCount() override { return static_cast<int>(devices.size()); }

    MidiResult DeviceName(int id, std::string& name) override {
        const Device* device = Find(id);
        if (!device) return midi_result::BadDeviceId;
        if (device->capsResult != midi_result::NoError) return device->capsResult;
        name = device->name;
        return midi_result::NoError;
    }

    MidiResult Open(int id, MidiHandle& handle) override {
        Record("open " + std::to_string(id));
        const Device* device = Find(id);
        if (!device) return midi_result::BadDeviceId;
        if (device->openResult != midi_result::NoError) return device->openResult;
        handle = nextHandle++;
        openDevices[handle] = id;
        return midi_result::NoError;
    }

    MidiResult ShortMessage(MidiHandle handle, std::uint32_t word) override {
        if (onSend) onSend(word);
        char hex[16];
        std::snprintf(hex, sizeof hex, "%06x", static_cast<unsigned>(word));
        Record("send " + std::to_string(handle) + " " + hex);
        auto open = openDevices.find(handle);
        if (open == openDevices.end()) return midi_result::InvalidHandle;
        const Device* device = Find(open->second);
        if (!device) return midi_result::NoDriver; // left the list while open: gone
        const MidiResult result = device->sendResult;
        if (result == midi_result::NoError) {
            const std::lock_guard guard(record);
            sent.push_back({handle, word});
        }
        return result;
    }

    MidiResult Close(MidiHandle handle) override {
        Record("close " + std::to_string(handle));
        auto open = openDevices.find(handle);
        if (open == openDevices.end()) return midi_result::InvalidHandle;
        const Device* device = Find(open->second);
        const MidiResult result = device ? device->closeResult : midi_result::NoError;
        openDevices.erase(open);
        return result;
    }

    std::string ErrorText(MidiResult code) override { return "error " + std::to_string(code); }

    std::size_t OpenCount() const { return openDevices.size(); }

    void SetOpenFailureHandler(OpenFailureHandler handler) override { openFailure = std::move(handler); }

    // As a platform that opens in the background does when the open it
    // already answered fails later: the handle stands for nothing any more.
    void FailLateOpen(MidiHandle handle, MidiResult code) {
        openDevices.erase(handle);
        if (openFailure) openFailure(handle, code);
    }

private:
    void Record(std::string call) {
        const std::lock_guard guard(record);
        calls.push_back(std::move(call));
    }

    Device* Find(int id) {
        if (id == MidiMapperId) return hasMapper ? &mapper : nullptr;
        if (id < 0 || id >= static_cast<int>(devices.size())) return nullptr;
        return &devices[static_cast<std::size_t>(id)];
    }

    MidiHandle nextHandle = 1;
    std::map<MidiHandle, int> openDevices;
    OpenFailureHandler openFailure;
    // The window's thread forgets and reads while the clock's records.
    mutable std::mutex record;
};
