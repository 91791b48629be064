#pragma once

// A private PipeWire server for tests: pipewire with two null sinks
// ("tonwick_null", the default, and "tonwick_other") and WirePlumber, without
// the PulseAudio layer, in a D-Bus session and a runtime directory of their
// own; PIPEWIRE_RUNTIME_DIR points every client of the test process (and the
// pw- tools it runs) at it.

#include "MonitorRecorder.h"
#include "PrivateServer.h"
#include "Waiting.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class PipeWireServer {
public:
    static constexpr const char* SinkName = "tonwick_null";
    // A second null sink, not the default until made so.
    static constexpr const char* OtherSinkName = "tonwick_other";

    // `name` keeps the directories of tests running at once apart.
    explicit PipeWireServer(const std::string& name) : directory(PrivateServerFolder(name)) {
        std::filesystem::create_directories(directory / "pipewire" / "pipewire.conf.d");
        std::ofstream(directory / "pipewire" / "pipewire.conf.d" / "null-sink.conf")
            << "context.objects = [\n" << NullSink(SinkName, 2000) << NullSink(OtherSinkName, 1000) << "]\n";
        setenv("PIPEWIRE_RUNTIME_DIR", directory.c_str(), 1);
    }
    ~PipeWireServer() {
        Kill();
        unsetenv("PIPEWIRE_RUNTIME_DIR");
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    }
    PipeWireServer(const PipeWireServer&) = delete;
    PipeWireServer& operator=(const PipeWireServer&) = delete;

    static bool Installed() {
        return std::system("{ command -v pipewire && command -v wireplumber && command -v dbus-run-session"
                           " && command -v pw-record; } >/dev/null 2>&1") == 0;
    }

    // True once the session manager has made the null sink the default.
    bool Start() {
        std::filesystem::remove(directory / "pipewire-0");
        pid = ForkDyingWithTheTest(SIGKILL);
        if (pid == 0) {
            setpgid(0, 0);
            const std::string home = directory.string();
            if (FILE* log = std::fopen((home + "/session.log").c_str(), "w")) dup2(fileno(log), STDERR_FILENO);
            setenv("HOME", home.c_str(), 1);
            setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
            setenv("XDG_CONFIG_HOME", home.c_str(), 1);
            const std::string script = "pipewire >'" + home + "/pipewire.log' 2>&1 & sleep 0.3; wireplumber >'" + home +
                                       "/wireplumber.log' 2>&1 & wait";
            execlp("dbus-run-session", "dbus-run-session", "--", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        setpgid(pid, pid);
        return WaitUntil([&] { return Ask("pw-metadata 0 default.audio.sink").find(SinkName) != std::string::npos; },
                         std::chrono::seconds(10));
    }

    // As a crash would: every client sees its connection end.
    void Kill() { KillNow(pid, /*group=*/true); }

    // Whether a node of `name` is in the graph.
    static bool HasNode(const std::string& name) {
        return Ask("pw-cli ls Node").find("node.name = \"" + name + "\"") != std::string::npos;
    }

    // The state of `name`'s node: "running", "idle", "suspended"..., "" when
    // it is not in the graph.
    static std::string NodeState(const std::string& name) {
        const std::string dump = Ask("pw-dump Node");
        const auto at = dump.find("\"node.name\": \"" + name + "\"");
        if (at == std::string::npos) return "";
        const auto state = dump.rfind("\"state\": \"", at);
        if (state == std::string::npos) return "";
        const auto from = state + 10;
        return dump.substr(from, dump.find('"', from) - from);
    }

    // Makes `sink` the default, as a user would in a mixer.
    static void ChooseDefaultSink(const std::string& sink) {
        Ask("pw-metadata 0 default.configured.audio.sink '{ \"name\": \"" + sink + "\" }' Spa:String:JSON");
    }

    // Whether `node`'s left output is linked to `sink`'s left input.
    static bool LinkedTo(const std::string& node, const std::string& sink) {
        std::istringstream links(Ask("pw-link -l"));
        bool ours = false;
        for (std::string line; std::getline(links, line);) {
            if (line.rfind("  |-> ", 0) != 0) ours = line == node + ":output_FL";
            else if (ours && line == "  |-> " + sink + ":playback_FL") return true;
        }
        return false;
    }

    // A recorder of the null sink's monitor.
    static MonitorRecorder Monitor() {
        return MonitorRecorder({"pw-record", "--target", SinkName, "-P", "stream.capture.sink=true", "--latency",
                                "256", "--format", "s16", "--channels", "1", "--rate", "48000", "-"});
    }

    // What a command run against the server prints.
    static std::string Ask(const std::string& command) { return CommandOutput(command); }

private:
    static std::string NullSink(const std::string& name, int priority) {
        return "{ factory = adapter args = { factory.name = support.null-audio-sink node.name = \"" + name +
               "\" media.class = Audio/Sink audio.position = [ FL FR ] monitor.channel-volumes = true"
               " object.linger = true priority.session = " + std::to_string(priority) + " } }\n";
    }

    std::filesystem::path directory;
    pid_t pid = -1;
};
