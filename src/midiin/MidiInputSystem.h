#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Hears an input's messages, one whole message per call, on whatever thread
// the system delivers them (a JACK process thread, RtMidi's ALSA thread,
// winmm's callback): it must return quickly and never wait.
using InputReceiver = std::function<void(const unsigned char* bytes, std::size_t size)>;

// An open input; destroying it closes it, after which the receiver is no
// longer called.
class MidiInputConnection {
public:
    virtual ~MidiInputConnection() = default;
    // Why the input can no longer deliver (its server stopped), or "".
    virtual std::string Lost() { return {}; }
};

// The system's MIDI inputs: what other programs and devices offer. The
// program's own output ports are never listed, so no input loops back.
// Called from one thread at a time, never the window's.
class MidiInputSystem {
public:
    virtual ~MidiInputSystem() = default;
    virtual std::vector<std::string> ListInputs() = 0;
    // The same, asked by the look for inputs that have gone rather than by
    // the user: a system may then leave out what it would have to reconnect.
    virtual std::vector<std::string> LookAgain() { return ListInputs(); }
    // nullptr with `error` (the system's text) when it cannot be opened.
    virtual std::unique_ptr<MidiInputConnection> Open(const std::string& name, InputReceiver receiver,
                                                      std::string& error) = 0;
};

// Makes the system's inputs; nullptr with `error` when they are unavailable
// (a library that does not load).
using MidiInputSystemMaker = std::function<std::unique_ptr<MidiInputSystem>(std::string& error)>;
