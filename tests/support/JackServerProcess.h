#pragma once

#include <string>
#include <sys/types.h>

// A private JACK server for one test: `jackd -n NAME -d dummy -r 48000
// -p 256`, which needs no sound hardware. The name is unique to this
// process and exported as JACK_DEFAULT_SERVER, so every JACK client of the
// test (ours, RtMidi's, FluidSynth's) finds this server and no other. The
// server is stopped when the object goes, and also dies with the test
// process if that crashes.
class JackServerProcess {
public:
    JackServerProcess();
    ~JackServerProcess();
    JackServerProcess(const JackServerProcess&) = delete;
    JackServerProcess& operator=(const JackServerProcess&) = delete;

    // Starts the server and waits until it accepts clients. False (with
    // the server's own output in `error`) when it does not within 10 s.
    bool Start(std::string& error);

    // Stops the server and waits for it to exit. Idempotent.
    void Stop();

    // Kills the server at once (SIGKILL), as a crash would, and reaps it.
    // Start works again afterwards, under the same name.
    void Kill();

    // Stops the server's process (SIGSTOP) and lets it go on (SIGCONT): a
    // server that does not answer, as one that is slow to connect a port.
    void Pause();
    void Resume();

    const std::string& Name() const { return name; }

private:
    std::string name;
    std::string logPath;
    pid_t pid = -1;
};

// Points JACK_DEFAULT_SERVER at a server name that nothing runs, so a
// test sees "no JACK server" whatever runs on the machine.
void UseUnusedJackServerName();
