/*
 * Wraps another DevicePartMaker and passes each call straight through, except OpenPort. OpenPort
 * counts itself in, waits while the shared Gate is closed and the open has not been abandoned, and
 * then runs the inner open. After the inner open returns it counts itself out. The test owns the
 * Gate: calling Close before an open makes that open block, entered and left show whether an open
 * has begun or ended, and Open lets it through.
 */
#pragma once

#include "DeviceParts.h"
#include "Waiting.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

// The system's device parts with a hold on port opens: an open waits until
// the test lets it go (or nobody wants it), and the test can see when an open
// has begun and ended.
class GatedDeviceParts final : public DevicePartMaker {
public:
    // open starts true, so opens pass until the test calls Close. entered counts OpenPort calls
    // before the wait and left counts them after the inner open, so entered greater than left
    // means an open is in progress.
    struct Gate : WatchedState {
        bool open = true;
        int entered = 0;
        int left = 0;

        void Close() { Set([&] { open = false; }); }
        void Open() { Set([&] { open = true; }); }
        template <class Done> bool WaitUntil(Done done) { return WatchedState::WaitUntil(done, std::chrono::seconds(10)); }
    };

    GatedDeviceParts(std::unique_ptr<DevicePartMaker> inner, std::shared_ptr<Gate> gate)
        : inner(std::move(inner)), gate(std::move(gate)) {}

    void Prepare() override { inner->Prepare(); }
    std::vector<PortInfo> ListPorts() override { return inner->ListPorts(); }
    std::string SynthesizerMissing() override { return inner->SynthesizerMissing(); }
    std::unique_ptr<EnginePart> LoadEngine(MidiResult& code, std::string& error) override {
        return inner->LoadEngine(code, error);
    }
    std::unique_ptr<OutputPart> OpenAudio(EnginePart& engine, MidiResult& code, std::string& error) override {
        return inner->OpenAudio(engine, code, error);
    }
    std::unique_ptr<OutputPart> OpenPort(const PortInfo& port, const std::atomic<bool>& abandoned, MidiResult& code,
                                         std::string& error) override {
        gate->Set([&] { ++gate->entered; });
        {
            // The loop also wakes every 2 ms because abandoned is an atomic flag that this gate's
            // condition does not watch. An abandoned open stops waiting but still calls the inner
            // OpenPort.
            std::unique_lock lock(gate->mutex);
            while (!gate->open && !abandoned) gate->changed.wait_for(lock, std::chrono::milliseconds(2));
        }
        auto output = inner->OpenPort(port, abandoned, code, error);
        // left is counted whether the inner open succeeded or failed, so tests can wait for an
        // open to end either way.
        gate->Set([&] { ++gate->left; });
        return output;
    }
    void Release(OutputParts parts) override { inner->Release(std::move(parts)); }
    void SetLostPartCollector(LostPartCollector collector) override { inner->SetLostPartCollector(std::move(collector)); }

private:
    std::unique_ptr<DevicePartMaker> inner;
    std::shared_ptr<Gate> gate;
};
