#pragma once

#include "StreamPause.h"
#include "SynthEngine.h"

#include <pulse/pulseaudio.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct PulseStreamOptions {
    // What the server queues for the stream: `periods` of `periodFrames`,
    // with the sink one period ahead; the program renders one period per
    // request.
    int periodFrames = 128;
    int periods = 3;
    // Silence carried this long before the stream is stopped.
    double pauseAfterSeconds = 5.0;
};

// The synthesizer on a PulseAudio server (or PipeWire's PulseAudio server)
// through libpulse's asynchronous API. The server asks for sound and the
// engine renders it (nearly free while nothing sounds). After a while of
// silence the stream is taken down (corked on PipeWire), so that neither the
// program nor the server wakes for it; the next message to the engine
// starts a new one, whose first period carries that message. A lost connection or stream is
// known at once from libpulse's state callbacks, also while stopped.
class PulseAudioOutput {
public:
    // Connects to the default server and starts the stream. nullptr and
    // `error` when either fails.
    static std::unique_ptr<PulseAudioOutput> Open(SynthEngine& engine, const PulseStreamOptions& options,
                                                  std::string& error);
    ~PulseAudioOutput();
    PulseAudioOutput(const PulseAudioOutput&) = delete;
    PulseAudioOutput& operator=(const PulseAudioOutput&) = delete;

    // Why the output no longer plays, or "".
    std::string Lost();

    // The frames the server queues for the stream, as it granted them.
    int BufferedFrames() const { return bufferedFrames; }

    // Whether the stream is down (or corked) for silence.
    bool Paused() const { return pause.Paused(); }

private:
    PulseAudioOutput(SynthEngine& engine, const PulseStreamOptions& options);

    bool Connect(std::string& error);
    bool StartStream();
    void StopStream();
    void SetPaused(bool paused);
    void Write(std::size_t bytes);
    void MarkLost(const std::string& why);
    std::string ServerError() const;

    static void OnContextState(pa_context* context, void* self);
    static void OnStreamState(pa_stream* stream, void* self);
    static void OnServerInfo(pa_context* context, const pa_server_info* info, void* self);
    static void OnWrite(pa_stream* stream, std::size_t bytes, void* self);
    static void OnStopDue(pa_mainloop_api* api, void* self);

    SynthEngine& engine;
    const PulseStreamOptions options;
    pa_threaded_mainloop* mainloop = nullptr;
    pa_context* context = nullptr;
    // The members below are the mainloop's: its thread, or its lock held.
    pa_stream* stream = nullptr;
    bool corkOnly = false; // PipeWire's pulse server: paused by corking
    bool stopDue = false;
    bool closing = false;
    int bufferedFrames = 0;
    StreamPause pause;
    std::vector<float> left, right;

    std::mutex lostMutex;
    std::string lost; // guarded by lostMutex
};
