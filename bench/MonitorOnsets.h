#pragma once

// Records the default sink's monitor (libpulse, mono float at 48 kHz, 64-frame
// fragments) on a thread of its own and stamps each fragment with the wall
// clock as it arrives; a sample's time is its fragment's stamp less the
// frames after it. The recorder's own delay is in every figure alike.

#include "BenchProcess.h"

#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

class MonitorOnsets {
public:
    static constexpr int Rate = 48000;
    static constexpr int Fragment = 64;

    MonitorOnsets() {
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, Rate, 1};
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.fragsize = Fragment * sizeof(float);
        stream = pa_simple_new(nullptr, "tonwick-bench", PA_STREAM_RECORD, "@DEFAULT_MONITOR@", "monitor", &spec,
                               nullptr, &attr, nullptr);
        if (stream) reader = std::thread([this] { Read(); });
    }
    ~MonitorOnsets() {
        stop = true;
        if (reader.joinable()) reader.join();
        if (stream) pa_simple_free(stream);
    }

    // When the first strike after `pressed` is heard: the first sample
    // within `within` seconds above -60 dBFS and above twice the loudest of
    // the 50 ms before the press. -1 when none is, or when the sound before
    // the press was above -54 dBFS (a ringing tail would hide the attack,
    // which rises over tens of ms).
    double OnsetAfter(double pressed, double within) {
        std::lock_guard lock(mutex);
        const long from = Index(pressed - 0.05), press = Index(pressed), to = Index(pressed + within);
        if (from < 0 || to > static_cast<long>(samples.size())) return -1;
        float before = 0;
        for (long i = from; i < press; ++i) before = std::max(before, std::fabs(samples[i]));
        if (before > 2e-3f) return -1;
        const float threshold = std::max(2 * before, 1e-3f);
        for (long i = press; i < to; ++i) {
            if (std::fabs(samples[i]) > threshold) return TimeOf(i);
        }
        return -1;
    }

private:
    void Read() {
        std::vector<float> buffer(Fragment);
        while (!stop) {
            if (pa_simple_read(stream, buffer.data(), buffer.size() * sizeof(float), nullptr) < 0) return;
            const double at = Now();
            std::lock_guard lock(mutex);
            samples.insert(samples.end(), buffer.begin(), buffer.end());
            stamps.push_back(at);
        }
    }

    // Fragment f's last frame is heard at stamps[f].
    double TimeOf(long i) const {
        const long fragment = i / Fragment;
        return stamps[fragment] - double(Fragment - 1 - i % Fragment) / Rate;
    }
    long Index(double t) const {
        if (stamps.empty()) return -1;
        const long last = static_cast<long>(samples.size()) - 1;
        return last - static_cast<long>(std::lround((stamps.back() - t) * Rate));
    }

    pa_simple* stream = nullptr;
    std::thread reader;
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::vector<float> samples;
    std::vector<double> stamps;
};
