#include "WindowsMidiPlatform.h"

#include <utility>

// Shared with tasks posted to the owner's thread: one that runs after the
// platform has gone does nothing.
struct WindowsMidiPlatform::Shared {
    std::mutex mutex;
    OpenFailureHandler handler;
    bool gone = false;
};

namespace {
constexpr const char* SynthesizerName = "内置 GM 合成器";
}

WindowsMidiPlatform::WindowsMidiPlatform(std::unique_ptr<BuiltInSynthesizer> synthesizer,
                                         std::unique_ptr<MidiPlatform> winmm, PostToOwner post, Now now)
    : synthesizer(std::move(synthesizer)), winmm(std::move(winmm)), post(std::move(post)), now(std::move(now)),
      shared(std::make_shared<Shared>()) {
    // winmm loads its drivers before the synthesizer's audio output starts
    // the system's audio service: Wine's winmm otherwise takes the driver
    // that service chose, and its MIDI devices can go missing.
    this->winmm->DeviceCount();
    if (this->post) opener = std::make_unique<OpeningThread>([] {});
}

WindowsMidiPlatform::~WindowsMidiPlatform() {
    {
        std::lock_guard lock(shared->mutex);
        shared->gone = true;
    }
    opener.reset(); // the job under way ends first
    for (auto& [handle, entry] : entries) {
        if (entry.state == State::Ready && entry.id != MidiMapperId) winmm->Close(entry.device);
    }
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
        if (std::string missing = synthesizer->Missing(); !missing.empty()) {
            std::lock_guard lock(mutex);
            return Remember(midi_result::BadDeviceId, std::move(missing));
        }
    } else if (id < 0 || id >= DeviceCount()) {
        return midi_result::BadDeviceId;
    }
    MidiHandle opened = 0;
    {
        std::lock_guard lock(mutex);
        opened = nextHandle++;
        entries[opened].id = id;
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
        if (!entries.count(handle)) return midi_result::NoError; // closed before its turn
    }
    std::string error;
    MidiHandle device = 0;
    const MidiResult code = id == MidiMapperId ? synthesizer->Open(error)
                                               : winmm->Open(id == 0 ? MidiMapperId : id - 1, device);
    std::unique_lock lock(mutex);
    auto found = entries.find(handle);
    if (found == entries.end()) {
        // Closed while it opened: nobody plays it.
        lock.unlock();
        if (code == midi_result::NoError && id != MidiMapperId) winmm->Close(device);
        return midi_result::NoError;
    }
    Entry& entry = found->second;
    if (code != midi_result::NoError) {
        if (id == MidiMapperId) Remember(code, error);
        if (!opener) {
            entries.erase(found);
            return code;
        }
        entry.state = State::Failed;
        entry.queued.Clear();
        lock.unlock();
        post([shared = shared, handle, code] {
            OpenFailureHandler handler;
            {
                std::lock_guard hold(shared->mutex);
                if (shared->gone) return;
                handler = shared->handler;
            }
            if (handler) handler(handle, code);
        });
        return code;
    }
    entry.device = device;
    entry.state = State::Ready;
    for (std::uint32_t word : entry.queued.TakeForDevice(now())) Send(entry, word);
    return midi_result::NoError;
}

MidiResult WindowsMidiPlatform::Send(Entry& entry, std::uint32_t word) {
    if (entry.id != MidiMapperId) return winmm->ShortMessage(entry.device, word);
    if (std::string lost = synthesizer->Lost(); !lost.empty()) return Remember(midi_result::NoDriver, std::move(lost));
    std::string error;
    const MidiResult code = synthesizer->Play(word, error);
    return code == midi_result::NoError ? code : Remember(code, std::move(error));
}

MidiResult WindowsMidiPlatform::ShortMessage(MidiHandle handle, std::uint32_t word) {
    std::lock_guard lock(mutex);
    auto found = entries.find(handle);
    if (found == entries.end()) return midi_result::InvalidHandle;
    Entry& entry = found->second;
    switch (entry.state) {
    case State::Opening:
        entry.queued.Add(word, now());
        return midi_result::NoError;
    case State::Failed:
        return midi_result::NoError; // its failure is on its way to the owner
    case State::Ready:
        break;
    }
    return Send(entry, word);
}

MidiResult WindowsMidiPlatform::Close(MidiHandle handle) {
    std::lock_guard lock(mutex);
    auto found = entries.find(handle);
    if (found == entries.end()) return midi_result::InvalidHandle;
    const Entry entry = std::move(found->second);
    entries.erase(found);
    // The synthesizer stays open for the next choice (silent, it stops its
    // stream); a winmm device closes on the opening thread. One still
    // opening is closed by its open job.
    if (entry.state == State::Ready && entry.id != MidiMapperId) {
        if (!opener) return winmm->Close(entry.device);
        opener->Post([this, device = entry.device] { winmm->Close(device); });
    }
    return midi_result::NoError;
}

MidiResult WindowsMidiPlatform::Remember(MidiResult code, std::string detail) {
    details[code] = std::move(detail);
    return code;
}

std::string WindowsMidiPlatform::ErrorText(MidiResult code) {
    {
        // A synthesizer's failure is said once in our words; the same code
        // from winmm afterwards gets winmm's.
        std::lock_guard lock(mutex);
        if (auto found = details.find(code); found != details.end()) {
            std::string text = std::move(found->second);
            details.erase(found);
            return text;
        }
    }
    return winmm->ErrorText(code);
}

void WindowsMidiPlatform::SetOpenFailureHandler(OpenFailureHandler handler) {
    std::lock_guard lock(shared->mutex);
    shared->handler = std::move(handler);
}
