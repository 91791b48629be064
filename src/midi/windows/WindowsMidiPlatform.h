#pragma once

#include "BuiltInSynthesizer.h"
#include "DeviceHandles.h"
#include "LateFailures.h"
#include "MidiPlatform.h"
#include "OpeningThread.h"
#include "PendingMessages.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The Windows MIDI platform: the built-in synthesizer first (the mapper id),
// then winmm's list shifted by one (id 0 the MIDI mapper, id n winmm's device
// n - 1) with winmm's own result codes and texts. Opening and closing run on
// an OpeningThread when the platform has an owner to post late failures to,
// otherwise in the caller's thread: Open returns a handle at once and words
// sent meanwhile wait in its queue under PendingMessages' rule. The handles,
// their states, the queue and the late-failure box are src/midi/'s core; this
// class adds what talks to winmm and the synthesizer. Every winmm device is
// closed on the thread that opened it, also the ones still open when the
// platform goes: its destructor waits for that.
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
    struct Device {
        int id = MidiMapperId;
        MidiHandle winmm = 0; // winmm's handle of a ready device
    };
    using Handles = DeviceHandles<Device>;

    MidiResult OpenEntry(MidiHandle handle, int id);
    MidiResult Send(Handles::Entry& entry, std::uint32_t word);
    void CloseWinmm(MidiHandle device);
    void CloseDevices(bool everything);

    std::unique_ptr<BuiltInSynthesizer> synthesizer;
    std::unique_ptr<MidiPlatform> winmm;
    const Now now;
    LateFailures failures;

    std::mutex mutex; // the handles and the devices to close, with the opening thread
    Handles handles;
    std::vector<MidiHandle> toClose; // winmm's handles closed but not yet shut

    std::unique_ptr<OpeningThread> opener; // last: stops first
};
