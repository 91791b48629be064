#pragma once

#include "DeviceParts.h"
#include "Waiting.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

// Device parts that record what reaches them, with opens that wait for the
// test to let them finish: a slow soundfont, a port slow to connect.
class FakeDeviceParts final : public DevicePartMaker {
public:
    // What each device received, by name ("synth" for the engine), and what
    // happened: "load", "audio", "open NAME", "release".
    struct Log : WatchedState {
        std::map<std::string, std::vector<std::uint32_t>> received;
        std::vector<std::string> events;
        std::set<std::string> released; // gates opened by the test
        int loads = 0;
        int audioOpens = 0;
        int audioCloses = 0;
        std::vector<std::thread::id> prepares; // the thread of each Prepare
        bool holdPrograms = false; // program changes play once Release("program")

        // Waits until `done` holds (under the lock); false after 5 s.
        template <class Done> bool WaitUntil(Done done) { return WatchedState::WaitUntil(done, std::chrono::seconds(5)); }
        std::vector<std::uint32_t> Received(const std::string& device) {
            std::lock_guard lock(mutex);
            return received[device];
        }
        bool Happened(const std::string& event) {
            std::lock_guard lock(mutex);
            return std::find(events.begin(), events.end(), event) != events.end();
        }
        // Lets the open waiting at `gate` ("load", "audio" or a port's name) go on.
        void Release(const std::string& gate) {
            std::lock_guard lock(mutex);
            released.insert(gate);
            changed.notify_all();
        }
        void Note(const std::string& event) {
            std::lock_guard lock(mutex);
            events.push_back(event);
            changed.notify_all();
        }
    };

    // Gated opens wait for Log::Release; the others open at once. A port in
    // `failing` fails its open with a text naming it.
    FakeDeviceParts(std::shared_ptr<Log> log, std::vector<std::string> ports, std::set<std::string> gated,
                    std::set<std::string> failing = {})
        : log(std::move(log)), portNames(std::move(ports)), gated(std::move(gated)), failing(std::move(failing)) {}

    // A gated "prepare" holds it as a JACK server slow to answer would.
    void Prepare() override {
        Wait("prepare", nullptr);
        std::lock_guard lock(log->mutex);
        log->prepares.push_back(std::this_thread::get_id());
        log->changed.notify_all();
    }

    std::vector<PortInfo> ListPorts() override {
        std::vector<PortInfo> ports;
        for (const std::string& name : portNames) ports.push_back({PortApi::Jack, name});
        return ports;
    }

    std::string SynthesizerMissing() override { return {}; }

    std::unique_ptr<EnginePart> LoadEngine(MidiResult&, std::string&) override {
        log->Note("loading");
        Wait("load", nullptr);
        std::lock_guard lock(log->mutex);
        ++log->loads;
        log->events.push_back("load");
        log->changed.notify_all();
        return std::make_unique<Engine>(log);
    }

    std::unique_ptr<OutputPart> OpenAudio(EnginePart&, MidiResult&, std::string&) override {
        Wait("audio", nullptr);
        std::lock_guard lock(log->mutex);
        ++log->audioOpens;
        log->events.push_back("audio");
        log->changed.notify_all();
        return std::make_unique<Audio>(log);
    }

    std::unique_ptr<OutputPart> OpenPort(const PortInfo& port, const std::atomic<bool>& abandoned, MidiResult& code,
                                         std::string& error) override {
        log->Note("opening " + port.name);
        Wait(port.name, &abandoned);
        log->Note("open " + port.name);
        if (failing.count(port.name) || abandoned) {
            code = midi_result::Error;
            error = "无法连接到 " + port.name;
            return nullptr;
        }
        return std::make_unique<Port>(log, port.name);
    }

    void Release(OutputParts parts) override {
        parts.clear();
        if (collect) collect().clear();
        log->Note("release");
    }

    void SetLostPartCollector(LostPartCollector collector) override { collect = std::move(collector); }

private:
    struct Engine final : EnginePart {
        explicit Engine(std::shared_ptr<Log> log) : log(std::move(log)) {}
        MidiResult Play(std::uint32_t word, std::string&) override {
            HoldProgram(*log, word);
            std::lock_guard lock(log->mutex);
            log->received["synth"].push_back(word);
            log->changed.notify_all();
            return midi_result::NoError;
        }
        std::shared_ptr<Log> log;
    };
    struct Audio final : OutputPart {
        explicit Audio(std::shared_ptr<Log> log) : log(std::move(log)) {}
        ~Audio() override {
            std::lock_guard lock(log->mutex);
            ++log->audioCloses;
            log->changed.notify_all();
        }
        std::string Lost() override { return {}; }
        std::shared_ptr<Log> log;
    };
    struct Port final : OutputPart {
        Port(std::shared_ptr<Log> log, std::string name) : log(std::move(log)), name(std::move(name)) {}
        std::string Lost() override { return {}; }
        MidiResult Send(std::uint32_t word, std::string&) override {
            HoldProgram(*log, word);
            std::lock_guard lock(log->mutex);
            log->received[name].push_back(word);
            log->changed.notify_all();
            return midi_result::NoError;
        }
        std::shared_ptr<Log> log;
        std::string name;
    };

    // A program change as FluidSynth plays it: it loads samples from disk.
    static void HoldProgram(Log& log, std::uint32_t word) {
        if ((word & 0xF0) != 0xC0) return;
        std::unique_lock lock(log.mutex);
        if (!log.holdPrograms) return;
        log.events.push_back("playing program");
        log.changed.notify_all();
        log.changed.wait(lock, [&] { return log.released.count("program") != 0; });
    }

    // Waits until the test releases `gate`, or nobody wants the open any more.
    void Wait(const std::string& gate, const std::atomic<bool>* abandoned) {
        if (!gated.count(gate)) return;
        std::unique_lock lock(log->mutex);
        while (!log->released.count(gate) && !(abandoned && *abandoned)) {
            log->changed.wait_for(lock, std::chrono::milliseconds(2));
        }
    }

    std::shared_ptr<Log> log;
    std::vector<std::string> portNames;
    std::set<std::string> gated;
    std::set<std::string> failing;
    LostPartCollector collect;
};
