#pragma once

#include "MidiResult.h"
#include "PortInfo.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AlsaPortWatch;
class JackPortWatch;
class JackSession;
class RtMidiOut;
struct RtMidiErrors;

// The MIDI output ports that the ALSA sequencer reports, then `jackPorts`
// (the JACK session's last list of MIDI input ports, by full name). An
// ALSA sequencer that cannot start adds nothing and prints nothing.
std::vector<PortInfo> ListOutputPorts(std::vector<std::string> jackPorts);

// One MIDI output port opened through RtMidi.
class PortOutput {
public:
    // Finds `port` by name (ids can shift between listing and opening).
    // nullptr with `code` and `error` set when it is gone or cannot be opened.
    // JACK ports are watched through `session`. The wait for a JACK
    // connection ends early, as a failure, once `abandoned` turns true.
    static std::unique_ptr<PortOutput> Open(const PortInfo& port, const std::shared_ptr<JackSession>& session,
                                            MidiResult& code, std::string& error,
                                            const std::atomic<bool>* abandoned = nullptr);
    ~PortOutput();
    PortOutput(const PortOutput&) = delete;
    PortOutput& operator=(const PortOutput&) = delete;

    // Sends the message in `word` with its real length on the wire. The caller
    // checks Lost() first: a port of a stopped JACK server must not be sent to.
    MidiResult Send(std::uint32_t word, std::string& error);

    // Why the port cannot be reached any more (it, its ALSA client or its
    // JACK server went away), or "".
    std::string Lost();

private:
    PortOutput() = default;

    std::unique_ptr<RtMidiErrors> errors;
    std::unique_ptr<RtMidiOut> out;
    std::unique_ptr<JackPortWatch> watch; // JACK ports only
    std::unique_ptr<AlsaPortWatch> alsaWatch; // ALSA ports only
    PortInfo port;
    bool sentSinceOpen = false;
};
