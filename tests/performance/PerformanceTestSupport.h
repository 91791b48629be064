/*
 * Test doubles and helpers shared by the performance tests. RecordingOutput keeps each note-on and
 * note-off in call order, and Take hands over everything recorded so far, so a test can check the
 * messages of one step at a time. RecordingHost logs each window request as a short string. For
 * the transpose slider it also sets the transpose on the SharedPerformance it was given, which
 * must outlive the host. TempDir gives each instance its own fresh directory for song files and
 * removes it on destruction.
 */
#pragma once

#include "NoteOutput.h"
#include "SongPlayer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <string_view>
#include <random>
#include <vector>

// One message sent to a NoteOutput.
struct NoteMessage {
    bool on = false;
    std::int16_t channel = 0;
    std::int16_t note = 0;
    std::int16_t velocity = 0;
    bool operator==(const NoteMessage&) const = default;
};

// On and Off build the messages a test expects on channel 0. Off keeps velocity 0, matching what
// RecordingOutput::NoteOff records, so the defaulted == compares equal with recorded messages.
inline NoteMessage On(int note, int velocity) {
    return {true, 0, static_cast<std::int16_t>(note), static_cast<std::int16_t>(velocity)};
}
inline NoteMessage Off(int note) {
    return {false, 0, static_cast<std::int16_t>(note), 0};
}

// Lets gtest print a mismatched message readably, for example on(ch0 42 v100) or off(ch0 42).
inline std::ostream& operator<<(std::ostream& os, const NoteMessage& m) {
    if (m.on) return os << "on(ch" << m.channel << " " << m.note << " v" << m.velocity << ")";
    return os << "off(ch" << m.channel << " " << m.note << ")";
}

class RecordingOutput : public NoteOutput {
public:
    std::vector<NoteMessage> messages;

    void NoteOn(std::int16_t channel, std::int16_t note, std::int16_t velocity) override {
        messages.push_back({true, channel, note, velocity});
    }
    void NoteOff(std::int16_t channel, std::int16_t note) override {
        messages.push_back({false, channel, note, 0});
    }

    // The messages recorded since the last call.
    std::vector<NoteMessage> Take() {
        // Swapping with an empty vector leaves messages empty, so the next Take returns only what
        // arrives afterwards.
        std::vector<NoteMessage> taken;
        taken.swap(messages);
        return taken;
    }
};

// Records what the song player asks of the window; the transpose slider acts
// on the state the way the window's slider does.
class RecordingHost : public SongHost {
public:
    explicit RecordingHost(SharedPerformance& performance) : performance(performance) {}

    std::vector<std::string> calls;

    void SelectDeviceEntry(int index) override { calls.push_back("device " + std::to_string(index)); }
    void SelectInstrumentEntry(int index) override { calls.push_back("instrument " + std::to_string(index)); }
    void SetTransposeSlider(int value) override {
        calls.push_back("transpose " + std::to_string(value));
        // Setting the state here makes a requested transposition take effect, as the window's
        // slider does; without it the song tests would still play at transpose 0.
        performance.SetTranspose(static_cast<std::int16_t>(value));
    }
    void SetPlayButtonEnabled(bool enabled) override { calls.push_back(std::string("play button ") + (enabled ? "on" : "off")); }
    void SetSongClockEnabled(bool enabled) override { calls.push_back(std::string("clock ") + (enabled ? "on" : "off")); }

private:
    SharedPerformance& performance;
};

// A fresh directory under the system temp directory, removed afterwards.
class TempDir {
public:
    TempDir() {
        static std::atomic<int> counter{0};
        // run is drawn once per process and counter grows with each instance. Test processes
        // running side by side, and several TempDirs in one process, therefore get different
        // names.
        static const unsigned long long run = std::random_device{}();
        path = std::filesystem::temp_directory_path() /
               ("tonwick-performance-" + std::to_string(run) + "-" + std::to_string(counter++));
        // A directory left behind under the same name is cleared first, so old files cannot leak
        // into a test.
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        // The error_code overload keeps the destructor from throwing if removal fails.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    void Write(const std::string& name, std::string_view content) const {
        std::ofstream file(path / name, std::ios::binary);
        file << content;
    }

    std::filesystem::path path;
};
