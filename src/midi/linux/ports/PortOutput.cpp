#include "PortOutput.h"
#include "Verbatim.h"

#include "AlsaPortWatch.h"
#include "JackSession.h"
#include "LibraryLog.h"
#include "ShortMessage.h"

#include <rtmidi/RtMidi.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

// RtMidi reports problems through this callback once one is set, instead
// of printing them and throwing.
struct RtMidiErrors {
    bool any = false;
    RtMidiError::Type type = RtMidiError::UNSPECIFIED;
    std::string text;

    static void Callback(RtMidiError::Type type, const std::string& text, void* self) {
        auto* errors = static_cast<RtMidiErrors*>(self);
        errors->any = true;
        errors->type = type;
        errors->text = text;
    }
};

namespace {

constexpr const char* ClientName = "tonwick";
constexpr const char* OutputPortName = "midi_out";
constexpr std::chrono::milliseconds ConnectTimeout{2000};

RtMidi::Api ToRtMidi(PortApi api) { return api == PortApi::Jack ? RtMidi::UNIX_JACK : RtMidi::LINUX_ALSA; }

MidiResult CodeFor(RtMidiError::Type type) {
    switch (type) {
    case RtMidiError::NO_DEVICES_FOUND:
    case RtMidiError::INVALID_DEVICE:
        return midi_result::BadDeviceId;
    case RtMidiError::MEMORY_ERROR:
        return midi_result::NoMemory;
    case RtMidiError::INVALID_PARAMETER:
    case RtMidiError::INVALID_USE:
        return midi_result::InvalidParameter;
    default:
        return midi_result::Error;
    }
}

// Why `api` cannot start, or "" when it can. Checked first because RtMidi
// prints to the console when its constructor fails.
std::string Unavailable(PortApi api, JackSession* session) {
    std::vector<RtMidi::Api> compiled;
    RtMidi::getCompiledApi(compiled);
    if (std::find(compiled.begin(), compiled.end(), ToRtMidi(api)) == compiled.end()) {
        return "RtMidi 不支持 " + Verbatim(RtMidi::getApiDisplayName(ToRtMidi(api)));
    }
    if (api == PortApi::AlsaSequencer && access("/dev/snd/seq", R_OK | W_OK) != 0) return "无法访问 /dev/snd/seq";
    if (api == PortApi::Jack && (!session || !session->ServerRunning())) return "JACK 服务器未运行";
    return {};
}

std::unique_ptr<RtMidiOut> Construct(PortApi api, JackSession* session, RtMidiErrors& errors, MidiResult& code,
                                     std::string& error) {
    library_log::Install();
    if (std::string why = Unavailable(api, session); !why.empty()) {
        code = midi_result::NoDriver;
        error = why;
        return nullptr;
    }
    try {
        auto out = std::make_unique<RtMidiOut>(ToRtMidi(api), ClientName);
        out->setErrorCallback(&RtMidiErrors::Callback, &errors);
        return out;
    } catch (const RtMidiError& e) {
        code = CodeFor(e.getType());
        error = Verbatim(e.getMessage());
        return nullptr;
    }
}

} // namespace

std::vector<PortInfo> ListOutputPorts(std::vector<std::string> jackPorts) {
    std::vector<PortInfo> ports;
    RtMidiErrors errors;
    MidiResult code = midi_result::NoError;
    std::string error;
    if (std::unique_ptr<RtMidiOut> out = Construct(PortApi::AlsaSequencer, nullptr, errors, code, error)) {
        const unsigned count = out->getPortCount();
        for (unsigned i = 0; i < count; ++i) {
            errors.any = false;
            std::string name = out->getPortName(i);
            if (!errors.any && !name.empty()) ports.push_back({PortApi::AlsaSequencer, std::move(name)});
        }
    }
    // The session's own client lists what RtMidi's JACK output would (the
    // MIDI input ports by full name) without opening a client of its own.
    for (std::string& name : jackPorts) ports.push_back({PortApi::Jack, std::move(name)});
    return ports;
}

std::unique_ptr<PortOutput> PortOutput::Open(const PortInfo& port, const std::shared_ptr<JackSession>& session,
                                             MidiResult& code, std::string& error,
                                             const std::atomic<bool>* abandoned) {
    std::unique_ptr<PortOutput> output(new PortOutput);
    output->errors = std::make_unique<RtMidiErrors>();
    output->port = port;
    output->out = Construct(port.api, session.get(), *output->errors, code, error);
    if (!output->out) return nullptr;

    RtMidiOut& out = *output->out;
    RtMidiErrors& errors = *output->errors;
    const unsigned count = out.getPortCount();
    unsigned index = count;
    for (unsigned i = 0; i < count && index == count; ++i) {
        if (out.getPortName(i) == port.name) index = i;
    }
    if (index == count) {
        code = midi_result::BadDeviceId;
        error = "端口已不存在：" + Verbatim(port.name);
        return nullptr;
    }

    std::set<std::string> connectedBefore;
    if (port.api == PortApi::Jack) {
        output->watch = JackPortWatch::Start(session, port.name, error);
        if (!output->watch) {
            code = midi_result::NoDriver;
            return nullptr;
        }
        connectedBefore = output->watch->Connections();
    } else {
        output->alsaWatch = AlsaPortWatch::Start(port.name, error);
        if (!output->alsaWatch) {
            code = midi_result::NoDriver;
            return nullptr;
        }
    }

    errors.any = false;
    out.openPort(index, OutputPortName);
    if (errors.any) {
        code = CodeFor(errors.type);
        error = Verbatim(errors.text);
        return nullptr;
    }
    // RtMidi does not report a failing JACK connection, and messages sent
    // before the connection is live are dropped: wait until it is.
    if (output->watch && !output->watch->WaitForNewConnection(connectedBefore, ConnectTimeout, abandoned)) {
        code = midi_result::Error;
        error = "无法连接到 JACK 端口：" + Verbatim(port.name);
        const std::string lost = output->watch->Lost();
        if (!lost.empty()) error += "（" + lost + "）";
        return nullptr;
    }
    return output;
}

PortOutput::~PortOutput() {
    // RtMidi's JACK output hands messages over in its next process cycle;
    // closing before then loses the last ones (a release sent just before).
    if (watch && sentSinceOpen) watch->WaitForCycles(2);
    // The RtMidi client goes first so the watched port is not reported gone
    // because of our own disconnection.
    out.reset();
    watch.reset();
}

MidiResult PortOutput::Send(std::uint32_t word, std::string& error) {
    const ShortMessage m = ShortMessage::Unpack(word);
    const int length = ShortMessageLength(m.status);
    if (length == 0 || m.data1 > 127 || m.data2 > 127) return midi_result::InvalidParameter;
    const unsigned char bytes[3] = {m.status, m.data1, m.data2};
    errors->any = false;
    sentSinceOpen = true;
    out->sendMessage(bytes, static_cast<std::size_t>(length));
    if (errors->any) {
        error = Verbatim(errors->text);
        return CodeFor(errors->type);
    }
    return midi_result::NoError;
}

std::string PortOutput::Lost() {
    if (watch) return watch->Lost();
    return alsaWatch ? alsaWatch->Lost() : std::string();
}
