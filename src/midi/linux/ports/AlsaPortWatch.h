#pragma once

#include "PortExitTracker.h"

#include <memory>
#include <mutex>
#include <string>

typedef struct _snd_seq snd_seq_t;

// Watches one ALSA sequencer port through a sequencer client of our own
// subscribed to the announce port (RtMidi does not share its client), so
// that a sender learns when the port goes away: an unplugged USB MIDI
// interface or a soft synth that quits. Sends to it otherwise succeed into
// nothing.
class AlsaPortWatch {
public:
    // Starts watching the port RtMidi lists as `portName`. nullptr and
    // `error` set when the sequencer cannot be reached or the port is gone.
    static std::unique_ptr<AlsaPortWatch> Start(const std::string& portName, std::string& error);
    ~AlsaPortWatch();
    AlsaPortWatch(const AlsaPortWatch&) = delete;
    AlsaPortWatch& operator=(const AlsaPortWatch&) = delete;

    // Why the port cannot be reached any more, or "". Reads the
    // announcements that arrived since the last call; never blocks.
    std::string Lost();

private:
    AlsaPortWatch(snd_seq_t* seq, SequencerAddress address, const std::string& portName)
        : seq(seq), address(address), tracker(address, portName) {}

    bool PortExists();

    std::mutex mutex;
    snd_seq_t* seq;
    SequencerAddress address;
    PortExitTracker tracker;
};
