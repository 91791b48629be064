#pragma once

#include "BuiltInSynthesizer.h"
#include "MidiPlatform.h"
#include "OpeningThread.h"
#include "PendingMessages.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

// The Windows MIDI platform: the built-in synthesizer first (the mapper id),
// then winmm's list shifted by one (id 0 the MIDI mapper, id n winmm's device
// n - 1) with winmm's own result codes and texts. Opening and closing run on
// an OpeningThread when the platform has an owner to post late failures to,
// otherwise in the caller's thread: Open returns a handle at once and words
// sent meanwhile wait in its queue under PendingMessages' rule.
class WindowsMidiPlatform final : public MidiPlatform {
public:
    using Now = std::function<PendingMessages::Clock::time_point()>;

    WindowsMidiPlatform(std::unique_ptr<BuiltInSynthesizer> synthesizer, std::unique_ptr<MidiPlatform> winmm,
                        PostToOwner post, Now now = PendingMessages::Clock::now);
    ~WindowsMidiPlatform() override;

    int DeviceCount() override;
    MidiResult DeviceName(int id, std::string& name) override;
    MidiResult Open(int id, MidiHandle& handle) override;
    MidiResult ShortMessage(MidiHandle handle, std::uint32_t word) override;
    MidiResult Close(MidiHandle handle) override;
    std::string ErrorText(MidiResult code) override;
    void SetOpenFailureHandler(OpenFailureHandler handler) override;

private:
    enum class State { Opening, Ready, Failed };
    struct Entry {
        int id = MidiMapperId;
        State state = State::Opening;
        MidiHandle device = 0; // winmm's handle
        PendingMessages queued;
    };
    struct Shared; // what tasks posted to the owner share with the platform

    MidiResult OpenEntry(MidiHandle handle, int id);
    MidiResult Send(Entry& entry, std::uint32_t word);
    MidiResult Remember(MidiResult code, std::string detail);

    std::unique_ptr<BuiltInSynthesizer> synthesizer;
    std::unique_ptr<MidiPlatform> winmm;
    const PostToOwner post;
    const Now now;
    std::shared_ptr<Shared> shared;

    std::mutex mutex; // the entries and the texts, with the opening thread
    std::map<MidiHandle, Entry> entries;
    MidiHandle nextHandle = 1;
    std::map<MidiResult, std::string> details; // our own texts for failures of the synthesizer

    std::unique_ptr<OpeningThread> opener; // last: stops first
};
