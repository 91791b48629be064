#include "WasapiOutput.h"
#include "Verbatim.h"

#include "StreamPause.h"

#include <windows.h>

#include <audioclient.h>
#include <avrt.h>
#include <ksmedia.h>
#include <mmdeviceapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

std::string Utf8(const wchar_t* text, int length) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? size : 0, '\0');
    if (size > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
    return out;
}

// The system's own words for `hr`, with the code.
std::string SystemText(HRESULT hr) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, static_cast<DWORD>(hr), 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    std::string words = length && text ? Utf8(text, static_cast<int>(length)) : std::string();
    if (text) LocalFree(text);
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' ')) words.pop_back();
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
    return words.empty() ? std::string("音频设备错误 ") + code : Verbatim(words) + "（" + code + "）";
}

template <typename T> void Release(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

// Frames rendered by the engine at a time.
constexpr int Chunk = 128;
// How often a render thread with no endpoint tries again on its own.
constexpr DWORD RetryMs = 1000;

} // namespace

// Everything the render thread and the callers share.
struct WasapiOutput::State : IMMNotificationClient {
    explicit State(SynthEngine& engine)
        : engine(engine),
          pause(static_cast<long>(engine.SampleRate()) * PauseAfterSeconds,
                [this](bool paused) {
                    if (!paused) SetEvent(wakeEvent);
                },
                [&engine] { return engine.MessageCount(); }) {}

    ~State() {
        CloseHandle(audioEvent);
        CloseHandle(wakeEvent);
        CloseHandle(changeEvent);
        CloseHandle(stopEvent);
    }

    SynthEngine& engine;
    HANDLE audioEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE wakeEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE changeEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::mutex pauseMutex; // the stream's lock for `pause`
    StreamPause pause;
    std::atomic<int> bufferFrames{0};
    std::atomic<int> heldFrames{0};
    std::atomic<int> periodFrames{0};
    std::atomic<bool> smallPeriod{false};
    std::atomic<bool> missing{false}; // no endpoint open: the render thread retries
    std::mutex lostMutex;
    std::string lost;
    std::thread thread;

    // The render thread's own.
    IMMDeviceEnumerator* enumerator = nullptr;
    IAudioClient* client = nullptr;
    IAudioRenderClient* render = nullptr;
    UINT32 endpointFrames = 0;
    UINT32 targetFrames = 0;
    std::vector<float> left = std::vector<float>(Chunk), right = std::vector<float>(Chunk);

    void Run(std::promise<std::string>& opened);
    HRESULT OpenEndpoint();
    HRESULT Activate();
    HRESULT InitializeSmallPeriod(const WAVEFORMATEX& format, UINT32& period);
    void CloseEndpoint();
    void ReopenEndpoint(HRESULT& hr);
    HRESULT Fill(bool& justPaused);
    HRESULT StartStream();
    void MarkLost(const std::string& why) {
        missing = true;
        std::lock_guard lock(lostMutex);
        if (lost.empty()) lost = "没有可用的音频输出设备：" + why;
    }
    void ClearLost() {
        missing = false;
        std::lock_guard lock(lostMutex);
        lost.clear();
    }

    // IMMNotificationClient: only a new default render endpoint matters.
    HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow flow, ERole role, LPCWSTR) override {
        if (flow == eRender && role == eConsole) SetEvent(changeEvent);
        return S_OK;
    }
    // While no endpoint is open, any endpoint that comes is worth a try.
    HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR, DWORD) override {
        if (missing) SetEvent(changeEvent);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR) override {
        if (missing) SetEvent(changeEvent);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR, const PROPERTYKEY) override { return S_OK; }
    // The state outlives the enumerator's registration: no counting needed.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (iid == __uuidof(IUnknown) || iid == __uuidof(IMMNotificationClient)) {
            *object = static_cast<IMMNotificationClient*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

HRESULT WasapiOutput::State::Activate() {
    IMMDevice* device = nullptr;
    HRESULT hr = enumerator->GetDefaultAudioEndpoint(eRender, eConsole, &device);
    if (SUCCEEDED(hr)) hr = device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, reinterpret_cast<void**>(&client));
    ::Release(device);
    return hr;
}

// Windows 10 and later: the smallest period the shared-mode engine offers
// for the format. Fails where it is not offered (older systems, or Wine,
// which answers E_NOTIMPL), leaving the client as it was.
HRESULT WasapiOutput::State::InitializeSmallPeriod(const WAVEFORMATEX& format, UINT32& period) {
    IAudioClient3* client3 = nullptr;
    HRESULT hr = client->QueryInterface(__uuidof(IAudioClient3), reinterpret_cast<void**>(&client3));
    if (FAILED(hr)) return hr;
    UINT32 defaultPeriod = 0, fundamental = 0, smallest = 0, largest = 0;
    hr = client3->GetSharedModeEnginePeriod(&format, &defaultPeriod, &fundamental, &smallest, &largest);
    if (SUCCEEDED(hr) && smallest == 0) hr = E_NOTIMPL;
    if (SUCCEEDED(hr)) hr = client3->InitializeSharedAudioStream(AUDCLNT_STREAMFLAGS_EVENTCALLBACK, smallest, &format, nullptr);
    if (SUCCEEDED(hr)) period = smallest;
    ::Release(client3);
    return hr;
}

HRESULT WasapiOutput::State::OpenEndpoint() {
    HRESULT hr = Activate();
    if (FAILED(hr)) return hr;

    // The engine's own format; the system converts it to the endpoint's mix
    // format when that differs (older systems refuse the flag: then as is).
    WAVEFORMATEXTENSIBLE format{};
    format.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    format.Format.nChannels = 2;
    format.Format.nSamplesPerSec = static_cast<DWORD>(engine.SampleRate());
    format.Format.wBitsPerSample = 32;
    format.Format.nBlockAlign = 2 * sizeof(float);
    format.Format.nAvgBytesPerSec = format.Format.nSamplesPerSec * format.Format.nBlockAlign;
    format.Format.cbSize = sizeof format - sizeof format.Format;
    format.Samples.wValidBitsPerSample = 32;
    format.dwChannelMask = SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT;
    format.SubFormat = KSDATAFORMAT_SUBTYPE_IEEE_FLOAT;
    UINT32 period = 0;
    const bool small = SUCCEEDED(InitializeSmallPeriod(format.Format, period));
    if (!small) {
        // The engine's default period (10 ms); a client that refused the
        // small one may be left half set up, so a fresh one is asked for.
        ::Release(client);
        hr = Activate();
        if (FAILED(hr)) return hr;
        const DWORD flags = AUDCLNT_STREAMFLAGS_EVENTCALLBACK;
        const DWORD convert = AUDCLNT_STREAMFLAGS_AUTOCONVERTPCM | AUDCLNT_STREAMFLAGS_SRC_DEFAULT_QUALITY;
        hr = client->Initialize(AUDCLNT_SHAREMODE_SHARED, flags | convert, BufferHns, 0, &format.Format, nullptr);
        if (hr == E_INVALIDARG) {
            hr = client->Initialize(AUDCLNT_SHAREMODE_SHARED, flags, BufferHns, 0, &format.Format, nullptr);
        }
        REFERENCE_TIME devicePeriod = 0;
        if (SUCCEEDED(hr)) hr = client->GetDevicePeriod(&devicePeriod, nullptr);
        period = static_cast<UINT32>(devicePeriod * format.Format.nSamplesPerSec / 10000000);
    }
    if (SUCCEEDED(hr)) hr = client->SetEventHandle(audioEvent);
    if (SUCCEEDED(hr)) hr = client->GetBufferSize(&endpointFrames);
    if (SUCCEEDED(hr)) hr = client->GetService(__uuidof(IAudioRenderClient), reinterpret_cast<void**>(&render));
    if (FAILED(hr)) {
        CloseEndpoint();
        return hr;
    }
    // Kept filled to one period of the endpoint and one of the engine's
    // chunks: enough to bridge one event to the next, and no more.
    targetFrames = std::min(endpointFrames, period + Chunk);
    bufferFrames = static_cast<int>(endpointFrames);
    periodFrames = static_cast<int>(period);
    smallPeriod = small;
    return S_OK;
}

void WasapiOutput::State::CloseEndpoint() {
    if (client) client->Stop();
    ::Release(render);
    ::Release(client);
}

// Renders into the endpoint buffer up to the target; stops the stream once
// the quiet rule says so (`justPaused`).
HRESULT WasapiOutput::State::Fill(bool& justPaused) {
    justPaused = false;
    UINT32 padding = 0;
    HRESULT hr = client->GetCurrentPadding(&padding);
    if (FAILED(hr)) return hr;
    if (padding >= targetFrames) return S_OK;
    const UINT32 frames = targetFrames - padding;
    BYTE* data = nullptr;
    hr = render->GetBuffer(frames, &data);
    if (FAILED(hr)) return hr;
    auto* out = reinterpret_cast<float*>(data);
    UINT32 done = 0;
    while (done < frames && !justPaused) {
        const int n = static_cast<int>(std::min<UINT32>(Chunk, frames - done));
        const std::uint64_t before = engine.MessageCount();
        const bool rendered = engine.RenderPeriod(n, left.data(), right.data());
        for (int i = 0; i < n; ++i) {
            out[2 * (done + i)] = left[i];
            out[2 * (done + i) + 1] = right[i];
        }
        done += n;
        std::lock_guard lock(pauseMutex);
        justPaused = pause.Rendered(n, rendered, before);
    }
    hr = render->ReleaseBuffer(done, 0);
    heldFrames = std::max(heldFrames.load(), static_cast<int>(padding + done));
    if (justPaused) client->Stop();
    return hr;
}

// Fills the buffer before starting, so the message that woke the stream is
// in its first period.
HRESULT WasapiOutput::State::StartStream() {
    bool justPaused = false;
    const HRESULT hr = Fill(justPaused);
    if (FAILED(hr) || justPaused) return hr;
    return client->Start();
}

// The current default endpoint, started unless the stream rests for
// silence (the next message starts it). An endpoint back clears the loss.
void WasapiOutput::State::ReopenEndpoint(HRESULT& hr) {
    CloseEndpoint();
    hr = OpenEndpoint();
    if (SUCCEEDED(hr) && !pause.Paused()) hr = StartStream();
    if (SUCCEEDED(hr) || hr == AUDCLNT_E_NOT_STOPPED) ClearLost();
}

void WasapiOutput::State::Run(std::promise<std::string>& opened) {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    DWORD task = 0;
    HANDLE characteristics = AvSetMmThreadCharacteristicsW(L"Pro Audio", &task);
    HRESULT hr = CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                  reinterpret_cast<void**>(&enumerator));
    if (SUCCEEDED(hr)) hr = OpenEndpoint();
    if (SUCCEEDED(hr)) hr = StartStream();
    if (FAILED(hr)) {
        CloseEndpoint();
        ::Release(enumerator);
        if (characteristics) AvRevertMmThreadCharacteristics(characteristics);
        if (SUCCEEDED(com)) CoUninitialize();
        opened.set_value(SystemText(hr));
        return;
    }
    enumerator->RegisterEndpointNotificationCallback(this);
    opened.set_value({});

    bool endpointChanged = false;
    for (;;) {
        if (!client) {
            // No endpoint: tried again at the next note (a message, or the
            // sender asking whether it is lost), at the system's word of a
            // new endpoint, and now and then.
            HANDLE waits[] = {stopEvent, wakeEvent, changeEvent};
            if (WaitForMultipleObjects(3, waits, FALSE, RetryMs) == WAIT_OBJECT_0) break;
        } else if (pause.Paused()) {
            HANDLE waits[] = {stopEvent, wakeEvent, changeEvent};
            const DWORD which = WaitForMultipleObjects(3, waits, FALSE, INFINITE);
            if (which == WAIT_OBJECT_0) break;
            if (which == WAIT_OBJECT_0 + 2) {
                endpointChanged = true;
                continue;
            }
            if (pause.Paused()) continue;
        } else {
            HANDLE waits[] = {stopEvent, audioEvent, changeEvent};
            // An endpoint that has gone stops signalling: look again now and then.
            const DWORD which = WaitForMultipleObjects(3, waits, FALSE, 200);
            if (which == WAIT_OBJECT_0) break;
            if (which == WAIT_OBJECT_0 + 2) endpointChanged = true;
        }
        // Woken with sound to play, or playing: on the current default endpoint.
        bool justPaused = false;
        hr = endpointChanged || !client ? S_OK : Fill(justPaused);
        if (!client || endpointChanged || hr == AUDCLNT_E_DEVICE_INVALIDATED) {
            endpointChanged = false;
            ReopenEndpoint(hr);
        } else if (hr == AUDCLNT_E_NOT_STOPPED || hr == S_OK) {
            if (!justPaused && client) client->Start(); // after a wake: no-op while running
        }
        if (FAILED(hr) && hr != AUDCLNT_E_NOT_STOPPED) {
            CloseEndpoint();
            MarkLost(SystemText(hr));
        }
    }
    enumerator->UnregisterEndpointNotificationCallback(this);
    CloseEndpoint();
    ::Release(enumerator);
    if (characteristics) AvRevertMmThreadCharacteristics(characteristics);
    if (SUCCEEDED(com)) CoUninitialize();
}

std::unique_ptr<WasapiOutput> WasapiOutput::Open(SynthEngine& engine, std::string& error) {
    auto state = std::make_shared<State>(engine);
    std::promise<std::string> opened;
    std::future<std::string> result = opened.get_future();
    state->thread = std::thread([raw = state.get(), &opened] { raw->Run(opened); });
    error = result.get();
    if (!error.empty()) {
        state->thread.join();
        return nullptr;
    }
    engine.SetMessageListener([raw = state.get()] {
        if (raw->missing) SetEvent(raw->wakeEvent);
        raw->pause.MessageArrived([raw] { return std::unique_lock(raw->pauseMutex); });
    });
    return std::unique_ptr<WasapiOutput>(new WasapiOutput(std::move(state)));
}

WasapiOutput::~WasapiOutput() {
    state->engine.SetMessageListener({});
    SetEvent(state->stopEvent);
    state->thread.join();
}

int WasapiOutput::BufferedFrames() const { return state->bufferFrames; }
int WasapiOutput::HeldFrames() const { return state->heldFrames; }
bool WasapiOutput::Paused() const { return state->pause.Paused(); }

// A sender asks before each note: while lost, that note's asking has the
// render thread try the endpoint again, so the next one may play.
std::string WasapiOutput::Lost() {
    if (state->missing) SetEvent(state->wakeEvent);
    std::lock_guard lock(state->lostMutex);
    return state->lost;
}

int WasapiOutput::PeriodFrames() const { return state->periodFrames; }
bool WasapiOutput::SmallPeriod() const { return state->smallPeriod; }
