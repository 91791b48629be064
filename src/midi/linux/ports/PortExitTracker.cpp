/*
 * Finds an ALSA sequencer address in a port name, turns sequencer events into exit announcements,
 * and records why a watched port went away. AddressInPortName and DecodeAnnouncement produce the
 * inputs that PortExitTracker::Feed checks against the watched address.
 */
#include "PortExitTracker.h"
#include "Verbatim.h"

#include <alsa/asoundlib.h>

#include <charconv>

namespace {

// Reads a number 0-255 (client and port numbers are bytes) from [first, last).
std::optional<int> Byte(const char* first, const char* last) {
    int value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    // Rejects an empty range, trailing characters and values outside 0-255; for example "12x"
    // stops parsing early, so end != last.
    if (error != std::errc() || end != last || first == last || value < 0 || value > 255) return std::nullopt;
    return value;
}

} // namespace

std::optional<SequencerAddress> AddressInPortName(const std::string& name) {
    // The address is taken from after the last space, e.g. "Synth Port 128:0" gives client 128 and
    // port 0; a name whose last word is not digits:digits gives nothing.
    const std::size_t space = name.rfind(' ');
    if (space == std::string::npos) return std::nullopt;
    const std::size_t colon = name.find(':', space);
    if (colon == std::string::npos) return std::nullopt;
    const char* text = name.data();
    const std::optional<int> client = Byte(text + space + 1, text + colon);
    const std::optional<int> port = Byte(text + colon + 1, text + name.size());
    if (!client || !port) return std::nullopt;
    return SequencerAddress{*client, *port};
}

Announcement DecodeAnnouncement(const snd_seq_event_t& event) {
    Announcement announcement;
    announcement.address = {event.data.addr.client, event.data.addr.port};
    switch (event.type) {
    case SND_SEQ_EVENT_PORT_EXIT:
        announcement.kind = Announcement::Kind::PortExit;
        break;
    case SND_SEQ_EVENT_CLIENT_EXIT:
        announcement.kind = Announcement::Kind::ClientExit;
        break;
    default:
        break;
    }
    return announcement;
}

void PortExitTracker::Feed(const Announcement& announcement) {
    if (!lost.empty()) return;
    switch (announcement.kind) {
    case Announcement::Kind::PortExit:
        if (announcement.address == watched) lost = "ALSA 端口已消失：" + Verbatim(portName);
        break;
    case Announcement::Kind::ClientExit:
        // A client exit ends every port of that client, so only the client number is compared.
        if (announcement.address.client == watched.client) lost = "ALSA 端口所属的程序或设备已退出：" + Verbatim(portName);
        break;
    case Announcement::Kind::Other:
        break;
    }
}
