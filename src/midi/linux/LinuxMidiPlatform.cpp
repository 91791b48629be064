#include "LinuxMidiPlatform.h"

#include "ErrorTexts.h"
#include "JackServer.h"
#include "LibraryLog.h"
#include "PortOutput.h"
#include "SoundFontSearch.h"
#include "SynthAudioOutput.h"
#include "SynthEngine.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// What an open device is made of. The audio output reads from the engine,
// so it is declared after it and goes first.
struct Device {
    std::unique_ptr<SynthEngine> engine;
    std::unique_ptr<SynthAudioOutput> audio;
    std::unique_ptr<PortOutput> port;

    // Why the device cannot be reached any more, or "".
    std::string Lost() { return port ? port->Lost() : audio ? audio->Lost() : std::string(); }

    MidiResult Send(std::uint32_t word, std::string& error) {
        return engine ? engine->Play(word, error) : port->Send(word, error);
    }
};

bool HoldsNoteOn(const std::vector<std::uint32_t>& words) {
    return std::any_of(words.begin(), words.end(),
                       [](std::uint32_t word) { return (word & 0xF0) == 0x90 && (word & 0xFF0000) != 0; });
}

// The handler MidiOut gives, reached through a weak pointer by tasks posted
// to the owner's thread, so a task that runs after the platform has gone
// does nothing.
struct FailureMailbox {
    MidiPlatform::OpenFailureHandler handler; // owner's thread only
};

class LinuxMidiPlatform final : public MidiPlatform {
public:
    LinuxMidiPlatform(std::vector<std::filesystem::path> soundFontCandidates, std::vector<std::string> audioDrivers,
                      PostToOwner post)
        : soundFontCandidates(std::move(soundFontCandidates)), audioDrivers(std::move(audioDrivers)),
          post(std::move(post)) {
        library_log::Install();
        if (this->post) opener = std::thread([this] { OpenInBackground(); });
    }

    ~LinuxMidiPlatform() override {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        if (opener.joinable()) opener.join();
        // Every device goes before the session (see JackSession).
        std::lock_guard jack(jackMutex);
        entries.clear();
        graveyard.clear();
        spare.reset();
        session.reset();
    }

    int DeviceCount() override {
        std::vector<PortInfo> listed;
        {
            std::lock_guard jack(jackMutex);
            listed = ListOutputPorts(Session());
        }
        std::lock_guard lock(mutex);
        ports = std::move(listed);
        snapshotTaken = true;
        return static_cast<int>(ports.size());
    }

    MidiResult DeviceName(int id, std::string& name) override {
        if (id == MidiMapperId) {
            // Always listed, as the mapper is: without a soundfont its open
            // says what is missing.
            name = BuiltInSynthesizerName;
            return midi_result::NoError;
        }
        const std::optional<PortInfo> port = ListedPort(id);
        if (!port) return Fail(midi_result::BadDeviceId, NotListed(id));
        name = port->name;
        return midi_result::NoError;
    }

    MidiResult Open(int id, MidiHandle& handle) override {
        std::optional<PortInfo> port;
        if (id == MidiMapperId) {
            // Cheap checks fail at once, as they always have.
            if (!FindSoundFont(soundFontCandidates))
                return Fail(midi_result::BadDeviceId, MissingSoundFontText(soundFontCandidates));
        } else {
            port = ListedPort(id);
            if (!port) return Fail(midi_result::BadDeviceId, NotListed(id));
        }

        if (!port) {
            if (std::unique_ptr<Device> synthesizer = TakeSpareSynthesizer()) {
                std::lock_guard lock(mutex);
                handle = AddReadyLocked(std::move(synthesizer));
                return midi_result::NoError;
            }
        }

        if (post) {
            std::lock_guard lock(mutex);
            handle = nextHandle++;
            entries[handle].port = std::move(port);
            toOpen.push_back(handle);
            wake.notify_all();
            return midi_result::NoError;
        }

        std::string error;
        auto device = std::make_unique<Device>();
        const MidiResult result = OpenNow(port, *device, error);
        if (result != midi_result::NoError) return Fail(result, std::move(error));
        std::lock_guard lock(mutex);
        RetireSpareLocked();
        handle = AddReadyLocked(std::move(device));
        return midi_result::NoError;
    }

    MidiResult ShortMessage(MidiHandle handle, std::uint32_t word) override {
        std::unique_ptr<Device> lost;
        MidiResult result = midi_result::NoError;
        {
            std::lock_guard lock(mutex);
            auto found = entries.find(handle);
            if (found == entries.end()) return FailLocked(midi_result::InvalidHandle, {});
            Entry& entry = found->second;
            switch (entry.state) {
            case State::Pending:
            case State::Opening:
                entry.queued.push_back(word); // delivered in order once it is ready
                return midi_result::NoError;
            case State::Failed:
                return midi_result::NoError; // its failure is on its way to the owner
            case State::Lost:
                return FailLocked(midi_result::NoDriver, entry.lostReason);
            case State::Ready:
                break;
            }
            // A dead JACK server no longer drains RtMidi's queue; sending into
            // it would lose the message and, once the queue is full, block.
            if (std::string why = entry.device->Lost(); !why.empty()) {
                result = FailLocked(midi_result::NoDriver, why);
                lost = MarkLostLocked(entry, std::move(why));
            } else {
                std::string error;
                result = entry.device->Send(word, error);
                if (result == midi_result::NoError) return result;
                if (error.empty()) {
                    char text[64];
                    std::snprintf(text, sizeof text, "短消息 0x%06X", static_cast<unsigned>(word));
                    error = text;
                }
                return FailLocked(result, std::move(error));
            }
        }
        // Every client of a dead server goes as soon as the loss is seen,
        // before anything in the process opens a client again.
        std::lock_guard jack(jackMutex);
        lost.reset();
        DropDeadSession();
        return result;
    }

    MidiResult Close(MidiHandle handle) override {
        std::unique_ptr<Device> device;
        {
            std::lock_guard lock(mutex);
            auto found = entries.find(handle);
            if (found == entries.end()) return FailLocked(midi_result::InvalidHandle, {});
            Entry& entry = found->second;
            // A device still waiting for its turn is never opened, unless a
            // note was played on it: that note is heard, then released.
            if (entry.state == State::Opening || (entry.state == State::Pending && HoldsNoteOn(entry.queued))) {
                entry.closeRequested = true; // closed as soon as its open ends
                return midi_result::NoError;
            }
            device = std::move(entry.device);
            entries.erase(found);
            if (device && device->engine && post) {
                // Kept until another device opens: the next choice is often
                // the synthesizer again (the song chooses it), and then it is
                // ready at once, with no queued burst of notes.
                RetireSpareLocked();
                spare = std::move(device);
                return midi_result::NoError;
            }
            if (device && post) {
                // Shut down in the background: a JACK client takes a while.
                graveyard.push_back(std::move(device));
                wake.notify_all();
                return midi_result::NoError;
            }
        }
        std::lock_guard jack(jackMutex);
        device.reset();
        return midi_result::NoError;
    }

    std::string ErrorText(MidiResult code) override {
        std::lock_guard lock(mutex);
        return texts.Text(code);
    }

    void SetOpenFailureHandler(OpenFailureHandler handler) override { mailbox->handler = std::move(handler); }

private:
    enum class State { Pending, Opening, Ready, Failed, Lost };

    struct Entry {
        State state = State::Pending;
        std::optional<PortInfo> port; // none: the built-in synthesizer
        std::vector<std::uint32_t> queued;
        bool closeRequested = false;
        std::unique_ptr<Device> device;
        std::string lostReason;
    };

    // The synthesizer closed last, reset to how a new one starts, or null.
    std::unique_ptr<Device> TakeSpareSynthesizer() {
        std::unique_ptr<Device> synthesizer;
        {
            std::lock_guard lock(mutex);
            synthesizer = std::move(spare);
        }
        if (!synthesizer) return nullptr;
        std::string ignored;
        if (synthesizer->Lost().empty() && synthesizer->Send(0xFF, ignored) == midi_result::NoError) return synthesizer;
        std::lock_guard jack(jackMutex);
        synthesizer.reset();
        return nullptr;
    }

    MidiHandle AddReadyLocked(std::unique_ptr<Device> device) {
        const MidiHandle handle = nextHandle++;
        Entry& entry = entries[handle];
        entry.state = State::Ready;
        entry.device = std::move(device);
        return handle;
    }

    // The entry's device has gone: later sends fail with `why`. Returns the
    // device, to be shut down under jackMutex.
    static std::unique_ptr<Device> MarkLostLocked(Entry& entry, std::string why) {
        entry.state = State::Lost;
        entry.lostReason = std::move(why);
        return std::move(entry.device);
    }

    // Another device is open now: the spare synthesizer goes.
    void RetireSpareLocked() {
        if (!spare) return;
        graveyard.push_back(std::move(spare));
        wake.notify_all();
    }

    // The platform's own thread: opens devices in the order they were asked
    // for, skipping those closed before their turn, and shuts closed ones down.
    void OpenInBackground() {
        {
            // Contact the server while the window is being built.
            std::lock_guard jack(jackMutex);
            Session();
        }
        for (;;) {
            MidiHandle handle = 0;
            std::optional<PortInfo> port;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return stopping || !toOpen.empty() || !graveyard.empty(); });
                if (stopping) return;
                if (!graveyard.empty()) {
                    lock.unlock();
                    std::lock_guard jack(jackMutex);
                    ReleaseLostDevices();
                    continue;
                }
                handle = toOpen.front();
                toOpen.pop_front();
                auto found = entries.find(handle);
                if (found == entries.end()) continue; // closed before its turn
                found->second.state = State::Opening;
                port = found->second.port;
            }

            auto device = std::make_unique<Device>();
            std::string error;
            const MidiResult result = OpenNow(port, *device, error);

            std::unique_ptr<Device> closed;
            {
                std::lock_guard lock(mutex);
                Entry& entry = entries.at(handle);
                if (result == midi_result::NoError) {
                    for (std::uint32_t word : entry.queued) {
                        std::string ignored;
                        device->Send(word, ignored);
                    }
                    entry.queued.clear();
                    entry.state = State::Ready;
                    entry.device = std::move(device);
                    RetireSpareLocked();
                    if (entry.closeRequested) {
                        closed = std::move(entry.device);
                        entries.erase(handle);
                    }
                } else {
                    texts.Remember(result, std::move(error));
                    entry.queued.clear();
                    entry.state = State::Failed;
                    if (entry.closeRequested) entries.erase(handle);
                }
            }
            if (closed) {
                std::lock_guard jack(jackMutex);
                closed.reset();
            }
            if (result != midi_result::NoError) {
                post([mailbox = std::weak_ptr<FailureMailbox>(mailbox), handle, result] {
                    if (auto box = mailbox.lock(); box && box->handler) box->handler(handle, result);
                });
            }
        }
    }

    MidiResult OpenNow(const std::optional<PortInfo>& port, Device& device, std::string& error) {
        if (!port) {
            const std::optional<std::filesystem::path> soundFont = FindSoundFont(soundFontCandidates);
            if (!soundFont) {
                error = MissingSoundFontText(soundFontCandidates);
                return midi_result::BadDeviceId;
            }
            device.engine = SynthEngine::Create(*soundFont, SynthEngineOptions{}, error);
            if (!device.engine) return midi_result::Error;
            std::lock_guard jack(jackMutex);
            device.audio = SynthAudioOutput::Open(*device.engine, audioDrivers, SessionShared(), error);
            return device.audio ? midi_result::NoError : midi_result::NoDriver;
        }
        std::lock_guard jack(jackMutex);
        MidiResult code = midi_result::Error;
        device.port = PortOutput::Open(*port, SessionShared(), code, error);
        return device.port ? midi_result::NoError : code;
    }

    // The JACK session, opened again after its server has gone (and every
    // client of the old server has been closed). Null without a server.
    // Caller holds jackMutex.
    JackSession* Session() { return SessionShared().get(); }

    const std::shared_ptr<JackSession>& SessionShared() {
        DropDeadSession();
        if (!session) {
            std::string ignored;
            session = JackSession::Open(ignored);
        }
        return session;
    }

    // Closes the session once its server has gone, after the devices that
    // went with it. Caller holds jackMutex.
    void DropDeadSession() {
        ReleaseLostDevices();
        if (session && !session->ServerRunning()) session.reset();
    }

    // Shuts down devices that went away and those closed in the background;
    // runs before anything that may open a JACK client. Caller holds jackMutex.
    void ReleaseLostDevices() {
        std::vector<std::unique_ptr<Device>> dead;
        {
            std::lock_guard lock(mutex);
            dead.swap(graveyard);
            if (spare && !spare->Lost().empty()) dead.push_back(std::move(spare));
            for (auto& [handle, entry] : entries) {
                if (entry.state != State::Ready) continue;
                std::string why = entry.device->Lost();
                if (!why.empty()) dead.push_back(MarkLostLocked(entry, std::move(why)));
            }
        }
        dead.clear();
    }

    std::optional<PortInfo> ListedPort(int id) {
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

    MidiResult Fail(MidiResult code, std::string detail) {
        std::lock_guard lock(mutex);
        return FailLocked(code, std::move(detail));
    }

    MidiResult FailLocked(MidiResult code, std::string detail) {
        texts.Remember(code, std::move(detail));
        return code;
    }

    std::string NotListed(int id) {
        std::lock_guard lock(mutex);
        return "设备 " + std::to_string(id) + " 不在设备列表中（共 " + std::to_string(ports.size()) + " 个端口）";
    }

    const std::vector<std::filesystem::path> soundFontCandidates;
    const std::vector<std::string> audioDrivers;
    const PostToOwner post;
    const std::shared_ptr<FailureMailbox> mailbox = std::make_shared<FailureMailbox>();

    // Creating and closing JACK clients (see JackSession), in any thread.
    std::mutex jackMutex;
    std::shared_ptr<JackSession> session;

    // The rest, shared by the caller's thread and the opening thread.
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<PortInfo> ports; // the snapshot of the last DeviceCount
    bool snapshotTaken = false;
    std::map<MidiHandle, Entry> entries;
    std::deque<MidiHandle> toOpen;
    std::vector<std::unique_ptr<Device>> graveyard; // closed, to shut down
    std::unique_ptr<Device> spare;                  // the synthesizer closed last
    MidiHandle nextHandle = 1;
    ErrorTexts texts;
    bool stopping = false;

    std::thread opener;
};

} // namespace

std::unique_ptr<MidiPlatform> CreateLinuxMidiPlatform(const std::filesystem::path& applicationDirectory,
                                                       PostToOwner post) {
    return CreateLinuxMidiPlatform(SoundFontCandidates(applicationDirectory), SynthAudioOutput::DefaultDrivers(),
                                    std::move(post));
}

std::unique_ptr<MidiPlatform> CreateLinuxMidiPlatform(std::vector<std::filesystem::path> soundFontCandidates,
                                                       std::vector<std::string> audioDrivers, PostToOwner post) {
    return std::make_unique<LinuxMidiPlatform>(std::move(soundFontCandidates), std::move(audioDrivers),
                                               std::move(post));
}
