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
        auto found = entries.find(handle);
        if (found == entries.end()) return {}; // closed before its turn: never opened
        found->second.state = State::Opening;
        port = found->second.port;
        abandoned = found->second.abandoned;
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

// The open has ended: the entry becomes ready with what was sent meanwhile
// (see PendingMessages), or fails. An entry closed meanwhile gets nothing.
LinuxMidiPlatform::OpenResult LinuxMidiPlatform::Finish(MidiHandle handle, OpenResult result,
                                                                std::unique_ptr<OutputPart> port) {
    std::lock_guard lock(mutex);
    auto found = entries.find(handle);
    if (found == entries.end()) {
        if (port) retired.push_back(std::move(port));
        return {}; // left before it opened: its failure concerns nobody
    }
    Entry& entry = found->second;
    if (result.code != midi_result::NoError) {
        entry.state = State::Failed;
        entry.queued.Clear();
        return result;
    }
    const std::vector<std::uint32_t> words = entry.queued.TakeForDevice(now());
    std::string ignored;
    if (entry.port) {
        entry.output = std::move(port);
        for (std::uint32_t word : words) entry.output->Send(word, ignored);
        RetireSpareAudioLocked();
    } else if (!synthAudio) {
        entry.state = State::Failed; // its audio output went away just now
        entry.queued.Clear();
        return {midi_result::NoDriver, "音频输出已断开"};
    } else {
        if (synthUsers++ == 0) engine->Play(0xFF, ignored); // as a new synthesizer starts
        for (std::uint32_t word : words) engine->Play(word, ignored);
    }
    entry.state = State::Ready;
    return {};
}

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
    for (auto& [handle, entry] : entries) {
        if (entry.state != State::Ready || !entry.port) continue;
        if (std::string why = entry.output->Lost(); !why.empty()) MarkPortLostLocked(entry, std::move(why));
    }
    OutputParts parts;
    parts.swap(retired);
    return parts;
}

// Shown on the owner's thread with this failure's own text, whatever failed
// since: the text is set just before the handler asks for it.
void LinuxMidiPlatform::ReportLateFailure(MidiHandle handle, const OpenResult& result) {
    post([mailbox = std::weak_ptr<FailureMailbox>(mailbox), handle, result] {
        auto box = mailbox.lock();
        if (!box) return;
        {
            std::lock_guard lock(box->mutex);
            box->texts.Remember(result.code, result.error);
        }
        if (box->handler) box->handler(handle, result.code);
    });
}
