#pragma once

#include <string>
#include <sys/types.h>

// A private JACK server for one test or benchmark, started through
// scripts/lib/private-jackd.sh (the dummy driver at 48 kHz, which needs no
// sound hardware; period 256 and not real-time unless told). The name is
// unique to this process and exported as JACK_DEFAULT_SERVER, so every JACK
// client of the test (ours, RtMidi's, FluidSynth's) finds this server and no
// other. The server is stopped when the object goes, and also dies with the
// test process if that crashes.
class JackServerProcess {
public:
    struct Options {
        const char* prefix = "tonwick-test";
        int period = 256;
        bool realTime = false;
    };

    JackServerProcess() : JackServerProcess(Options{}) {}
    explicit JackServerProcess(Options options);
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

    // Where the server writes its output (kept until the object goes).
    const std::string& LogPath() const { return logPath; }

private:
    Options options;
    std::string name;
    std::string logPath;
    pid_t pid = -1;
};

// Points JACK_DEFAULT_SERVER at a server name that nothing runs, so a
// test sees "no JACK server" whatever runs on the machine.
void UseUnusedJackServerName();
