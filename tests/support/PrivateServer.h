#pragma once

// What the tests' private servers (PulseAudio, PipeWire, JACK) share: a
// folder of their own, a child process that dies with the test, its end as a
// crash would come, and the output of the tools that ask them.

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// A fresh folder for one server of this test process; `name` keeps the
// folders of servers running at once apart.
inline std::filesystem::path PrivateServerFolder(const std::string& name) {
    const auto folder = std::filesystem::temp_directory_path() / ("tonwick-" + name + "-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    return folder;
}

// fork(), with the child sent `signal` when the test process ends, even by a
// crash. Returns as fork() does; a child whose parent is already gone exits.
inline pid_t ForkDyingWithTheTest(int signal) {
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, signal);
        if (getppid() != parent) _exit(1);
    }
    return pid;
}

// Kills `pid` (its whole process group when `group`) at once, as a crash
// would, and reaps it. Does nothing for a server not running (pid <= 0).
inline void KillNow(pid_t& pid, bool group = false) {
    if (pid <= 0) return;
    kill(group ? -pid : pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

// What `command` prints on its standard output (its errors dropped).
inline std::string CommandOutput(const std::string& command) {
    std::string output;
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe) return output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    pclose(pipe);
    return output;
}
