#pragma once

// A private PulseAudio server for tests: `pulseaudio` with one null sink on a
// socket in a directory of its own; PULSE_SERVER points every client of the
// test process (and the pactl it runs) at it.

#include "PrivateServer.h"
#include "Waiting.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

class PulseServer {
public:
    // `name` keeps the directories of tests running at once apart.
    explicit PulseServer(const std::string& name) : directory(PrivateServerFolder(name)) {
        socket = (directory / "native").string();
        setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
    }
    ~PulseServer() {
        Kill();
        unsetenv("PULSE_SERVER");
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    }
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    static bool Installed() { return std::system("command -v pulseaudio >/dev/null 2>&1") == 0; }

    const std::filesystem::path& Directory() const { return directory; }

    bool Start() {
        std::filesystem::remove(socket);
        pid = ForkDyingWithTheTest(SIGKILL);
        if (pid == 0) {
            const std::string home = directory.string();
            setenv("HOME", home.c_str(), 1);
            setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
            const std::string protocol = "module-native-protocol-unix socket=" + socket + " auth-anonymous=1";
            const std::string log = "--log-target=file:" + (directory / "server.log").string();
            execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--system=no",
                   "-L", "module-null-sink", "-L", protocol.c_str(), log.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        return WaitUntil([&] { return Answers(); }, std::chrono::seconds(10));
    }

    // As a crash would: the server's clients see their connection end.
    void Kill() { KillNow(pid); }

    // Whether a client is playing a stream into the server.
    bool HasStream() { return !Ask("pactl list short sink-inputs").empty(); }

    // What a command run against the server prints.
    static std::string Ask(const std::string& command) { return CommandOutput(command); }

private:
    bool Answers() { return Ask("pactl info").find("Server Name") != std::string::npos; }

    std::filesystem::path directory;
    std::string socket;
    pid_t pid = -1;
};
