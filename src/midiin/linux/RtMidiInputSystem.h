#pragma once

#include "MidiInputSystem.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>

class RtMidiIn;
typedef struct _jack_client jack_client_t;

// The inputs other programs offer through the ALSA sequencer (where
// /dev/snd/seq exists) and JACK (while a server runs), opened through
// RtMidi, each as a client of its own. Listed as the output side lists its
// ports: the sequencer's ports by RtMidi's name, then JACK's MIDI output
// ports by full name. The program's own output ports are left out.
class RtMidiInputSystem : public MidiInputSystem {
public:
    RtMidiInputSystem();
    ~RtMidiInputSystem() override;

    std::vector<std::string> ListInputs() override;
    // Never opens a JACK client: after a server has stopped, only the user's
    // next look at the menu tries again.
    std::vector<std::string> LookAgain() override;
    std::unique_ptr<MidiInputConnection> Open(const std::string& name, InputReceiver receiver,
                                              std::string& error) override;

private:
    std::vector<std::string> ListAlsa();
    std::vector<std::string> ListJack(bool mayConnect);
    std::vector<std::string> List(bool mayConnect);
    bool JackReady(bool mayConnect);

    std::unique_ptr<RtMidiIn> alsaLister;
    // A client with no process callback that lists the server's ports and
    // hears it stop. Once it has stopped, the inputs' clients are closed
    // before any new client is opened (libjack cannot close a dead server's
    // client after a failed open).
    jack_client_t* jack = nullptr;
    std::shared_ptr<std::atomic<bool>> jackStopped;
    std::map<std::string, bool> isJack; // as last listed
};
