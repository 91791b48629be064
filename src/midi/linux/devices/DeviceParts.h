#pragma once

#include "MidiResult.h"
#include "PortInfo.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// What the platform's devices are made of. The system's parts are FluidSynth,
// its audio output and RtMidi ports (SystemDeviceParts.h); tests put in
// slow, counting or failing ones.

// A loaded synthesizer: soundfont and settings, no sound output of its own.
class EnginePart {
public:
    virtual ~EnginePart() = default;
    virtual MidiResult Play(std::uint32_t word, std::string& error) = 0;
};

// The synthesizer's sound output, or a MIDI port: what can go away.
class OutputPart {
public:
    virtual ~OutputPart() = default;
    // Why it cannot be reached any more, or "".
    virtual std::string Lost() = 0;
    // Ports only: the synthesizer is played through its engine.
    virtual MidiResult Send(std::uint32_t, std::string&) { return midi_result::NoError; }
};

using OutputParts = std::vector<std::unique_ptr<OutputPart>>;

// Makes and ends the parts. Prepare, the open calls and Release run on one
// thread at a time (the platform's opening thread, or the caller's without
// one); ListPorts and SynthesizerMissing run on the caller's thread and never
// wait for an open in progress.
class DevicePartMaker {
public:
    virtual ~DevicePartMaker() = default;

    // Contacts JACK: first on the opening thread before anything else (while
    // the window is being built), then before each listing, where it makes a
    // new session once a dead server's clients are closed.
    virtual void Prepare() {}

    virtual std::vector<PortInfo> ListPorts() = 0;

    // What the user must do before the synthesizer can open (a cheap check),
    // or "" when it can.
    virtual std::string SynthesizerMissing() = 0;

    // Reads the soundfont: the slow part of opening the synthesizer.
    virtual std::unique_ptr<EnginePart> LoadEngine(MidiResult& code, std::string& error) = 0;

    virtual std::unique_ptr<OutputPart> OpenAudio(EnginePart& engine, MidiResult& code, std::string& error) = 0;

    // `abandoned` turns true once nobody wants the port: waits of our own
    // (not the libraries') end then, and the open fails.
    virtual std::unique_ptr<OutputPart> OpenPort(const PortInfo& port, const std::atomic<bool>& abandoned,
                                                 MidiResult& code, std::string& error) = 0;

    // Shuts parts down.
    virtual void Release(OutputParts parts) = 0;

    // Gathers the platform's parts that went away, so they are shut down
    // before the maker opens a new client after a JACK server's loss.
    using LostPartCollector = std::function<OutputParts()>;
    virtual void SetLostPartCollector(LostPartCollector) {}
};
