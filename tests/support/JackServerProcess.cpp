#include "JackServerProcess.h"

#include "PrivateServer.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

int serial = 0;

std::string UniqueName(const char* prefix) {
    return std::string(prefix) + "-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
}

// Asked from a process of its own: a client that this process opens and
// fails to open while a killed server's clients are still open releases
// libjack's shared state under them, and closing them then crashes. The
// program never does that (nothing in it waits for a server to start).
bool AcceptsClients(const std::string& serverName) {
    return CommandOutput("jack_wait -c -s '" + serverName + "'") == "running\n";
}

} // namespace

void UseUnusedJackServerName() { setenv("JACK_DEFAULT_SERVER", UniqueName("tonwick-none").c_str(), 1); }

JackServerProcess::JackServerProcess(Options options)
    : options(options), name(UniqueName(options.prefix)), logPath(std::string(P_tmpdir) + "/" + name + ".log") {}

JackServerProcess::~JackServerProcess() {
    Stop();
    unlink(logPath.c_str());
}

bool JackServerProcess::Start(std::string& error) {
    setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
    // Our own clients never start a server of their own.
    setenv("JACK_NO_START_SERVER", "1", 1);
    pid = ForkDyingWithTheTest(SIGTERM);
    if (pid < 0) {
        error = "fork failed";
        return false;
    }
    if (pid == 0) {
        const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (log >= 0) {
            dup2(log, STDOUT_FILENO);
            dup2(log, STDERR_FILENO);
            close(log);
        }
        const std::string period = std::to_string(options.period);
        execl("/bin/sh", "sh", TONWICK_PRIVATE_JACKD, name.c_str(), period.c_str(),
              options.realTime ? "realtime" : "no-realtime", static_cast<char*>(nullptr));
        _exit(127);
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            break;
        }
        if (AcceptsClients(name)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Stop();
    std::ostringstream text;
    text << "jackd did not start; its output:\n" << std::ifstream(logPath).rdbuf();
    error = text.str();
    return false;
}

void JackServerProcess::Stop() {
    if (pid <= 0) return;
    kill(pid, SIGCONT); // a paused server could not end
    kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid = -1;
}

void JackServerProcess::Kill() { KillNow(pid); }

void JackServerProcess::Pause() {
    if (pid > 0) kill(pid, SIGSTOP);
}

void JackServerProcess::Resume() {
    if (pid > 0) kill(pid, SIGCONT);
}
