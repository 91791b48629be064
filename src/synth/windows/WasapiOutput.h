#pragma once

#include "SynthEngine.h"

#include <memory>
#include <string>

// Plays a SynthEngine through WASAPI in shared mode on the system's default
// render endpoint, on a render thread of its own woken by the endpoint's
// event. The stream stops after PauseAfterSeconds of silence and the next
// message starts it again; an endpoint that goes away or stops being the
// default is swapped for the default one before the next sound.
class WasapiOutput {
public:
    // The buffer asked of the endpoint: 10 ms. The render thread keeps it
    // filled at each event, so it holds at most this much (see HeldFrames).
    static constexpr long long BufferHns = 100000;
    static constexpr int PauseAfterSeconds = 5;

    // nullptr and `error` (the system's text) when no endpoint opens.
    static std::unique_ptr<WasapiOutput> Open(SynthEngine& engine, std::string& error);
    ~WasapiOutput();
    WasapiOutput(const WasapiOutput&) = delete;
    WasapiOutput& operator=(const WasapiOutput&) = delete;

    // The endpoint buffer's size in frames.
    int BufferedFrames() const;
    // The most frames that were waiting in the endpoint buffer after a fill.
    int HeldFrames() const;
    // Whether the stream is stopped for silence.
    bool Paused() const;
    // Why nothing can play any more (no render endpoint left), or "".
    std::string Lost();

    struct State;

private:
    explicit WasapiOutput(std::shared_ptr<State> state) : state(std::move(state)) {}
    std::shared_ptr<State> state;
};
