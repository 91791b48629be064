// A server's floor: a bare client that streams silence all the time with
// the synthesizer's buffer and starts a 150 ms tone (440 Hz, -6 dBFS) at the
// next period after a byte arrives on its standard input.
//
//   tone_client pulse      libpulse, 4 x 128 frames queued, 128 a write
//   tone_client pipewire   a pw_stream asking a 128-frame cycle
#include <pipewire/pipewire.h>
#include <pulse/error.h>
#include <pulse/simple.h>
#include <spa/param/audio/format-utils.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Streams stereo 32-bit float audio at 48 kHz that is silent except while a tone is due, through
// one of two back ends picked in main. In the pulse path one loop polls standard input, renders a
// period and blocks in the write that paces it. In the pipewire path the main loop watches
// standard input through OnInput while the stream calls OnProcess for each buffer. Both paths
// share toneLeft and phase, which only Render reads to make samples.
constexpr int Rate = 48000;
constexpr int Period = 128;
// 48000 * 150 / 1000 = 7200 frames of tone.
constexpr int ToneFrames = Rate * 150 / 1000;

// Frames of tone still to play: an input sets it to ToneFrames and Render counts it down to 0, so
// a new byte mid-tone restarts the full length.
std::atomic<int> toneLeft{0};
// Never reset, so each tone picks up the sine where the last one stopped; only Render touches it.
long phase = 0;

// Whether a byte has come (without waiting).
bool Asked() {
    // A zero timeout makes poll return at once, so a loop calling this never stalls on input.
    pollfd in{STDIN_FILENO, POLLIN, 0};
    if (poll(&in, 1, 0) <= 0) return false;
    char byte;
    // End of input (read returns 0) reads as no request, so the pulse loop keeps sending silence
    // after standard input closes.
    return read(STDIN_FILENO, &byte, 1) == 1;
}

void Render(float* out, int frames) {
    for (int i = 0; i < frames; ++i) {
        float v = 0;
        if (toneLeft.load(std::memory_order_relaxed) > 0) {
            // Amplitude 0.5 is about -6 dBFS; the angle advances by 2π·440/48000 per frame.
            v = 0.5f * static_cast<float>(std::sin(2 * M_PI * 440 * static_cast<double>(phase++) / Rate));
            toneLeft.fetch_sub(1, std::memory_order_relaxed);
        }
        // Frames are interleaved, two floats each, both channels the same.
        out[2 * i] = out[2 * i + 1] = v;
    }
}

int Pulse() {
    const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, Rate, 2};
    pa_buffer_attr attr{};
    // -1 leaves maxlength, prebuf and fragsize to the server.
    attr.maxlength = static_cast<std::uint32_t>(-1);
    // Lengths are in bytes at 8 per frame: 4 * 128 * 8 = 4096 bytes, 512 frames queued.
    attr.tlength = 4 * Period * 8;
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = Period * 8;
    attr.fragsize = static_cast<std::uint32_t>(-1);
    int error = 0;
    pa_simple* s = pa_simple_new(nullptr, "tone-client", PA_STREAM_PLAYBACK, nullptr, "tone", &format, nullptr, &attr, &error);
    if (!s) {
        std::fprintf(stderr, "pulse: %s\n", pa_strerror(error));
        return 1;
    }
    std::vector<float> buffer(2 * Period);
    for (;;) {
        if (Asked()) toneLeft = ToneFrames;
        Render(buffer.data(), Period);
        // The write blocks until the server has room, which paces the loop; a failed write ends it
        // and the function still returns 0.
        if (pa_simple_write(s, buffer.data(), buffer.size() * sizeof(float), &error) < 0) break;
    }
    pa_simple_free(s);
    return 0;
}

struct PipeWire {
    pw_main_loop* loop = nullptr;
    pw_stream* stream = nullptr;
};

void OnProcess(void* data) {
    auto* self = static_cast<PipeWire*>(data);
    pw_buffer* b = pw_stream_dequeue_buffer(self->stream);
    if (!b) return;
    spa_data& d = b->buffer->datas[0];
    if (!d.data) return;
    // 8 bytes per stereo float frame, so maxsize / 8 frames fit in the buffer.
    std::uint32_t frames = d.maxsize / 8;
    // A zero request means none was given; otherwise render no more than asked.
    if (b->requested) frames = std::min<std::uint32_t>(frames, static_cast<std::uint32_t>(b->requested));
    Render(static_cast<float*>(d.data), static_cast<int>(frames));
    d.chunk->offset = 0;
    d.chunk->stride = 8;
    // The chunk tells the consumer how many bytes were written: frames * 8.
    d.chunk->size = frames * 8;
    pw_stream_queue_buffer(self->stream, b);
}

void OnInput(void* loop, int, std::uint32_t) {
    char byte;
    // A read of end of input or an error quits the main loop, so Native returns.
    if (read(STDIN_FILENO, &byte, 1) == 1) toneLeft = ToneFrames;
    else pw_main_loop_quit(static_cast<pw_main_loop*>(loop));
}

int Native() {
    pw_init(nullptr, nullptr);
    PipeWire self;
    self.loop = pw_main_loop_new(nullptr);
    // Node latency as frames over rate, "128/48000".
    const std::string latency = std::to_string(Period) + "/" + std::to_string(Rate);
    pw_stream_events events{};
    events.version = PW_VERSION_STREAM_EVENTS;
    events.process = &OnProcess;
    self.stream = pw_stream_new_simple(pw_main_loop_get_loop(self.loop), "tone-client",
                                       pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback",
                                                         PW_KEY_NODE_LATENCY, latency.c_str(), nullptr),
                                       &events, &self);
    // Backing store for the format pod built below; it lives until after pw_stream_connect.
    std::uint8_t pod[512];
    spa_pod_builder builder{};
    spa_pod_builder_init(&builder, pod, sizeof pod);
    spa_audio_info_raw info{};
    info.format = SPA_AUDIO_FORMAT_F32;
    info.rate = Rate;
    info.channels = 2;
    info.position[0] = SPA_AUDIO_CHANNEL_FL;
    info.position[1] = SPA_AUDIO_CHANNEL_FR;
    // One EnumFormat entry: only F32 stereo, front left and right, at 48 kHz.
    const spa_pod* params[] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info)};
    pw_stream_connect(self.stream, PW_DIRECTION_OUTPUT, PW_ID_ANY,
                      static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                                                   PW_STREAM_FLAG_RT_PROCESS),
                      params, 1);
    // Standard input is serviced on the same loop as the stream, and the loop itself is OnInput's
    // data.
    pw_loop_add_io(pw_main_loop_get_loop(self.loop), STDIN_FILENO, SPA_IO_IN, false, &OnInput, self.loop);
    pw_main_loop_run(self.loop);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "pulse") == 0) return Pulse();
    if (argc == 2 && std::strcmp(argv[1], "pipewire") == 0) return Native();
    std::fprintf(stderr, "usage: %s pulse|pipewire\n", argv[0]);
    return 2;
}
