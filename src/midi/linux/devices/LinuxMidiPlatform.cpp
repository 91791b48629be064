// The platform's calls from its owner's thread: the device list, handles and
// what is sent to them. Opening is in LinuxMidiPlatformOpening.cpp.

#include "LibraryLog.h"
#include "LinuxMidiPlatform.h"
#include "BuiltInSynthesizer.h"
#include "ErrorTexts.h"

#include <cstdio>

LinuxMidiPlatform::LinuxMidiPlatform(std::unique_ptr<DevicePartMaker> maker, PostToOwner post, Now now)
    : maker(std::move(maker)), now(now ? std::move(now) : Now(&Clock::now)), failures(std::move(post)) {
    library_log::Install();
    this->maker->SetLostPartCollector([this] { return CollectReleasable(); });
    if (failures.HasOwner()) opener = std::make_unique<OpeningThread>([this] { this->maker->Prepare(); });
}

LinuxMidiPlatform::~LinuxMidiPlatform() {
    {
        // An open in progress ends as soon as it can and keeps nothing.
        std::lock_guard lock(mutex);
        for (auto& [handle, entry] : handles) {
            entry.device.abandoned->store(true);
            if (entry.device.output) retired.push_back(std::move(entry.device.output));
        }
        handles.Clear();
    }
    // What the opening thread opened (JACK clients above all) it also shuts
    // down, once the open in progress has ended; without that thread, the
    // caller's, which opened them.
    if (opener) {
        opener->Finish([this] { ShutDownEverything(); });
        opener.reset();
    } else {
        ShutDownEverything();
    }
}

// Every part goes before the engine it plays and the JACK session.
void LinuxMidiPlatform::ShutDownEverything() {
    OutputParts parts;
    {
        std::lock_guard lock(mutex);
        parts.swap(retired);
        if (synthAudio) parts.push_back(std::move(synthAudio));
    }
    maker->Release(std::move(parts));
    maker->SetLostPartCollector({});
    engine.reset();
    maker.reset();
}

// The list shows what is known now. Contacting JACK again (a server that
// died and came back) waits for libjack: on the opening thread, for the
// next listing, when there is one.
int LinuxMidiPlatform::DeviceCount() {
    if (!opener) {
        maker->Prepare();
    } else if (!preparePosted.exchange(true)) {
        opener->Post([this] {
            preparePosted = false;
            maker->Prepare();
        });
    }
    std::vector<PortInfo> listed = maker->ListPorts();
    std::lock_guard lock(mutex);
    ports = std::move(listed);
    snapshotTaken = true;
    return static_cast<int>(ports.size());
}

MidiResult LinuxMidiPlatform::DeviceName(int id, std::string& name) {
    if (id == MidiMapperId) {
        // Always listed, as the mapper is: without a soundfont its open says
        // what is missing.
        name = BuiltInSynthesizerName;
        return midi_result::NoError;
    }
    const std::optional<PortInfo> port = ListedPort(id);
    if (!port) return Fail(midi_result::BadDeviceId, NotListed(id));
    name = port->name;
    return midi_result::NoError;
}

MidiResult LinuxMidiPlatform::Open(int id, MidiHandle& handle) {
    std::optional<PortInfo> port;
    if (id == MidiMapperId) {
        // Cheap checks fail at once, as they always have.
        if (std::string missing = maker->SynthesizerMissing(); !missing.empty())
            return Fail(midi_result::BadDeviceId, std::move(missing));
        std::lock_guard lock(mutex);
        if (ReuseSynthesizerLocked()) {
            handle = AddEntryLocked(std::nullopt, DeviceState::Ready);
            return midi_result::NoError;
        }
    } else {
        port = ListedPort(id);
        if (!port) return Fail(midi_result::BadDeviceId, NotListed(id));
    }

    MidiHandle added = 0;
    {
        std::lock_guard lock(mutex);
        added = AddEntryLocked(std::move(port), DeviceState::Pending);
    }
    if (opener) {
        opener->Post([this, added] { OpenInBackground(added); });
        handle = added;
        return midi_result::NoError;
    }
    OpenResult result = OpenEntry(added);
    ReleaseRetired();
    if (result.code != midi_result::NoError) {
        std::lock_guard lock(mutex);
        handles.Erase(added);
        return Fail(result.code, std::move(result.error));
    }
    handle = added;
    return midi_result::NoError;
}

MidiResult LinuxMidiPlatform::ShortMessage(MidiHandle handle, std::uint32_t word) {
    MidiResult result = midi_result::NoError;
    std::string error;
    {
        std::lock_guard lock(mutex);
        Entry* found = handles.Find(handle);
        if (!found) return Fail(midi_result::InvalidHandle, {});
        Entry& entry = *found;
        switch (Handles::Admit(entry, word, now())) {
        case WordFate::Queued:
        case WordFate::Quiet:
            return midi_result::NoError;
        case WordFate::Lost:
            return Fail(midi_result::NoDriver, entry.device.lostReason);
        case WordFate::Send:
            break;
        }
        OutputPart& output = entry.device.port ? *entry.device.output : *synthAudio;
        // A dead JACK server no longer drains RtMidi's queue; sending into
        // it would lose the message and, once the queue is full, block.
        if (std::string why = output.Lost(); !why.empty()) {
            result = midi_result::NoDriver;
            error = why;
            if (entry.device.port) {
                MarkPortLostLocked(entry, std::move(why));
            } else {
                MarkSynthesizerLostLocked(std::move(why));
            }
        } else {
            result = entry.device.port ? output.Send(word, error) : engine->Play(word, error);
            if (result == midi_result::NoError) return result;
            if (error.empty()) {
                char text[64];
                std::snprintf(text, sizeof text, "短消息 0x%06X", static_cast<unsigned>(word));
                error = text;
            }
            return Fail(result, std::move(error));
        }
    }
    // What went with the loss is shut down before anything opens a client
    // again (see JackSession), in the background when there is one.
    ReleaseRetired();
    return Fail(result, std::move(error));
}

MidiResult LinuxMidiPlatform::Close(MidiHandle handle) {
    {
        std::lock_guard lock(mutex);
        Entry* found = handles.Find(handle);
        if (!found) return Fail(midi_result::InvalidHandle, {});
        Entry& entry = *found;
        // An open still to come or in progress sends nothing now: its queue
        // goes with the entry, and a wait of its own ends.
        entry.device.abandoned->store(true);
        if (entry.state == DeviceState::Ready && !entry.device.port) --synthUsers;
        // The audio output stays as the spare; a platform without a thread
        // of its own closes what it is told to, before it returns.
        if (!opener) RetireSpareAudioLocked();
        if (entry.device.output) retired.push_back(std::move(entry.device.output));
        handles.Erase(handle);
    }
    ReleaseRetired();
    return midi_result::NoError;
}

std::string LinuxMidiPlatform::ErrorText(MidiResult code) {
    std::string text = ErrorTexts::BaseText(code);
    if (std::optional<std::string> detail = failures.Detail(code)) text += "\n" + *detail;
    return text;
}

void LinuxMidiPlatform::SetOpenFailureHandler(OpenFailureHandler handler) {
    failures.SetHandler(std::move(handler));
}

std::optional<PortInfo> LinuxMidiPlatform::ListedPort(int id) {
    bool listed = false;
    {
        std::lock_guard lock(mutex);
        listed = snapshotTaken;
    }
    if (!listed) DeviceCount();
    std::lock_guard lock(mutex);
    if (id < 0 || static_cast<std::size_t>(id) >= ports.size()) return std::nullopt;
    return ports[static_cast<std::size_t>(id)];
}

std::string LinuxMidiPlatform::NotListed(int id) {
    std::lock_guard lock(mutex);
    return "设备 " + std::to_string(id) + " 不在设备列表中（共 " + std::to_string(ports.size()) + " 个端口）";
}

MidiResult LinuxMidiPlatform::Fail(MidiResult code, std::string detail) {
    return failures.Remember(code, std::move(detail));
}

// The synthesizer's engine and audio output are still there: ready at once,
// after a MIDI reset when nobody plays it.
bool LinuxMidiPlatform::ReuseSynthesizerLocked() {
    if (!engine || !synthAudio || !synthAudio->Lost().empty()) return false;
    std::string ignored;
    return synthUsers > 0 || engine->Play(0xFF, ignored) == midi_result::NoError;
}

MidiHandle LinuxMidiPlatform::AddEntryLocked(std::optional<PortInfo> port, DeviceState state) {
    if (state == DeviceState::Ready && !port) ++synthUsers;
    Device device;
    device.port = std::move(port);
    return handles.Add(std::move(device), state);
}

// The synthesizer's audio output has gone: every entry playing it is lost,
// and the engine is kept for the next open.
void LinuxMidiPlatform::MarkSynthesizerLostLocked(std::string why) {
    for (auto& [handle, entry] : handles) {
        if (entry.state != DeviceState::Ready || entry.device.port) continue;
        entry.state = DeviceState::Lost;
        entry.device.lostReason = why;
    }
    synthUsers = 0;
    if (synthAudio) retired.push_back(std::move(synthAudio));
}

void LinuxMidiPlatform::MarkPortLostLocked(Entry& entry, std::string why) {
    entry.state = DeviceState::Lost;
    entry.device.lostReason = std::move(why);
    if (entry.device.output) retired.push_back(std::move(entry.device.output));
}

// Shuts down retired parts: on the opening thread when there is one, so no
// call waits for a JACK client to close or for an open in progress.
void LinuxMidiPlatform::ReleaseRetired() {
    {
        std::lock_guard lock(mutex);
        if (retired.empty()) return;
    }
    if (opener) {
        opener->Post([this] { maker->Release({}); });
    } else {
        maker->Release({}); // the maker collects them (CollectReleasable)
    }
}
