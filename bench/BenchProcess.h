#pragma once

// Clocks, figures and child processes for the whole-program benchmarks.

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// The monotonic clock in seconds.
double Now();
double Median(std::vector<double> v);
double Percentile(std::vector<double> v, double p);

pid_t Spawn(const std::vector<std::string>& command);
// Waits up to `seconds` for the child to end, then kills it.
void Reap(pid_t pid, double seconds);
void Stop(pid_t pid);

bool WaitFor(const std::function<bool()>& done, double seconds);

// CPU time and times scheduled, summed over a process's threads
// (/proc/PID/task/*/schedstat), and when they were read. Threads that ended
// between two samples take their time with them.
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
CpuSample CpuOf(pid_t pid);
