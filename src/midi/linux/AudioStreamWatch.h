#pragma once

#include "LibraryLog.h"

#include <mutex>
#include <string>

// FluidSynth's PulseAudio driver (which also plays through PipeWire's
// PulseAudio server) ends its audio thread when a write to the server fails
// and says so only in its log: "Error writing to PulseAudio connection: …".
// The synthesizer then takes notes in silence until its voices run out,
// and from then on fails every note-on. That line is the one signal the
// library gives, and no other driver writes it.

// Why the FluidSynth error `line` means that the audio output through
// `driver` has stopped for good, or "".
std::string StreamLostReason(const std::string& driver, const std::string& line);

// Listens to the library log for the end of one audio output's stream.
class AudioStreamWatch {
public:
    explicit AudioStreamWatch(std::string driver);

    // Why the stream has ended, or "" while it plays.
    std::string Lost();

private:
    const std::string driver;
    std::mutex mutex;
    std::string lost; // guarded by mutex
    library_log::ErrorSubscription subscription; // last: unsubscribed first
};
