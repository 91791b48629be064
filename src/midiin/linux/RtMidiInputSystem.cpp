/*
 * Lists and opens MIDI inputs through RtMidi over both ALSA and JACK, leaving out the program's
 * own ports. ALSA ports are listed through one RtMidiIn kept for that purpose, and JACK output
 * ports through a raw JACK client. Each list records which backend offered each name, and Open
 * uses that record to make an RtMidiIn on the right API and open the matching port. A JACK
 * shutdown callback sets a shared flag read both by the lister and by every JACK connection. A
 * stopped server is therefore replaced on the next list that may connect, and each open JACK input
 * reports itself lost.
 */
#include "RtMidiInputSystem.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <rtmidi/RtMidi.h>
#include <unistd.h>

#include <algorithm>

namespace {

constexpr const char* ClientName = "tonwick-in";
constexpr const char* InputPortName = "midi_in";
// The client the output side's RtMidi ports belong to.
constexpr const char* OwnOutputClient = "tonwick";

struct RtMidiErrors {
    bool any = false;
    std::string text;
    // RtMidi reports warnings and errors through this callback. It keeps the last text and sets
    // `any`; callers clear `any` just before the call they want to check.
    static void Callback(RtMidiError::Type, const std::string& text, void* self) {
        auto* errors = static_cast<RtMidiErrors*>(self);
        errors->any = true;
        errors->text = text;
    }
};

// ALSA is tried only when the sequencer device can be both read and written; otherwise no ALSA
// lister is made and no ALSA ports are listed.
bool AlsaAvailable() { return access("/dev/snd/seq", R_OK | W_OK) == 0; }

// For example, "tonwick:out 128:0" gives "tonwick", and a name without a colon comes back whole.
std::string ClientOf(const std::string& portName) { return portName.substr(0, portName.find(':')); }

// Our own clients are all named tonwick or tonwick-something; where the
// server knows the process of a client, that decides.
bool OwnJackClient(const std::string& client) {
    const int pid = jack_get_client_pid(client.c_str());
    // Only when the server cannot tell the process, with a pid of 0 or less, do names decide. Then
    // "tonwick-out" counts as own and "tonwickx" does not.
    if (pid > 0) return pid == getpid();
    return client == OwnOutputClient || client.rfind(std::string(OwnOutputClient) + "-", 0) == 0;
}

// Runs on JACK's thread when the server goes away; it only sets the atomic flag, which Lost and
// JackReady read later.
void OnJackShutdown(void* stopped) { static_cast<std::atomic<bool>*>(stopped)->store(true); }

class RtMidiInput : public MidiInputConnection {
public:
    RtMidiInput(InputReceiver receiver, std::shared_ptr<std::atomic<bool>> jackStopped)
        : receiver(std::move(receiver)), jackStopped(std::move(jackStopped)) {}
    ~RtMidiInput() override {
        // Closing the client first: RtMidi calls no callback after that.
        in.reset();
    }

    bool Open(RtMidi::Api api, const std::string& name, std::string& error) {
        try {
            in = std::make_unique<RtMidiIn>(api, ClientName);
        } catch (const RtMidiError& e) {
            error = e.getMessage();
            return false;
        }
        // Each connection has its own error record, so the openPort check below sees only its own
        // failures.
        in->setErrorCallback(&RtMidiErrors::Callback, &errors);
        // SysEx, timing and active sensing never reach us: an endless SysEx
        // costs nothing.
        in->ignoreTypes(true, true, true);
        in->setCallback(&RtMidiInput::Deliver, this);
        const unsigned count = in->getPortCount();
        // `index` stays at `count` when no port matches. The loop stops at the first match, so of
        // two ports with the same name the first is opened.
        unsigned index = count;
        for (unsigned i = 0; i < count && index == count; ++i)
            if (in->getPortName(i) == name) index = i;
        if (index == count) {
            error = "端口已不存在：" + name;
            return false;
        }
        // Cleared just before openPort, whose failure arrives through the error callback set
        // above.
        errors.any = false;
        in->openPort(index, InputPortName);
        if (errors.any) {
            error = errors.text;
            return false;
        }
        return true;
    }

    std::string Lost() override {
        // Only JACK inputs carry the flag; an ALSA input never reports a loss from here.
        if (jackStopped && *jackStopped) return "JACK 服务器已停止";
        return {};
    }

private:
    static void Deliver(double, std::vector<unsigned char>* message, void* self) {
        // Empty messages are skipped, so the receiver always gets at least one byte.
        if (message->empty()) return;
        static_cast<RtMidiInput*>(self)->receiver(message->data(), message->size());
    }

    InputReceiver receiver;
    std::shared_ptr<std::atomic<bool>> jackStopped; // JACK inputs only
    RtMidiErrors errors;
    std::unique_ptr<RtMidiIn> in;
};

} // namespace

RtMidiInputSystem::RtMidiInputSystem() {
    if (AlsaAvailable()) {
        try {
            // One ALSA client is kept only for listing; if it cannot be made, ALSA ports are never
            // listed.
            alsaLister = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, ClientName);
        } catch (const RtMidiError&) {
            alsaLister.reset();
        }
    }
}

RtMidiInputSystem::~RtMidiInputSystem() {
    if (jack) jack_client_close(jack);
}

std::vector<std::string> RtMidiInputSystem::ListInputs() { return List(true); }

std::vector<std::string> RtMidiInputSystem::LookAgain() { return List(false); }

// ALSA names come first and JACK names are appended after them. isJack is rebuilt each time, and
// emplace keeps false for a JACK name equal to an ALSA one, so Open uses ALSA for it.
std::vector<std::string> RtMidiInputSystem::List(bool mayConnect) {
    std::vector<std::string> names = ListAlsa();
    isJack.clear();
    for (const std::string& name : names) isJack[name] = false;
    for (std::string& name : ListJack(mayConnect)) {
        isJack.emplace(name, true);
        names.push_back(std::move(name));
    }
    return names;
}

std::vector<std::string> RtMidiInputSystem::ListAlsa() {
    std::vector<std::string> names;
    if (!alsaLister) return names;
    RtMidiErrors errors;
    // A local error sink catches getPortName failures for this pass only, and it is unset again
    // before it goes out of scope.
    alsaLister->setErrorCallback(&RtMidiErrors::Callback, &errors);
    const unsigned count = alsaLister->getPortCount();
    for (unsigned i = 0; i < count; ++i) {
        errors.any = false;
        std::string name = alsaLister->getPortName(i);
        // Ports of the program's own output client are skipped, so no input loops back.
        if (errors.any || name.empty() || ClientOf(name) == OwnOutputClient) continue;
        names.push_back(std::move(name));
    }
    alsaLister->setErrorCallback(nullptr, nullptr);
    return names;
}

bool RtMidiInputSystem::JackReady(bool mayConnect) {
    // A client whose server shut down is closed and dropped, so a later list that may connect
    // opens a fresh one.
    if (jack && jackStopped && *jackStopped) {
        jack_client_close(jack);
        jack = nullptr;
    }
    if (jack) return true;
    // LookAgain never opens a client, so a periodic look does not connect to a server that was not
    // there.
    if (!mayConnect) return false;
    // Each client gets a fresh flag, so connections opened on an earlier client keep the old flag
    // and the new client starts out not stopped.
    jackStopped = std::make_shared<std::atomic<bool>>(false);
    // JackNoStartServer means listing never starts a server; without a running server, JACK lists
    // nothing.
    jack = jack_client_open(ClientName, JackNoStartServer, nullptr);
    if (!jack) return false;
    jack_on_shutdown(jack, &OnJackShutdown, jackStopped.get());
    if (jack_activate(jack) != 0) {
        jack_client_close(jack);
        jack = nullptr;
        return false;
    }
    return true;
}

std::vector<std::string> RtMidiInputSystem::ListJack(bool mayConnect) {
    std::vector<std::string> names;
    if (!JackReady(mayConnect)) return names;
    // Only MIDI output ports are listed, since those are what an input reads from.
    const char** ports = jack_get_ports(jack, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput);
    for (const char** port = ports; port && *port; ++port) {
        if (!OwnJackClient(ClientOf(*port))) names.emplace_back(*port);
    }
    if (ports) jack_free(ports);
    return names;
}

std::unique_ptr<MidiInputConnection> RtMidiInputSystem::Open(const std::string& name, InputReceiver receiver,
                                                             std::string& error) {
    // A name missing from the last list leads to one full list before Open gives up, which catches
    // a port that appeared since then.
    if (!isJack.count(name)) ListInputs();
    const auto found = isJack.find(name);
    if (found == isJack.end()) {
        error = "端口已不存在：" + name;
        return nullptr;
    }
    const bool viaJack = found->second;
    // A JACK input needs the listing client alive, since that client's shutdown flag is what the
    // connection's Lost reads.
    if (viaJack && !JackReady(true)) {
        error = "JACK 服务器未运行";
        return nullptr;
    }
    // ALSA connections get no flag.
    auto input = std::make_unique<RtMidiInput>(std::move(receiver), viaJack ? jackStopped : nullptr);
    if (!input->Open(viaJack ? RtMidi::UNIX_JACK : RtMidi::LINUX_ALSA, name, error)) return nullptr;
    return input;
}
