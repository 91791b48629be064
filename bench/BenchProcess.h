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
