#pragma once

#include <optional>
#include <string>

typedef struct snd_seq_event snd_seq_event_t;

// The ALSA sequencer tells every subscriber of its announce port (client 0,
// port 1) when a client or a port comes or goes. This part decides, from
// those announcements, whether the port we send to is still there; reading
// them from the sequencer is AlsaPortWatch's job.

struct SequencerAddress {
    int client = 0;
    int port = 0;
    bool operator==(const SequencerAddress&) const = default;
};

// The address RtMidi puts at the end of an ALSA port's name
// ("FLUID Synth (123):Synth input port (123:0) 128:0"), or none.
std::optional<SequencerAddress> AddressInPortName(const std::string& name);

struct Announcement {
    enum class Kind { PortExit, ClientExit, Other };
    Kind kind = Kind::Other;
    SequencerAddress address; // for ClientExit only the client counts
};

// What one event read from the announce port says.
Announcement DecodeAnnouncement(const snd_seq_event_t& event);

// Follows the announcements for one port. Once the port or its client has
// exited it stays gone: our subscription went with it, even if a port of
// the same address appears again.
class PortExitTracker {
public:
    PortExitTracker(SequencerAddress watched, std::string portName)
        : watched(watched), portName(std::move(portName)) {}

    void Feed(const Announcement& announcement);

    // Why the port cannot be reached any more, or "".
    const std::string& Lost() const { return lost; }

private:
    SequencerAddress watched;
    std::string portName;
    std::string lost;
};
