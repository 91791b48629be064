#pragma once

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// A dummy JACK server of our own, its output in a file.
class DummyJackServer {
public:
    DummyJackServer()
        : name("tonwick-xrun-" + std::to_string(getpid())), log(std::string(P_tmpdir) + "/" + name + ".log") {
        setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
        setenv("JACK_NO_START_SERVER", "1", 1);
        pid = fork();
        if (pid == 0) {
            const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, STDOUT_FILENO);
            dup2(fd, STDERR_FILENO);
            // Real-time, as a JACK user runs it (-r before -d would turn it off).
            execlp("jackd", "jackd", "-n", name.c_str(), "-t", "5000", "-d", "dummy", "-r", "48000", "-p", "64",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 100 && !Running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ~DummyJackServer() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        unlink(log.c_str());
    }
    bool Running() const {
        FILE* answer = popen(("jack_wait -c -s '" + name + "' 2>/dev/null").c_str(), "r");
        if (!answer) return false;
        char line[64] = {};
        const bool running = std::fgets(line, sizeof line, answer) && std::string(line) == "running\n";
        pclose(answer);
        return running;
    }
    // The server's reports so far that `client` had not finished a cycle,
    // in `state` ("" for any).
    int NotFinished(const std::string& client, const std::string& state) const {
        std::ifstream in(log);
        const std::string mark = "client = " + client + " was not finished, state = " + state;
        int count = 0;
        for (std::string line; std::getline(in, line);) count += line.find(mark) != std::string::npos;
        return count;
    }

private:
    std::string name, log;
    pid_t pid = -1;
};
