// The program ended from outside while a note sounds on a JACK port: by
// SIGTERM, SIGINT or SIGHUP, by exit() called from inside (as Qt's X11
// plugin does), and by its X server going away. Each time the peer must
// hear the note released before the process is gone. And when the peer has
// gone first, so that the release fails, a signal still ends the program at
// once with no box. The child process is the window with the program's own
// ending (ProgramEndChild.cpp).
#include "JackCapture.h"
#include "JackConnections.h"
#include "JackServerProcess.h"
#include "LibraryLog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Bytes = JackCapture::Bytes;

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// The child's error output goes to `logPath`.
pid_t StartChild(const std::string& portName, const std::string& platform, const std::string& logPath) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(log, STDERR_FILENO);
        setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
        // No desktop's session bus, nor one started for the X server.
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + logPath + ".no-bus").c_str(), 1);
        execl(PROGRAM_END_CHILD, PROGRAM_END_CHILD, portName.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// The child's exit status, or -1 when it is still running after `timeout`
// (it is then killed).
int WaitForExit(pid_t pid, std::chrono::seconds timeout) {
    int status = 0;
    const bool exited = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, timeout);
    if (!exited) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    return status;
}

// A private X server for the display-loss case, on a display number far
// from those other programs take (their own start or cleanup would disturb
// it); -displayfd says when it accepts clients.
class XServer {
public:
    bool Start() {
        for (int attempt = 0; attempt < 10; ++attempt) {
            if (TryDisplay(300 + (getpid() + attempt * 37) % 600)) return true;
        }
        return false;
    }

    // As the X server's crash would; then its leftovers go.
    void Kill() {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
        std::error_code ignored;
        std::filesystem::remove("/tmp/.X11-unix/X" + std::to_string(display), ignored);
        std::filesystem::remove("/tmp/.X" + std::to_string(display) + "-lock", ignored);
    }
    ~XServer() {
        Kill();
        std::error_code ignored;
        std::filesystem::remove(LogPath(), ignored);
    }
    static std::string LogPath() { return "/tmp/tonwick-xvfb-" + std::to_string(getpid()) + ".log"; }

    // "" while Xvfb runs; otherwise how it ended, and it is forgotten.
    std::string Ended() {
        int status = 0;
        if (pid <= 0 || waitpid(pid, &status, WNOHANG) != pid) return {};
        pid = -1;
        std::ifstream logFile(LogPath());
        const std::string said((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
        return (WIFSIGNALED(status) ? "Xvfb killed by signal " + std::to_string(WTERMSIG(status))
                                    : "Xvfb exited with " + std::to_string(WEXITSTATUS(status))) +
               ": " + said;
    }
    std::string Display() const { return ":" + std::to_string(display); }

private:
    // False when the display is taken (Xvfb then ends at once).
    bool TryDisplay(int number) {
        int ready[2];
        if (pipe(ready) != 0) return false;
        const std::string logPath = LogPath();
        pid = fork();
        if (pid == 0) {
            close(ready[0]);
            const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(log, STDOUT_FILENO);
            dup2(log, STDERR_FILENO);
            const std::string name = ":" + std::to_string(number);
            const std::string fd = std::to_string(ready[1]);
            execlp("Xvfb", "Xvfb", name.c_str(), "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
                   "800x600x24", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        // The number, then a line end in a write of its own: closing before
        // that has arrived makes Xvfb's second write fail, and Xvfb exit.
        std::string text;
        pollfd answer{ready[0], POLLIN, 0};
        char c = 0;
        while (text.find('\n') == std::string::npos && poll(&answer, 1, 10000) == 1 && read(ready[0], &c, 1) == 1) {
            text += c;
        }
        close(ready[0]);
        const bool answered = text.find('\n') != std::string::npos;
        if (!answered) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            pid = -1;
            return false;
        }
        display = number;
        return true;
    }

    pid_t pid = -1;
    int display = -1;
};

bool IsNoteOn(const Bytes& m) { return m.size() == 3 && (m[0] & 0xF0) == 0x90 && m[2] != 0; }
bool Releases(const Bytes& m, unsigned char note) {
    return m.size() == 3 && m[1] == note && ((m[0] & 0xF0) == 0x80 || ((m[0] & 0xF0) == 0x90 && m[2] == 0));
}

std::string ReadFile(const std::string& path) {
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

struct Ending {
    const char* what;
    int signal;        // sent to the child; 0 for the display's loss
    int exitStatus;    // what the child exits with
    bool peerGone = false; // the peer's client closes first: the release fails
};

TEST(ProgramEnd, EveryEndFromOutsideReleasesTheSoundingNoteFirst) {
    library_log::Install();
    JackServerProcess server;
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;

    const std::vector<Ending> endings = {
        {"SIGTERM", SIGTERM, 128 + SIGTERM},
        {"SIGINT", SIGINT, 128 + SIGINT},
        {"SIGHUP", SIGHUP, 128 + SIGHUP},
        {"exit() from inside", SIGUSR1, 1},
        {"the X server goes away", 0, 1},
        {"SIGTERM after the peer went away", SIGTERM, 128 + SIGTERM, true},
    };
    const std::string childLog = "/tmp/tonwick-program-end-" + std::to_string(getpid()) + ".log";
    int round = 0;
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.what);
        auto peer = std::make_unique<JackCapture>("tonwick-peer-" + std::to_string(++round));
        XServer x;
        pid_t child = -1;
        struct Reaper {
            pid_t& pid;
            ~Reaper() {
                if (pid > 0) WaitForExit(pid, 0s);
            }
        } reaper{child};
        std::string platform = "offscreen";
        if (ending.signal == 0) {
            ASSERT_TRUE(x.Start()) << "Xvfb did not start";
            setenv("DISPLAY", x.Display().c_str(), 1);
            platform = "xcb";
        }
        child = StartChild(peer->PortName(), platform, childLog);
        ASSERT_GT(child, 0);
        int earlyStatus = 0;
        ASSERT_TRUE(WaitFor([&] {
            if (waitpid(child, &earlyStatus, WNOHANG) == child) {
                child = -1;
                return true;
            }
            return JackPortConnected(peer->PortName());
        }, 20s)) << "the child never connected";
        ASSERT_GT(child, 0) << "the child ended on its own, status " << earlyStatus
                            << (ending.signal == 0 ? " (" + x.Ended() + ")" : std::string());
        // Strike a key, again every 300 ms until it is heard: the connection
        // the peer sees may come a moment before the child's device is ready,
        // and a note that waits for its device too long is never sounded.
        // The instrument's bank and program may come first.
        Bytes noteOn;
        auto nextStrike = std::chrono::steady_clock::now();
        ASSERT_TRUE(WaitFor([&] {
            if (std::chrono::steady_clock::now() >= nextStrike) {
                kill(child, SIGUSR2);
                nextStrike += 300ms;
            }
            for (Bytes& m : peer->Receive(1, 10ms)) {
                if (IsNoteOn(m)) noteOn = m;
            }
            return !noteOn.empty();
        }, 10s)) << "the struck key was not heard";
        const unsigned char note = noteOn[1];
        if (ending.peerGone) peer.reset(); // its port goes with it

        const std::size_t logBefore = ReadFile(childLog).size();
        const auto endAsked = std::chrono::steady_clock::now();
        if (ending.signal == 0) {
            x.Kill();
        } else {
            kill(child, ending.signal);
        }
        const int status = WaitForExit(child, 20s);
        child = -1;
        // A figure, not a check: how promptly the child ended.
        std::printf("%s: ended after %lld ms\n", ending.what,
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now() - endAsked)
                                               .count()));
        ASSERT_NE(status, -1) << "the child did not end";
        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), ending.exitStatus);
        const std::string said = ReadFile(childLog).substr(logBefore);
        EXPECT_EQ(said.find("box:"), std::string::npos) << "a box on the way out: " << said;
        if (ending.peerGone) continue;

        // Whatever reached the peer came before the child's client closed.
        const std::vector<Bytes> after = peer->Receive(16, 500ms);
        bool released = false;
        for (const Bytes& m : after) released = released || Releases(m, note);
        EXPECT_TRUE(released) << "no note-off for note " << int(note) << " among " << after.size() << " messages";
    }
    std::filesystem::remove(childLog);
}

} // namespace
