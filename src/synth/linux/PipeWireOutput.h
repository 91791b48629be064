#pragma once

#include "StreamPause.h"
#include "SynthEngine.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct PipeWireStreamOptions {
    // The graph's cycle the stream asks for (node.latency), in frames at the
    // engine's rate; the graph runs at the smallest any of its nodes asks.
    int quantumFrames = 128;
    // Silence carried this long before the stream is made inactive.
    double pauseAfterSeconds = 5.0;
};

// The synthesizer as a playback node of a PipeWire server (libpipewire),
// linked by the session manager to the default sink and moved with it. The
// engine renders in the stream's realtime process callback, one graph cycle
// at a time, with no allocation and no lock but the engine's own. After a
// while of silence the stream is made inactive, so that neither the program
// nor the graph wakes for it; the next message to the engine activates it
// again. A lost server is known from the core's error event, also while
// inactive.
class PipeWireOutput {
public:
    // Connects to the server (fails at once when none runs) and starts the
    // stream. nullptr and `error` when either fails.
    static std::unique_ptr<PipeWireOutput> Open(SynthEngine& engine, const PipeWireStreamOptions& options,
                                                std::string& error);
    ~PipeWireOutput();
    PipeWireOutput(const PipeWireOutput&) = delete;
    PipeWireOutput& operator=(const PipeWireOutput&) = delete;

    // Why the output no longer plays, or "".
    std::string Lost();

    // The frames of one graph cycle, as asked.
    int BufferedFrames() const { return options.quantumFrames; }

    // The frames the graph last asked of the stream in one cycle (0 before
    // the first): what it runs at.
    int CycleFrames() const { return cycleFrames.load(); }

    // Whether the stream is inactive for silence.
    bool Paused() const { return pause.Paused(); }

    struct Loop; // the libpipewire objects, kept out of this header

private:
    PipeWireOutput(SynthEngine& engine, const PipeWireStreamOptions& options);

    bool Connect(std::string& error);
    bool StartStream(std::string& error);
    void Process();
    void SetPaused(bool paused);
    void MarkLost(const std::string& why);

    SynthEngine& engine;
    const PipeWireStreamOptions options;
    std::unique_ptr<Loop> loop;
    StreamPause pause;
    // The process callback's own (realtime thread).
    std::vector<float> left, right;
    std::atomic<int> cycleFrames{0};

    std::mutex lostMutex;
    std::string lost; // guarded by lostMutex
};
