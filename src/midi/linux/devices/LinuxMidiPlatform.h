#pragma once

#include "DeviceHandles.h"
#include "DeviceParts.h"
#include "LateFailures.h"
#include "MidiPlatform.h"
#include "OpeningThread.h"
#include "PendingMessages.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// The Linux MIDI platform. Its calls (LinuxMidiPlatform.cpp) keep a registry
// of handles; opening a device and shutting parts down (LinuxMidiPlatformOpening.cpp)
// run on an OpeningThread when the platform has an owner to post failures
// to, otherwise in the caller's thread. Nothing the caller's thread does
// waits for an open in progress.
//
// The built-in synthesizer is an engine (soundfont and settings) and its
// audio output. The engine, once loaded, is kept for the platform's life:
// the play button always comes back to the synthesizer. The audio output of
// a synthesizer no longer chosen is kept until another device opens, so that
// choosing the synthesizer again is immediate (a platform without a thread
// of its own closes it on Close).
class LinuxMidiPlatform final : public MidiPlatform {
public:
    using Clock = PendingMessages::Clock;
    using Now = std::function<Clock::time_point()>;

    LinuxMidiPlatform(std::unique_ptr<DevicePartMaker> maker, PostToOwner post, Now now);
    ~LinuxMidiPlatform() override;

    int DeviceCount() override;
    MidiResult DeviceName(int id, std::string& name) override;
    MidiResult Open(int id, MidiHandle& handle) override;
    MidiResult ShortMessage(MidiHandle handle, std::uint32_t word) override;
    MidiResult Close(MidiHandle handle) override;
    std::string ErrorText(MidiResult code) override;
    void SetOpenFailureHandler(OpenFailureHandler handler) override;

private:
    // What a handle holds besides its state and queue (DeviceHandles).
    struct Device {
        std::optional<PortInfo> port; // none: the built-in synthesizer
        // Set when the entry is closed, also while its open runs.
        std::shared_ptr<std::atomic<bool>> abandoned = std::make_shared<std::atomic<bool>>(false);
        std::unique_ptr<OutputPart> output; // a ready port
        std::string lostReason;
    };
    using Handles = DeviceHandles<Device>;
    using Entry = Handles::Entry;

    struct OpenResult {
        MidiResult code = midi_result::NoError;
        std::string error;
    };

    // LinuxMidiPlatform.cpp
    std::optional<PortInfo> ListedPort(int id);
    std::string NotListed(int id);
    MidiResult Fail(MidiResult code, std::string detail);
    bool ReuseSynthesizerLocked();
    MidiHandle AddEntryLocked(std::optional<PortInfo> port, DeviceState state);
    void MarkSynthesizerLostLocked(std::string why);
    void MarkPortLostLocked(Entry& entry, std::string why);
    void ReleaseRetired();
    void ShutDownEverything();

    // LinuxMidiPlatformOpening.cpp
    void OpenInBackground(MidiHandle handle);
    OpenResult OpenEntry(MidiHandle handle);
    OpenResult OpenSynthesizer(const std::atomic<bool>& abandoned);
    OpenResult Finish(MidiHandle handle, OpenResult result, std::unique_ptr<OutputPart> port);
    static OpenResult FailEntryLocked(Entry& entry, OpenResult result);
    static OpenResult AudioGone();
    void RetireSpareAudioLocked();
    OutputParts CollectReleasable();
    void ReportLateFailure(MidiHandle handle, const OpenResult& result);

    std::unique_ptr<DevicePartMaker> maker;
    const Now now;
    LateFailures failures; // the texts of failures and the late-failure box

    // The rest, shared by the caller's thread and the opening thread. Lock
    // order: the maker's JACK lock before this one.
    std::mutex mutex;
    std::vector<PortInfo> ports; // the snapshot of the last DeviceCount
    bool snapshotTaken = false;
    Handles handles;
    std::unique_ptr<EnginePart> engine;       // once loaded, until the platform goes
    std::unique_ptr<OutputPart> synthAudio;   // the engine's audio output
    int synthUsers = 0;                       // ready entries playing the synthesizer
    OutputParts retired;                      // closed or lost, to shut down
    std::atomic<bool> preparePosted{false};   // a Prepare waits on the opening thread

    std::unique_ptr<OpeningThread> opener; // last: stops first
};
