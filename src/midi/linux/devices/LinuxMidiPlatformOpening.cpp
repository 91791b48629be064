// Opening a device and shutting parts down: on the platform's opening thread
// when it has one, otherwise in the caller's.

#include "LinuxMidiPlatform.h"

void LinuxMidiPlatform::OpenInBackground(MidiHandle handle) {
    const OpenResult result = OpenEntry(handle);
    if (result.code != midi_result::NoError) ReportLateFailure(handle, result);
    maker->Release({}); // the spare audio output or anything lost meanwhile
}

LinuxMidiPlatform::OpenResult LinuxMidiPlatform::OpenEntry(MidiHandle handle) {
    std::optional<PortInfo> port;
    std::shared_ptr<std::atomic<bool>> abandoned;
    {
        std::lock_guard lock(mutex);
        Entry* found = handles.Find(handle);
        if (!found) return {}; // closed before its turn: never opened
        found->state = DeviceState::Opening;
        port = found->device.port;
        abandoned = found->device.abandoned;
    }
    if (!port) return Finish(handle, OpenSynthesizer(*abandoned), nullptr);

    OpenResult result;
    std::unique_ptr<OutputPart> output = maker->OpenPort(*port, *abandoned, result.code, result.error);
    return Finish(handle, std::move(result), std::move(output));
}

// Loads the engine unless it is there, then opens its audio output unless
// that is there. An engine loaded for a choice the user has already left is
// kept all the same: the next choice of the synthesizer uses it.
LinuxMidiPlatform::OpenResult LinuxMidiPlatform::OpenSynthesizer(const std::atomic<bool>& abandoned) {
    OpenResult result;
    EnginePart* loaded = nullptr;
    {
        std::lock_guard lock(mutex);
        loaded = engine.get();
    }
    if (!loaded) {
        std::unique_ptr<EnginePart> fresh = maker->LoadEngine(result.code, result.error);
        if (!fresh) return result;
        std::lock_guard lock(mutex);
        engine = std::move(fresh);
        loaded = engine.get();
    }
    if (abandoned) return result;
    {
        std::lock_guard lock(mutex);
        if (synthAudio && synthAudio->Lost().empty()) return result;
    }
    // A lost output is shut down (by the maker's collection) before the new one opens.
    std::unique_ptr<OutputPart> audio = maker->OpenAudio(*loaded, result.code, result.error);
    if (!audio) return result;
    std::lock_guard lock(mutex);
    if (synthAudio) MarkSynthesizerLostLocked(synthAudio->Lost());
    synthAudio = std::move(audio);
    return result;
}

// The open has ended: the entry fails, or plays what was sent meanwhile (see
// PendingMessages) and becomes ready. The words are played without the lock
// that the owner's sends take: a program change makes FluidSynth load samples
// from disk. The entry stays opening until they are done, so what the owner
// sends meanwhile queues behind them, in order, under the same late-note
// rule. An entry closed meanwhile gets nothing more.
LinuxMidiPlatform::OpenResult LinuxMidiPlatform::Finish(MidiHandle handle, OpenResult result,
                                                        std::unique_ptr<OutputPart> port) {
    std::vector<std::uint32_t> words;
    OutputPart* output = nullptr; // null: the synthesizer's engine plays them
    std::shared_ptr<std::atomic<bool>> abandoned;
    {
        std::lock_guard lock(mutex);
        Entry* found = handles.Find(handle);
        if (!found) {
            if (port) retired.push_back(std::move(port));
            return {}; // left before it opened: its failure concerns nobody
        }
        Entry& entry = *found;
        if (result.code != midi_result::NoError) return FailEntryLocked(entry, std::move(result));
        if (entry.device.port) {
            entry.device.output = std::move(port);
            output = entry.device.output.get();
            RetireSpareAudioLocked();
        } else if (!synthAudio) {
            return FailEntryLocked(entry, AudioGone());
        } else if (synthUsers == 0) {
            words.push_back(0xFF); // as a new synthesizer starts
        }
        abandoned = entry.device.abandoned;
        const std::vector<std::uint32_t> queued = entry.queued.TakeForDevice(now());
        words.insert(words.end(), queued.begin(), queued.end());
    }
    // Only this thread shuts parts down (see ReleaseRetired), and the engine
    // stays for the platform's life: what plays the words outlives them.
    for (;;) {
        std::string ignored;
        for (std::uint32_t word : words) {
            if (*abandoned) break;
            if (output) {
                output->Send(word, ignored);
            } else {
                engine->Play(word, ignored);
            }
        }
        std::lock_guard lock(mutex);
        Entry* found = handles.Find(handle);
        if (!found) return {};
        Entry& entry = *found;
        words = entry.queued.TakeForDevice(now());
        if (!words.empty()) continue;
        if (!entry.device.port) {
            if (!synthAudio) return FailEntryLocked(entry, AudioGone());
            ++synthUsers;
        }
        entry.state = DeviceState::Ready;
        return {};
    }
}

LinuxMidiPlatform::OpenResult LinuxMidiPlatform::FailEntryLocked(Entry& entry, OpenResult result) {
    Handles::MarkFailed(entry);
    return result;
}

// The synthesizer's audio output went away while it was opening.
LinuxMidiPlatform::OpenResult LinuxMidiPlatform::AudioGone() { return {midi_result::NoDriver, "音频输出已断开"}; }

// Another device is open now: the spare audio output goes (the engine stays).
void LinuxMidiPlatform::RetireSpareAudioLocked() {
    if (synthUsers == 0 && synthAudio) retired.push_back(std::move(synthAudio));
}

// Parts closed and parts that went away, marked lost; the maker shuts them
// down before it opens a client (see JackSession).
OutputParts LinuxMidiPlatform::CollectReleasable() {
    std::lock_guard lock(mutex);
    if (synthAudio) {
        if (std::string why = synthAudio->Lost(); !why.empty()) MarkSynthesizerLostLocked(std::move(why));
    }
    for (auto& [handle, entry] : handles) {
        if (entry.state != DeviceState::Ready || !entry.device.port) continue;
        if (std::string why = entry.device.output->Lost(); !why.empty()) MarkPortLostLocked(entry, std::move(why));
    }
    OutputParts parts;
    parts.swap(retired);
    return parts;
}

// Shown on the owner's thread with this failure's own text, whatever failed
// since: the text is set just before the handler asks for it.
void LinuxMidiPlatform::ReportLateFailure(MidiHandle handle, const OpenResult& result) {
    failures.Report(handle, result.code, result.error);
}
