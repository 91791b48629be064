#pragma once

// The wall clock, a few order statistics and a process's CPU time from /proc,
// for the PulseAudio bench.

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <string>
#include <sys/types.h>
#include <time.h>
#include <vector>

inline double Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}
inline double Min(const std::vector<double>& v) { return v.empty() ? -1 : *std::min_element(v.begin(), v.end()); }
inline double Max(const std::vector<double>& v) { return v.empty() ? -1 : *std::max_element(v.begin(), v.end()); }

// CPU time and times scheduled, summed over a process's threads
// (/proc/PID/task/*/schedstat), and when they were read.
struct CpuSample {
    double at = 0;
    double cpuSeconds = 0;
    long long runs = 0;

    double PercentSince(const CpuSample& before) const {
        return at > before.at ? 100 * (cpuSeconds - before.cpuSeconds) / (at - before.at) : 0;
    }
    double WakeupsSince(const CpuSample& before) const {
        return at > before.at ? static_cast<double>(runs - before.runs) / (at - before.at) : 0;
    }
};

// Threads that ended between two samples take their time with them; the
// bench's clients keep theirs while measured.
inline CpuSample CpuOf(pid_t pid) {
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
