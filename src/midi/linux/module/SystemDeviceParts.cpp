// The system's device parts: FluidSynth, its audio output, RtMidi ports and
// the one JACK session they share.

#include "SystemDeviceParts.h"

#include "JackSession.h"
#include "JackSessionLink.h"
#include "PortOutput.h"
#include "SoundFontSearch.h"
#include "SynthAudioOutput.h"
#include "SynthEngine.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace {

class SystemEngine final : public EnginePart {
public:
    explicit SystemEngine(std::unique_ptr<SynthEngine> engine) : engine(std::move(engine)) {}
    MidiResult Play(std::uint32_t word, std::string& error) override { return engine->Play(word, error); }
    SynthEngine& Engine() { return *engine; }

private:
    std::unique_ptr<SynthEngine> engine;
};

class SystemAudio final : public OutputPart {
public:
    explicit SystemAudio(std::unique_ptr<SynthAudioOutput> audio) : audio(std::move(audio)) {}
    std::string Lost() override { return audio->Lost(); }

private:
    std::unique_ptr<SynthAudioOutput> audio;
};

class SystemPort final : public OutputPart {
public:
    explicit SystemPort(std::unique_ptr<PortOutput> port) : port(std::move(port)) {}
    std::string Lost() override { return port->Lost(); }
    MidiResult Send(std::uint32_t word, std::string& error) override { return port->Send(word, error); }

private:
    std::unique_ptr<PortOutput> port;
};

class SystemDeviceParts final : public DevicePartMaker {
public:
    SystemDeviceParts(std::vector<std::filesystem::path> soundFontCandidates, std::vector<std::string> audioDrivers)
        : soundFontCandidates(std::move(soundFontCandidates)), audioDrivers(std::move(audioDrivers)) {}

    ~SystemDeviceParts() override {
        // The platform has released every part by now; the session goes last.
        std::lock_guard jack(jackMutex);
        SetSession(nullptr);
    }

    void Prepare() override {
        std::lock_guard jack(jackMutex);
        SessionLocked();
    }

    std::vector<PortInfo> ListPorts() override {
        std::vector<std::string> jackPorts;
        {
            // Before the first contact with JACK has ended (at start-up) the
            // list waits for Prepare's, so that the ports of a running server
            // are never left out; it never contacts JACK itself. Opening a
            // session and closing a dead server's clients are Prepare's, on
            // the opening thread. The session is read under the lock, never
            // kept: its last reference never goes on the caller's thread.
            std::unique_lock lock(sessionMutex);
            contactMade.wait(lock, [this] { return contacted; });
            if (current && current->ServerRunning()) jackPorts = current->MidiInputPorts();
        }
        return ListOutputPorts(std::move(jackPorts));
    }

    std::string SynthesizerMissing() override {
        return FindSoundFont(soundFontCandidates) ? std::string() : MissingSoundFontText(soundFontCandidates);
    }

    std::unique_ptr<EnginePart> LoadEngine(MidiResult& code, std::string& error) override {
        const std::optional<std::filesystem::path> soundFont = FindSoundFont(soundFontCandidates);
        if (!soundFont) {
            code = midi_result::BadDeviceId;
            error = MissingSoundFontText(soundFontCandidates);
            return nullptr;
        }
        std::unique_ptr<SynthEngine> engine = SynthEngine::Create(*soundFont, SynthEngineOptions{}, error);
        if (!engine) {
            code = midi_result::Error;
            return nullptr;
        }
        return std::make_unique<SystemEngine>(std::move(engine));
    }

    std::unique_ptr<OutputPart> OpenAudio(EnginePart& engine, MidiResult& code, std::string& error) override {
        std::lock_guard jack(jackMutex);
        SessionLink link(SessionLocked());
        auto audio = SynthAudioOutput::Open(static_cast<SystemEngine&>(engine).Engine(), audioDrivers, &link, error);
        if (!audio) {
            code = midi_result::NoDriver;
            return nullptr;
        }
        return std::make_unique<SystemAudio>(std::move(audio));
    }

    std::unique_ptr<OutputPart> OpenPort(const PortInfo& port, const std::atomic<bool>& abandoned, MidiResult& code,
                                         std::string& error) override {
        std::lock_guard jack(jackMutex);
        auto output = PortOutput::Open(port, SessionLocked(), code, error, &abandoned);
        if (!output) return nullptr;
        return std::make_unique<SystemPort>(std::move(output));
    }

    void Release(OutputParts parts) override {
        std::lock_guard jack(jackMutex);
        parts.clear();
        DropDeadSessionLocked();
    }

    void SetLostPartCollector(LostPartCollector collector) override {
        std::lock_guard jack(jackMutex);
        collectLost = std::move(collector);
    }

private:
    // The JACK session, opened again after its server has gone (and every
    // client of the old server has been closed). Null without a server.
    const std::shared_ptr<JackSession>& SessionLocked() {
        DropDeadSessionLocked();
        if (!session) {
            std::string ignored;
            SetSession(JackSession::Open(ignored));
            {
                std::lock_guard lock(sessionMutex);
                contacted = true;
            }
            contactMade.notify_all();
        }
        return session;
    }

    // Closes the session once its server has gone, after the parts that
    // went with it (see JackSession).
    void DropDeadSessionLocked() {
        if (collectLost) collectLost().clear();
        if (session && !session->ServerRunning()) SetSession(nullptr);
    }

    // The session replaced is closed (a dead server's client: libjack waits
    // for it) only once the listing's lock is let go.
    void SetSession(std::shared_ptr<JackSession> next) {
        session = std::move(next);
        std::shared_ptr<JackSession> replaced;
        std::lock_guard lock(sessionMutex);
        replaced = std::exchange(current, session);
    }

    const std::vector<std::filesystem::path> soundFontCandidates;
    const std::vector<std::string> audioDrivers;

    // Held while JACK clients are created and closed (see JackSession).
    std::mutex jackMutex;
    std::shared_ptr<JackSession> session;
    LostPartCollector collectLost;

    // The session for listing without the JACK lock.
    std::mutex sessionMutex;
    std::condition_variable contactMade;
    std::shared_ptr<JackSession> current;
    bool contacted = false; // a first JackSession::Open has returned
};

} // namespace

std::unique_ptr<DevicePartMaker> CreateSystemDeviceParts(std::vector<std::filesystem::path> soundFontCandidates,
                                                         std::vector<std::string> audioDrivers) {
    return std::make_unique<SystemDeviceParts>(std::move(soundFontCandidates), std::move(audioDrivers));
}
