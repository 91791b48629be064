#include "PipeWireOutput.h"

#include "AudioClientName.h"

#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>
#include <spa/utils/result.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

constexpr int Channels = 2;
constexpr std::uint32_t FrameBytes = Channels * sizeof(float);
// The engine renders at most this many frames at a time; a longer cycle
// (another client asked for more) is rendered in pieces.
constexpr int ChunkFrames = 256;
constexpr auto ConnectTimeout = std::chrono::seconds(3);

class LoopLock {
public:
    explicit LoopLock(pw_thread_loop* loop) : loop(loop) { pw_thread_loop_lock(loop); }
    ~LoopLock() { pw_thread_loop_unlock(loop); }
    LoopLock(const LoopLock&) = delete;
    LoopLock& operator=(const LoopLock&) = delete;

private:
    pw_thread_loop* loop;
};

std::string Describe(int res, const char* message) {
    std::string why = message && *message ? message : "";
    if (res < 0) why += (why.empty() ? "" : "：") + std::string(spa_strerror(res));
    return why.empty() ? "原因不明" : why;
}

} // namespace

// The thread loop and what lives on it; its members are the loop's (its
// thread, or its lock held).
struct PipeWireOutput::Loop {
    explicit Loop(PipeWireOutput& owner) : owner(owner) {}

    PipeWireOutput& owner;
    pw_thread_loop* thread = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    spa_hook coreListener{};
    pw_stream* stream = nullptr;
    spa_hook streamListener{};
    spa_source* pauseDue = nullptr; // signalled from the process callback
    int syncSeq = -1;
    bool synced = false;
    bool closing = false;
    std::string failure; // why the core or the stream failed, while opening

    static void OnCoreDone(void* data, std::uint32_t id, int seq) {
        auto* self = static_cast<Loop*>(data);
        if (id == PW_ID_CORE && seq == self->syncSeq) self->synced = true;
        pw_thread_loop_signal(self->thread, false);
    }

    // The server ending the connection (or refusing the client) comes as an
    // error on the core itself.
    static void OnCoreError(void* data, std::uint32_t id, int, int res, const char* message) {
        auto* self = static_cast<Loop*>(data);
        if (id == PW_ID_CORE) {
            self->failure = Describe(res, message);
            if (!self->closing) self->owner.MarkLost(self->failure);
        }
        pw_thread_loop_signal(self->thread, false);
    }

    static void OnStreamState(void* data, pw_stream_state, pw_stream_state state, const char* error) {
        auto* self = static_cast<Loop*>(data);
        if (state == PW_STREAM_STATE_ERROR || state == PW_STREAM_STATE_UNCONNECTED) {
            self->failure = Describe(0, error ? error : "流已断开");
            if (!self->closing) self->owner.MarkLost(self->failure);
        }
        pw_thread_loop_signal(self->thread, false);
    }

    static void OnProcess(void* data) { static_cast<Loop*>(data)->owner.Process(); }

    // Made inactive from the loop, as the process callback may not; a
    // message that came meanwhile has already activated it again.
    static void OnPauseDue(void* data, std::uint64_t) {
        auto* self = static_cast<Loop*>(data);
        if (self->stream && self->owner.pause.Paused()) pw_stream_set_active(self->stream, false);
    }

    static constexpr pw_core_events CoreEvents = [] {
        pw_core_events events{};
        events.version = PW_VERSION_CORE_EVENTS;
        events.done = &OnCoreDone;
        events.error = &OnCoreError;
        return events;
    }();
    static constexpr pw_stream_events StreamEvents = [] {
        pw_stream_events events{};
        events.version = PW_VERSION_STREAM_EVENTS;
        events.state_changed = &OnStreamState;
        events.process = &OnProcess;
        return events;
    }();

    // Waits on the loop (its lock held) until `done` or the timeout.
    template <typename Done> bool WaitUntil(Done done) {
        const auto until = std::chrono::steady_clock::now() + ConnectTimeout;
        while (!done()) {
            if (!failure.empty() || std::chrono::steady_clock::now() >= until) return false;
            pw_thread_loop_timed_wait(thread, 1);
        }
        return true;
    }
};

PipeWireOutput::PipeWireOutput(SynthEngine& engine, const PipeWireStreamOptions& options)
    : engine(engine), options(options), loop(std::make_unique<Loop>(*this)),
      pause(static_cast<long>(options.pauseAfterSeconds * engine.SampleRate()),
            [this](bool paused) { SetPaused(paused); }, [&engine] { return engine.MessageCount(); }),
      left(ChunkFrames), right(ChunkFrames) {}

std::unique_ptr<PipeWireOutput> PipeWireOutput::Open(SynthEngine& engine, const PipeWireStreamOptions& options,
                                                     std::string& error) {
    std::unique_ptr<PipeWireOutput> output(new PipeWireOutput(engine, options));
    if (!output->Connect(error)) return nullptr;
    engine.SetMessageListener([self = output.get()] {
        self->pause.MessageArrived([self] { return std::make_unique<LoopLock>(self->loop->thread); });
    });
    return output;
}

// The core, a round trip to be sure a server answers, then the stream, each
// waited for.
bool PipeWireOutput::Connect(std::string& error) {
    pw_init(nullptr, nullptr);
    Loop& l = *loop;
    l.thread = pw_thread_loop_new("tonwick-pipewire", nullptr);
    if (!l.thread) {
        error = "PipeWire：无法创建主循环";
        return false;
    }
    l.context = pw_context_new(pw_thread_loop_get_loop(l.thread), nullptr, 0);
    if (!l.context || pw_thread_loop_start(l.thread) < 0) {
        error = "PipeWire：无法创建上下文";
        return false;
    }
    LoopLock lock(l.thread);
    l.core = pw_context_connect(l.context, nullptr, 0);
    if (!l.core) {
        error = "PipeWire：" + Describe(-errno, nullptr);
        return false;
    }
    pw_core_add_listener(l.core, &l.coreListener, &Loop::CoreEvents, &l);
    l.syncSeq = pw_core_sync(l.core, PW_ID_CORE, 0);
    if (!l.WaitUntil([&] { return l.synced; })) {
        error = "PipeWire：" + (l.failure.empty() ? std::string("服务器无应答") : l.failure);
        return false;
    }
    l.pauseDue = pw_loop_add_event(pw_thread_loop_get_loop(l.thread), &Loop::OnPauseDue, &l);
    return StartStream(error);
}

bool PipeWireOutput::StartStream(std::string& error) {
    Loop& l = *loop;
    const int rate = static_cast<int>(engine.SampleRate());
    const std::string latency = std::to_string(options.quantumFrames) + "/" + std::to_string(rate);
    pw_properties* props = pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback",
                                             PW_KEY_MEDIA_ROLE, "Music", PW_KEY_APP_NAME, AudioClientName,
                                             PW_KEY_NODE_NAME, AudioClientName, PW_KEY_NODE_LATENCY, latency.c_str(),
                                             nullptr);
    // No target: the session manager links the stream to the default sink
    // and moves it when the default changes.
    l.stream = pw_stream_new(l.core, AudioClientName, props);
    if (!l.stream) {
        error = "PipeWire：无法创建音频流";
        return false;
    }
    pw_stream_add_listener(l.stream, &l.streamListener, &Loop::StreamEvents, &l);

    std::uint8_t buffer[512];
    spa_pod_builder builder{};
    spa_pod_builder_init(&builder, buffer, sizeof buffer);
    spa_audio_info_raw info{};
    info.format = SPA_AUDIO_FORMAT_F32;
    info.rate = static_cast<std::uint32_t>(rate);
    info.channels = Channels;
    info.position[0] = SPA_AUDIO_CHANNEL_FL;
    info.position[1] = SPA_AUDIO_CHANNEL_FR;
    const spa_pod* params[] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info)};
    const auto flags = static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                                                    PW_STREAM_FLAG_RT_PROCESS);
    if (pw_stream_connect(l.stream, PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, params, 1) < 0) {
        error = "PipeWire：无法连接音频流";
        return false;
    }
    // Paused: the format is agreed; streaming once the session manager has
    // linked it (none may run yet, and the stream still waits for one).
    const bool ready = l.WaitUntil([&] {
        const pw_stream_state state = pw_stream_get_state(l.stream, nullptr);
        return state == PW_STREAM_STATE_PAUSED || state == PW_STREAM_STATE_STREAMING;
    });
    if (!ready) {
        error = "PipeWire：" + (l.failure.empty() ? std::string("音频流未就绪") : l.failure);
        return false;
    }
    return true;
}

// The realtime thread, once per graph cycle: the cycle's frames rendered
// straight into the stream's buffer.
void PipeWireOutput::Process() {
    pw_buffer* out = pw_stream_dequeue_buffer(loop->stream);
    if (!out) return;
    spa_data& data = out->buffer->datas[0];
    auto* samples = static_cast<float*>(data.data);
    if (!samples) {
        pw_stream_queue_buffer(loop->stream, out);
        return;
    }
    std::uint32_t frames = data.maxsize / FrameBytes;
    if (out->requested) frames = std::min<std::uint32_t>(frames, static_cast<std::uint32_t>(out->requested));
    cycleFrames.store(static_cast<int>(frames), std::memory_order_relaxed);
    std::uint32_t done = 0;
    while (done < frames && !pause.Paused()) {
        const int chunk = static_cast<int>(std::min<std::uint32_t>(frames - done, ChunkFrames));
        const std::uint64_t before = engine.MessageCount();
        const bool rendered = engine.RenderPeriod(chunk, left.data(), right.data());
        float* at = samples + 2 * done;
        for (int i = 0; i < chunk; ++i) {
            at[2 * i] = left[static_cast<std::size_t>(i)];
            at[2 * i + 1] = right[static_cast<std::size_t>(i)];
        }
        done += static_cast<std::uint32_t>(chunk);
        if (pause.Rendered(chunk, rendered, before)) break;
    }
    std::fill(samples + 2 * done, samples + 2 * frames, 0.0f);
    data.chunk->offset = 0;
    data.chunk->stride = FrameBytes;
    data.chunk->size = frames * FrameBytes;
    pw_stream_queue_buffer(loop->stream, out);
}

// Pausing comes from the process callback, which only signals the loop;
// resuming from a message, with the loop's lock held.
void PipeWireOutput::SetPaused(bool paused) {
    Loop& l = *loop;
    if (paused) {
        pw_loop_signal_event(pw_thread_loop_get_loop(l.thread), l.pauseDue);
        return;
    }
    if (l.stream && Lost().empty()) pw_stream_set_active(l.stream, true);
}

PipeWireOutput::~PipeWireOutput() {
    engine.SetMessageListener({});
    Loop& l = *loop;
    if (l.thread) {
        {
            LoopLock lock(l.thread);
            l.closing = true;
            // Destroying the stream takes it off the realtime thread first.
            if (l.stream) pw_stream_destroy(l.stream);
            if (l.pauseDue) pw_loop_destroy_source(pw_thread_loop_get_loop(l.thread), l.pauseDue);
            if (l.core) {
                spa_hook_remove(&l.coreListener);
                pw_core_disconnect(l.core);
            }
        }
        pw_thread_loop_stop(l.thread);
    }
    if (l.context) pw_context_destroy(l.context);
    if (l.thread) pw_thread_loop_destroy(l.thread);
}

std::string PipeWireOutput::Lost() {
    std::lock_guard lock(lostMutex);
    return lost;
}

void PipeWireOutput::MarkLost(const std::string& why) {
    std::lock_guard lock(lostMutex);
    if (lost.empty()) lost = "与 PipeWire 声音服务器的连接已断开（" + why + "）";
}
