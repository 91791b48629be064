#include "PulseAudioOutput.h"
#include "Verbatim.h"

#include "AudioClientName.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int Channels = 2;
constexpr std::size_t FrameBytes = Channels * sizeof(float);

class MainloopLock {
public:
    explicit MainloopLock(pa_threaded_mainloop* mainloop) : mainloop(mainloop) { pa_threaded_mainloop_lock(mainloop); }
    ~MainloopLock() { pa_threaded_mainloop_unlock(mainloop); }
    MainloopLock(const MainloopLock&) = delete;
    MainloopLock& operator=(const MainloopLock&) = delete;

private:
    pa_threaded_mainloop* mainloop;
};

} // namespace

PulseAudioOutput::PulseAudioOutput(SynthEngine& engine, const PulseStreamOptions& options)
    : engine(engine), options(options),
      pause(static_cast<long>(options.pauseAfterSeconds * engine.SampleRate()),
            [this](bool paused) { SetPaused(paused); }, [&engine] { return engine.MessageCount(); }),
      left(static_cast<std::size_t>(options.periodFrames)), right(static_cast<std::size_t>(options.periodFrames)) {}

std::unique_ptr<PulseAudioOutput> PulseAudioOutput::Open(SynthEngine& engine, const PulseStreamOptions& options,
                                                         std::string& error) {
    std::unique_ptr<PulseAudioOutput> output(new PulseAudioOutput(engine, options));
    if (!output->Connect(error)) return nullptr;
    engine.SetMessageListener([self = output.get()] {
        self->pause.MessageArrived([self] { return std::make_unique<MainloopLock>(self->mainloop); });
    });
    return output;
}

// The context, then the first stream, both waited for.
bool PulseAudioOutput::Connect(std::string& error) {
    mainloop = pa_threaded_mainloop_new();
    if (!mainloop) {
        error = "PulseAudio：无法创建主循环";
        return false;
    }
    context = pa_context_new(pa_threaded_mainloop_get_api(mainloop), AudioClientName);
    if (!context) {
        error = "PulseAudio：无法创建连接";
        return false;
    }
    pa_context_set_state_callback(context, &OnContextState, this);
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0 ||
        pa_threaded_mainloop_start(mainloop) < 0) {
        error = ServerError();
        return false;
    }
    MainloopLock lock(mainloop);
    for (pa_context_state_t state; (state = pa_context_get_state(context)) != PA_CONTEXT_READY;) {
        if (!PA_CONTEXT_IS_GOOD(state)) {
            error = ServerError();
            return false;
        }
        pa_threaded_mainloop_wait(mainloop);
    }
    pa_operation* info = pa_context_get_server_info(context, &OnServerInfo, this);
    while (info && pa_operation_get_state(info) == PA_OPERATION_RUNNING) pa_threaded_mainloop_wait(mainloop);
    if (info) pa_operation_unref(info);
    if (!StartStream()) {
        error = ServerError();
        return false;
    }
    for (pa_stream_state_t state; (state = pa_stream_get_state(stream)) != PA_STREAM_READY;) {
        if (!PA_STREAM_IS_GOOD(state)) {
            error = ServerError();
            return false;
        }
        pa_threaded_mainloop_wait(mainloop);
    }
    if (const pa_buffer_attr* granted = pa_stream_get_buffer_attr(stream))
        bufferedFrames = static_cast<int>(granted->tlength / FrameBytes);
    return true;
}

// Asks for a stream; it plays once the server has answered and its first
// request is met. False when libpulse refuses at once.
bool PulseAudioOutput::StartStream() {
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, static_cast<std::uint32_t>(engine.SampleRate()), Channels};
    pa_channel_map map;
    pa_channel_map_init_stereo(&map);
    stream = pa_stream_new(context, AudioClientName, &spec, &map);
    if (!stream) return false;
    pa_stream_set_state_callback(stream, &OnStreamState, this);
    pa_stream_set_write_callback(stream, &OnWrite, this);
    // The latency asked for covers the stream's queue and the sink's own
    // buffer: asking one period at a time, the server gives the sink one
    // period ((tlength - 2 minreq) / 2) and queues `periods`. Without
    // ADJUST_LATENCY the stream would ask nothing of the sink, which then
    // runs at its largest latency (two seconds for a null sink).
    const auto period = static_cast<std::uint32_t>(options.periodFrames * FrameBytes);
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = period * static_cast<std::uint32_t>(options.periods + 1);
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = period;
    attr.fragsize = static_cast<std::uint32_t>(-1);
    return pa_stream_connect_playback(stream, nullptr, &attr, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) >= 0;
}

void PulseAudioOutput::StopStream() {
    if (!stream) return;
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
    stream = nullptr;
}

// PulseAudio: the stream is taken down, as a corked stream still holds the
// sink at its latency (a sink no module suspends keeps waking for it), and a
// new one plays its first period at once. PipeWire's pulse server: corked,
// as a new stream waits for the session manager to link it (tens of ms)
// and a corked one lets the graph rest all the same.
// Pausing happens inside the stream's own write callback, so the stream is
// taken down just after it, from the mainloop; a message before then keeps it.
void PulseAudioOutput::SetPaused(bool paused) {
    if (corkOnly) {
        if (stream) pa_operation_unref(pa_stream_cork(stream, paused ? 1 : 0, nullptr, nullptr));
        return;
    }
    if (paused) {
        stopDue = true;
        pa_mainloop_api_once(pa_threaded_mainloop_get_api(mainloop), &OnStopDue, this);
        return;
    }
    if (stopDue) {
        stopDue = false;
    } else if (!stream && pa_context_get_state(context) == PA_CONTEXT_READY && !StartStream()) {
        MarkLost(pa_strerror(pa_context_errno(context)));
    }
}

void PulseAudioOutput::OnStopDue(pa_mainloop_api*, void* data) {
    auto* self = static_cast<PulseAudioOutput*>(data);
    if (!self->stopDue || self->closing) return;
    self->stopDue = false;
    self->StopStream();
}

PulseAudioOutput::~PulseAudioOutput() {
    engine.SetMessageListener({});
    if (!mainloop) return;
    {
        MainloopLock lock(mainloop);
        closing = true;
        StopStream();
        if (context) {
            pa_context_disconnect(context);
            pa_context_unref(context);
        }
    }
    pa_threaded_mainloop_stop(mainloop);
    pa_threaded_mainloop_free(mainloop);
}

std::string PulseAudioOutput::Lost() {
    std::lock_guard lock(lostMutex);
    return lost;
}

void PulseAudioOutput::MarkLost(const std::string& why) {
    std::lock_guard lock(lostMutex);
    if (lost.empty()) lost = "与 PulseAudio 声音服务器的连接已断开（" + Verbatim(why) + "）";
}

std::string PulseAudioOutput::ServerError() const {
    const int code = context ? pa_context_errno(context) : PA_ERR_INTERNAL;
    return "PulseAudio：" + Verbatim(pa_strerror(code));
}

void PulseAudioOutput::OnContextState(pa_context* context, void* data) {
    auto* self = static_cast<PulseAudioOutput*>(data);
    if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context)) && !self->closing)
        self->MarkLost(pa_strerror(pa_context_errno(context)));
    pa_threaded_mainloop_signal(self->mainloop, 0);
}

void PulseAudioOutput::OnStreamState(pa_stream* stream, void* data) {
    auto* self = static_cast<PulseAudioOutput*>(data);
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream)) && !self->closing)
        self->MarkLost(pa_strerror(pa_context_errno(self->context)));
    pa_threaded_mainloop_signal(self->mainloop, 0);
}

void PulseAudioOutput::OnServerInfo(pa_context*, const pa_server_info* info, void* data) {
    auto* self = static_cast<PulseAudioOutput*>(data);
    self->corkOnly = info && info->server_name && std::strstr(info->server_name, "PipeWire");
    pa_threaded_mainloop_signal(self->mainloop, 0);
}

void PulseAudioOutput::OnWrite(pa_stream*, std::size_t bytes, void* data) {
    static_cast<PulseAudioOutput*>(data)->Write(bytes);
}

// One period after another into the server's queue, until the request is
// met or the stream is to stop.
void PulseAudioOutput::Write(std::size_t bytes) {
    if (pause.Paused() || bytes < FrameBytes) return;
    void* buffer = nullptr;
    std::size_t size = bytes - bytes % FrameBytes;
    if (pa_stream_begin_write(stream, &buffer, &size) < 0 || !buffer) return;
    const long frames = static_cast<long>(std::min(size, bytes) / FrameBytes);
    auto* out = static_cast<float*>(buffer);
    long done = 0;
    while (done < frames) {
        const int chunk = static_cast<int>(std::min<long>(frames - done, options.periodFrames));
        const std::uint64_t before = engine.MessageCount();
        const bool rendered = engine.RenderPeriod(chunk, left.data(), right.data());
        for (int i = 0; i < chunk; ++i) {
            out[2 * (done + i)] = left[static_cast<std::size_t>(i)];
            out[2 * (done + i) + 1] = right[static_cast<std::size_t>(i)];
        }
        done += chunk;
        if (pause.Rendered(chunk, rendered, before)) break;
    }
    pa_stream_write(stream, buffer, static_cast<std::size_t>(done) * FrameBytes, nullptr, 0, PA_SEEK_RELATIVE);
}
