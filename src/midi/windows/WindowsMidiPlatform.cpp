#include "WindowsMidiPlatform.h"

#include <utility>

namespace {
constexpr const char* SynthesizerName = "内置 GM 合成器";
}

WindowsMidiPlatform::WindowsMidiPlatform(std::unique_ptr<BuiltInSynthesizer> synthesizer,
                                         std::unique_ptr<MidiPlatform> winmm, PostToOwner post, Now now)
    : synthesizer(std::move(synthesizer)), winmm(std::move(winmm)), now(std::move(now)), failures(std::move(post)) {
    // winmm loads its drivers before the synthesizer's audio output starts
    // the system's audio service: Wine's winmm otherwise takes the driver
    // that service chose, and its MIDI devices can go missing.
    this->winmm->DeviceCount();
    if (failures.HasOwner()) opener = std::make_unique<OpeningThread>([] {});
}

// The devices still open, and those whose close had not had its turn, are
// closed where they were opened, once the open under way has ended.
WindowsMidiPlatform::~WindowsMidiPlatform() {
    if (opener) {
        opener->Finish([this] { CloseDevices(true); });
        opener.reset();
    } else {
        CloseDevices(true);
    }
}

// The devices whose handles were closed; with `everything`, also those of the
// handles still open, which are forgotten.
void WindowsMidiPlatform::CloseDevices(bool everything) {
    std::vector<MidiHandle> devices;
    {
        std::lock_guard lock(mutex);
        if (everything) {
            for (auto& [handle, entry] : handles) {
                if (entry.state == DeviceState::Ready && entry.device.id != MidiMapperId)
                    toClose.push_back(entry.device.winmm);
            }
            handles.Clear();
        }
        devices.swap(toClose);
    }
    for (MidiHandle device : devices) winmm->Close(device);
}

int WindowsMidiPlatform::DeviceCount() { return winmm->DeviceCount() + 1; }

MidiResult WindowsMidiPlatform::DeviceName(int id, std::string& name) {
    if (id == MidiMapperId) {
        name = SynthesizerName;
        return midi_result::NoError;
    }
    return winmm->DeviceName(id == 0 ? MidiMapperId : id - 1, name);
}

MidiResult WindowsMidiPlatform::Open(int id, MidiHandle& handle) {
    if (id == MidiMapperId) {
        // No soundfont: said at once, like a device that does not exist.
        if (std::string missing = synthesizer->Missing(); !missing.empty())
            return failures.Remember(midi_result::BadDeviceId, std::move(missing));
    } else if (id < 0 || id >= DeviceCount()) {
        return midi_result::BadDeviceId;
    }
    MidiHandle opened = 0;
    {
        std::lock_guard lock(mutex);
        opened = handles.Add(Device{id, 0}, DeviceState::Opening);
    }
    if (opener) {
        opener->Post([this, opened, id] { OpenEntry(opened, id); });
    } else if (const MidiResult code = OpenEntry(opened, id); code != midi_result::NoError) {
        return code;
    }
    handle = opened;
    return midi_result::NoError;
}

// On the opening thread, or the caller's without an owner: then a failure
// is returned and the handle forgotten.
MidiResult WindowsMidiPlatform::OpenEntry(MidiHandle handle, int id) {
    {
        std::lock_guard lock(mutex);
        if (!handles.Find(handle)) return midi_result::NoError; // closed before its turn
    }
    std::string error;
    MidiHandle device = 0;
    const MidiResult code = id == MidiMapperId ? synthesizer->Open(error)
                                               : winmm->Open(id == 0 ? MidiMapperId : id - 1, device);
    std::unique_lock lock(mutex);
    Handles::Entry* entry = handles.Find(handle);
    if (!entry) {
        // Closed while it opened: nobody plays it.
        lock.unlock();
        if (code == midi_result::NoError && id != MidiMapperId) winmm->Close(device);
        return midi_result::NoError;
    }
    if (code != midi_result::NoError) {
        // The synthesizer's failure is said in our words, winmm's in its own.
        if (id != MidiMapperId) error.clear();
        if (!opener) {
            handles.Erase(handle);
            return failures.Remember(code, std::move(error));
        }
        Handles::MarkFailed(*entry);
        lock.unlock();
        failures.Report(handle, code, std::move(error));
        return code;
    }
    entry->device.winmm = device;
    entry->state = DeviceState::Ready;
    for (std::uint32_t word : entry->queued.TakeForDevice(now())) Send(*entry, word);
    return midi_result::NoError;
}

MidiResult WindowsMidiPlatform::Send(Handles::Entry& entry, std::uint32_t word) {
    if (entry.device.id != MidiMapperId) return winmm->ShortMessage(entry.device.winmm, word);
    if (std::string lost = synthesizer->Lost(); !lost.empty())
        return failures.Remember(midi_result::NoDriver, std::move(lost));
    std::string error;
    const MidiResult code = synthesizer->Play(word, error);
    return code == midi_result::NoError ? code : failures.Remember(code, std::move(error));
}

MidiResult WindowsMidiPlatform::ShortMessage(MidiHandle handle, std::uint32_t word) {
    std::lock_guard lock(mutex);
    Handles::Entry* entry = handles.Find(handle);
    if (!entry) return midi_result::InvalidHandle;
    switch (Handles::Admit(*entry, word, now())) {
    case WordFate::Queued:
    case WordFate::Quiet:
    case WordFate::Lost: // not a state of ours
        return midi_result::NoError;
    case WordFate::Send:
        break;
    }
    return Send(*entry, word);
}

MidiResult WindowsMidiPlatform::Close(MidiHandle handle) {
    std::lock_guard lock(mutex);
    Handles::Entry* entry = handles.Find(handle);
    if (!entry) return midi_result::InvalidHandle;
    const bool winmmReady = entry->state == DeviceState::Ready && entry->device.id != MidiMapperId;
    const MidiHandle device = entry->device.winmm;
    handles.Erase(handle);
    // The synthesizer stays open for the next choice (silent, it stops its
    // stream); a winmm device closes on the opening thread. One still
    // opening is closed by its open job.
    if (!winmmReady) return midi_result::NoError;
    if (!opener) return winmm->Close(device);
    toClose.push_back(device);
    opener->Post([this] { CloseDevices(false); });
    return midi_result::NoError;
}

std::string WindowsMidiPlatform::ErrorText(MidiResult code) {
    // A synthesizer's failure is said once in our words; the same code from
    // winmm afterwards gets winmm's.
    if (std::optional<std::string> detail = failures.TakeDetail(code)) return std::move(*detail);
    return winmm->ErrorText(code);
}

void WindowsMidiPlatform::SetOpenFailureHandler(OpenFailureHandler handler) {
    failures.SetHandler(std::move(handler));
}
