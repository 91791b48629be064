#pragma once

#include "SynthEngine.h"

#include <memory>
#include <string>

// Plays a SynthEngine through WASAPI in shared mode on the system's default
// render endpoint, on a render thread of its own woken by the endpoint's
// event, at the smallest period the shared-mode engine offers (Windows 10
// and later) or else its default. The stream stops after PauseAfterSeconds
// of silence and the next message starts it again; an endpoint that goes
// away or stops being the default is swapped for the default one before the
// next sound, and with none left the output is lost only until one comes.
class WasapiOutput {
public:
    // The buffer asked of the endpoint where the small period is not
    // offered: 10 ms. The render thread keeps one period and one render
    // chunk in it (see HeldFrames).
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
    // The endpoint's period in frames, and whether it is the small one
    // asked through IAudioClient3 (else IAudioClient's default).
    int PeriodFrames() const;
    bool SmallPeriod() const;
    // Whether the stream is stopped for silence.
    bool Paused() const;
    // Why nothing plays now (no render endpoint left), or "" (again once an
    // endpoint is back: each call while lost has it tried again).
    std::string Lost();

    struct State;

private:
    explicit WasapiOutput(std::shared_ptr<State> state) : state(std::move(state)) {}
    std::shared_ptr<State> state;
};
