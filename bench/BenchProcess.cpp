#include "BenchProcess.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

double Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[static_cast<std::size_t>(std::ceil(p * static_cast<double>(v.size())) - 1)];
}

pid_t Spawn(const std::vector<std::string>& command) {
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

void Reap(pid_t pid, double seconds) {
    int status = 0;
    const double deadline = Now() + seconds;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return;
        }
        std::this_thread::sleep_for(5ms);
    }
}

void Stop(pid_t pid) {
    kill(pid, SIGTERM);
    Reap(pid, 5);
}

bool WaitFor(const std::function<bool()>& done, double seconds) {
    const double deadline = Now() + seconds;
    while (!done()) {
        if (Now() > deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

CpuSample CpuOf(pid_t pid) {
    CpuSample sample;
    sample.at = Now();
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR* tasks = opendir(dir.c_str());
    if (!tasks) return sample;
    while (dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream stat(dir + "/" + entry->d_name + "/schedstat");
        long long ns = 0, wait = 0, slices = 0;
        if (stat >> ns >> wait >> slices) {
            sample.cpuSeconds += static_cast<double>(ns) * 1e-9;
            sample.runs += slices;
        }
    }
    closedir(tasks);
    return sample;
}
