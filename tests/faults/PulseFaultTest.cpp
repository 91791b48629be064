// A song plays through MidiOut on the built-in synthesizer while its
// PulseAudio server is killed: one box, the rest of the song plays on, and
// once a server runs again choosing the synthesizer works. Runs against a
// private PulseAudio server (a null sink on a socket of its own); skipped
// where the pulseaudio program is not installed.

#include "LinuxMidiPlatformFactory.h"
#include "MidiOut.h"
#include "SongRig.h"
#include "TestSoundFont.h"
#include "Waiting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// `pulseaudio` on a socket in a directory of its own, with one null sink;
// PULSE_SERVER points every client of the test at it.
class PulseServer {
public:
    explicit PulseServer(std::filesystem::path directory) : directory(std::move(directory)) {
        socket = (this->directory / "native").string();
        setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
    }
    ~PulseServer() { Kill(); }

    static bool Installed() { return std::system("command -v pulseaudio >/dev/null 2>&1") == 0; }

    bool Start() {
        std::filesystem::remove(socket);
        const pid_t parent = getpid();
        pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) _exit(1);
            const std::string home = directory.string();
            setenv("HOME", home.c_str(), 1);
            setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
            const std::string protocol = "module-native-protocol-unix socket=" + socket + " auth-anonymous=1";
            const std::string log = "--log-target=file:" + (directory / "server.log").string();
            execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--system=no",
                   "-L", "module-null-sink", "-L", protocol.c_str(), log.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        return WaitUntil([&] { return Answers(); }, 10s);
    }

    // As a crash would: the server's clients see their connection end.
    void Kill() {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }

    // Whether a client is playing a stream into the server.
    bool HasStream() { return !Ask("pactl list short sink-inputs").empty(); }

private:
    bool Answers() { return Ask("pactl info").find("Server Name") != std::string::npos; }

    std::string Ask(const std::string& command) {
        std::string answer;
        FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
        if (!pipe) return answer;
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) answer += buffer;
        pclose(pipe);
        return answer;
    }

    std::filesystem::path directory;
    std::string socket;
    pid_t pid = -1;
};

TEST(PulseFault, ServerKilledUnderTheSynthesizerShowsOneBoxAndTheSongGoesOn) {
    if (!PulseServer::Installed()) GTEST_SKIP() << "pulseaudio is not installed";
    const std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("tonwick-pulse-" + std::to_string(getpid()));
    std::filesystem::create_directories(directory);
    struct RemovedLast {
        std::filesystem::path path;
        ~RemovedLast() { std::filesystem::remove_all(path); }
    } removedLast{directory};
    {
        std::ofstream song(directory / "haap.txt");
        for (int i = 0; i < 3000; ++i) song << (i % 2 ? "3\n" : "5\n");
        song << "End\n";
    }
    PulseServer server(directory);
    ASSERT_TRUE(server.Start()) << "pulseaudio did not start";

    std::vector<std::string> boxes;
    auto platform = CreateLinuxMidiPlatform({TestSoundFont}, {"pulseaudio"});
    MidiOut midi(*platform, [&](const std::string& text) { boxes.push_back(text); });
    SongRig rig(midi, MidiMapperId);
    ASSERT_TRUE(rig.player.StartSong(directory).empty());
    ASSERT_TRUE(rig.StepUntil([&] { return server.HasStream(); })) << "the synthesizer never played into the server";
    ASSERT_TRUE(boxes.empty()) << boxes.front();

    server.Kill();
    EXPECT_TRUE(rig.StepUntil([&] { return !boxes.empty(); })) << "the song ended without a box";
    rig.StepToTheEnd();
    ASSERT_EQ(boxes.size(), 1u) << boxes.back();
    EXPECT_NE(boxes[0].find("PulseAudio"), std::string::npos) << boxes[0];

    // Once a server runs again, choosing the synthesizer plays into it.
    ASSERT_TRUE(server.Start()) << "pulseaudio did not start again";
    EXPECT_TRUE(midi.OpenDevice(MidiMapperId));
    midi.NoteOn(0, 60, 63);
    EXPECT_TRUE(WaitUntil([&] { return server.HasStream(); }, 10s)) << "the synthesizer does not play again";
    EXPECT_EQ(boxes.size(), 1u) << boxes.back();
    midi.CloseDevice();
}

} // namespace
