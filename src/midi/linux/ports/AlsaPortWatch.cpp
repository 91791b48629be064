/*
 * Watches one ALSA sequencer port for its disappearance through a nonblocking input client of its
 * own, subscribed to the system announce port. Start takes the client:port address from RtMidi's
 * port name, opens and subscribes the client, then checks the port once. Lost drains pending
 * announcements under the mutex into the PortExitTracker, which keeps the first reason the port is
 * gone.
 */
#include "AlsaPortWatch.h"
#include "Verbatim.h"

#include "LibraryLog.h"

#include <alsa/asoundlib.h>

#include <cerrno>

std::unique_ptr<AlsaPortWatch> AlsaPortWatch::Start(const std::string& portName, std::string& error) {
    library_log::Install();
    const std::optional<SequencerAddress> address = AddressInPortName(portName);
    if (!address) {
        error = "无法识别 ALSA 端口地址：" + Verbatim(portName);
        return nullptr;
    }
    snd_seq_t* seq = nullptr;
    if (const int result = snd_seq_open(&seq, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK); result < 0) {
        error = "无法打开 ALSA 音序器：" + Verbatim(snd_strerror(result));
        return nullptr;
    }
    // The watch owns the sequencer from here on, so each early return below closes it through the
    // destructor.
    std::unique_ptr<AlsaPortWatch> watch(new AlsaPortWatch(seq, *address, portName));
    snd_seq_set_client_name(seq, "tonwick-watch");
    const int port = snd_seq_create_simple_port(seq, "announce", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_NO_EXPORT,
                                                SND_SEQ_PORT_TYPE_APPLICATION);
    if (port < 0) {
        error = "无法创建 ALSA 监视端口：" + Verbatim(snd_strerror(port));
        return nullptr;
    }
    if (const int result = snd_seq_connect_from(seq, port, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);
        result < 0) {
        error = "无法订阅 ALSA 音序器通告：" + Verbatim(snd_strerror(result));
        return nullptr;
    }
    // Subscribed first, then checked: an exit in between is not missed.
    if (!watch->PortExists()) {
        error = "端口已不存在：" + Verbatim(portName);
        return nullptr;
    }
    return watch;
}

AlsaPortWatch::~AlsaPortWatch() { snd_seq_close(seq); }

std::string AlsaPortWatch::Lost() {
    std::lock_guard lock(mutex);
    // Reading stops once the tracker has a reason; it keeps its first one, so later events would
    // not change the answer.
    while (tracker.Lost().empty()) {
        snd_seq_event_t* event = nullptr;
        const int result = snd_seq_event_input(seq, &event);
        if (result == -ENOSPC) {
            // Announcements were dropped while nobody read them: ask instead.
            if (!PortExists()) tracker.Feed({Announcement::Kind::PortExit, address});
            continue;
        }
        if (result < 0 || !event) break; // -EAGAIN: nothing more for now
        tracker.Feed(DecodeAnnouncement(*event));
    }
    return tracker.Lost();
}

// A port whose info the sequencer cannot return counts as gone, whatever the error.
bool AlsaPortWatch::PortExists() {
    snd_seq_port_info_t* info = nullptr;
    snd_seq_port_info_alloca(&info);
    return snd_seq_get_any_port_info(seq, address.client, address.port, info) == 0;
}
