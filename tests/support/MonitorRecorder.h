#pragma once

// Records the default sink's monitor of the PulseAudio server in PULSE_SERVER
// (parec, 16-bit mono, 10 ms fragments) from construction to destruction,
// or what another recorder given as a command writes (the same format).
// A null sink that has been idle runs up to two seconds ahead; a recorder
// that has run that long keeps it at its own small latency.

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

class MonitorRecorder {
public:
    MonitorRecorder()
        : MonitorRecorder({"parec", "--latency-msec=10", "--raw", "--format=s16le", "--channels=1", "--rate=48000",
                           "-d", "@DEFAULT_MONITOR@"}) {}
    // `command` writes raw 16-bit mono samples at 48 kHz to its output.
    explicit MonitorRecorder(std::vector<std::string> command) {
        std::vector<char*> argv;
        for (std::string& word : command) argv.push_back(word.data());
        argv.push_back(nullptr);
        int fds[2];
        if (pipe(fds) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(fds[1], STDOUT_FILENO);
            close(fds[0]);
            close(fds[1]);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        close(fds[1]);
        reader = std::thread([this, fd = fds[0]] {
            std::int16_t buffer[512];
            ssize_t got;
            while ((got = read(fd, buffer, sizeof buffer)) > 0) {
                std::lock_guard lock(mutex);
                samples.insert(samples.end(), buffer, buffer + got / 2);
            }
            close(fd);
        });
    }
    ~MonitorRecorder() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (reader.joinable()) reader.join();
    }
    MonitorRecorder(const MonitorRecorder&) = delete;
    MonitorRecorder& operator=(const MonitorRecorder&) = delete;

    // Samples recorded so far.
    std::size_t Count() {
        std::lock_guard lock(mutex);
        return samples.size();
    }

    // The loudest sample recorded since sample `from`.
    int LoudestSince(std::size_t from) {
        std::lock_guard lock(mutex);
        int loudest = 0;
        for (std::size_t i = from; i < samples.size(); ++i) loudest = std::max(loudest, std::abs(int(samples[i])));
        return loudest;
    }

    // The loudest sample over the next `duration`.
    int LoudestOver(std::chrono::milliseconds duration) {
        const std::size_t from = Count();
        std::this_thread::sleep_for(duration);
        return LoudestSince(from);
    }

private:
    pid_t pid = -1;
    std::thread reader;
    std::mutex mutex;
    std::vector<std::int16_t> samples;
};
