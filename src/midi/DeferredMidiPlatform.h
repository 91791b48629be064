#pragma once

#include "MidiPlatform.h"

#include <functional>
#include <memory>

// A platform made on its first use rather than up front, so that whatever
// making it waits for (loading its libraries) need not hold up the window.
// An open-failure handler set before then is handed on once it exists.
class DeferredMidiPlatform : public MidiPlatform {
public:
    using Maker = std::function<std::unique_ptr<MidiPlatform>()>;
    explicit DeferredMidiPlatform(Maker make) : make(std::move(make)) {}

    void Load() override { Platform().Load(); }
    int DeviceCount() override { return Platform().DeviceCount(); }
    MidiResult DeviceName(int id, std::string& name) override { return Platform().DeviceName(id, name); }
    MidiResult Open(int id, MidiHandle& handle) override { return Platform().Open(id, handle); }
    MidiResult ShortMessage(MidiHandle handle, std::uint32_t word) override {
        return Platform().ShortMessage(handle, word);
    }
    MidiResult Close(MidiHandle handle) override { return Platform().Close(handle); }
    std::string ErrorText(MidiResult code) override { return Platform().ErrorText(code); }

    void SetOpenFailureHandler(OpenFailureHandler handler) override {
        if (platform) {
            platform->SetOpenFailureHandler(std::move(handler));
        } else {
            pendingHandler = std::move(handler);
        }
    }

private:
    MidiPlatform& Platform() {
        if (!platform) {
            platform = make();
            make = nullptr;
            if (pendingHandler) platform->SetOpenFailureHandler(std::move(pendingHandler));
        }
        return *platform;
    }

    Maker make;
    std::unique_ptr<MidiPlatform> platform;
    OpenFailureHandler pendingHandler;
};
