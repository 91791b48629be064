// A MIDI output driver for tests, loaded by Wine's winmm into the test
// process. It offers two devices with non-ASCII names and keeps a log of what
// winmm asked of it, which the tests read through TestDriverTakeLog. With
// TONWICK_TEST_DRIVER_LOG naming a file, every event is also appended there
// as it happens, for checks made from outside the process; with
// TONWICK_TEST_DRIVER_STAMPS naming one, each short message is written there
// with the moment it arrived (QueryPerformanceCounter, microseconds).
//
// It also offers one MIDI input, "测试键盘 ♫", that plays what a test hands
// to TestDriverPlayInput, as a keyboard would, through winmm's callback.
//
// Wine chooses its sound driver through mmdevapi, so the driver also exports
// the four audio entry points mmdevapi asks for; it has no audio endpoints.

#include <windows.h>

#include <mmsystem.h>

#include <mmddk.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#define DRIVER_EXPORT extern "C" __declspec(dllexport)

// winmm's way for a driver to call its client back; MinGW's headers do not
// declare it, its import library has it.
extern "C" BOOL WINAPI DriverCallback(DWORD_PTR callback, DWORD flags, HDRVR device, DWORD message, DWORD_PTR user,
                                      DWORD_PTR param1, DWORD_PTR param2);

namespace {

// mmdevapi's driver priorities: Unavailable, Low, Neutral, Preferred.
constexpr int PriorityNeutral = 2;

struct Device {
    const wchar_t* name;
    bool open;
};

std::array<Device, 2> devices = {{
    {L"测试合成器 ♪", false},
    {L"Prüfgerät ü \U0001D11E", false},
}};

std::mutex logLock;
std::string driverLog;

// The file named by TONWICK_TEST_DRIVER_LOG, opened on first use; null
// when the variable is not set.
FILE* LogFile() {
    static FILE* const file = [] () -> FILE* {
        wchar_t path[MAX_PATH];
        const DWORD length = GetEnvironmentVariableW(L"TONWICK_TEST_DRIVER_LOG", path, MAX_PATH);
        if (length == 0 || length >= MAX_PATH) return nullptr;
        return _wfopen(path, L"ab");
    }();
    return file;
}

void Log(const char* format, unsigned device, DWORD value = 0) {
    char line[64];
    std::snprintf(line, sizeof line, format, device, static_cast<unsigned>(value));
    const std::lock_guard<std::mutex> lock(logLock);
    driverLog += line;
    driverLog += '\n';
    if (FILE* file = LogFile()) {
        std::fprintf(file, "%s\n", line);
        std::fflush(file);
    }
}

FILE* StampFile() {
    static FILE* const file = [] () -> FILE* {
        wchar_t path[MAX_PATH];
        const DWORD length = GetEnvironmentVariableW(L"TONWICK_TEST_DRIVER_STAMPS", path, MAX_PATH);
        if (length == 0 || length >= MAX_PATH) return nullptr;
        return _wfopen(path, L"ab");
    }();
    return file;
}

// Stamped before anything else is done with the message.
void Stamp(DWORD word) {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    FILE* file = StampFile();
    if (!file) return;
    const long long micros = now.QuadPart / frequency.QuadPart * 1000000 +
                             now.QuadPart % frequency.QuadPart * 1000000 / frequency.QuadPart;
    const std::lock_guard<std::mutex> lock(logLock);
    std::fprintf(file, "%lld %06x\n", micros, static_cast<unsigned>(word));
    std::fflush(file);
}

DWORD GetCaps(UINT id, MIDIOUTCAPSW* caps, DWORD_PTR size) {
    MIDIOUTCAPSW filled{};
    filled.vDriverVersion = 0x0100;
    wcsncpy(filled.szPname, devices[id].name, MAXPNAMELEN - 1);
    filled.wTechnology = MOD_MIDIPORT;
    filled.wChannelMask = 0xFFFF;
    std::memcpy(caps, &filled, size < sizeof filled ? size : sizeof filled);
    return MMSYSERR_NOERROR;
}

// The input: what winmm gave when it was opened, and whether it is started.
struct Input {
    const wchar_t* name = L"测试键盘 ♫";
    bool open = false;
    bool started = false;
    MIDIOPENDESC desc{};
    DWORD flags = 0;
};
Input input;
std::mutex inputLock;

} // namespace

DRIVER_EXPORT DWORD WINAPI midMessage(UINT id, UINT message, DWORD_PTR user, DWORD_PTR param1, DWORD_PTR param2) {
    if (message == DRVM_INIT || message == DRVM_EXIT || message == DRVM_ENABLE || message == DRVM_DISABLE)
        return MMSYSERR_NOERROR;
    if (message == MIDM_GETNUMDEVS) return 1;
    if (id != 0) return MMSYSERR_BADDEVICEID;
    const std::lock_guard<std::mutex> lock(inputLock);
    switch (message) {
    case MIDM_GETDEVCAPS: {
        MIDIINCAPSW filled{};
        filled.vDriverVersion = 0x0100;
        wcsncpy(filled.szPname, input.name, MAXPNAMELEN - 1);
        std::memcpy(reinterpret_cast<void*>(param1), &filled, param2 < sizeof filled ? param2 : sizeof filled);
        return MMSYSERR_NOERROR;
    }
    case MIDM_OPEN:
        if (input.open) return MMSYSERR_ALLOCATED;
        input.open = true;
        input.desc = *reinterpret_cast<MIDIOPENDESC*>(param1);
        input.flags = static_cast<DWORD>(param2);
        *reinterpret_cast<DWORD_PTR*>(user) = id;
        Log("in open %u", id);
        DriverCallback(input.desc.dwCallback, HIWORD(input.flags), reinterpret_cast<HDRVR>(input.desc.hMidi), MIM_OPEN,
                       input.desc.dwInstance, 0, 0);
        return MMSYSERR_NOERROR;
    case MIDM_START:
        input.started = true;
        Log("in start %u", id);
        return MMSYSERR_NOERROR;
    case MIDM_STOP:
    case MIDM_RESET:
        input.started = false;
        return MMSYSERR_NOERROR;
    case MIDM_CLOSE:
        input.open = false;
        input.started = false;
        Log("in close %u", id);
        DriverCallback(input.desc.dwCallback, HIWORD(input.flags), reinterpret_cast<HDRVR>(input.desc.hMidi), MIM_CLOSE,
                       input.desc.dwInstance, 0, 0);
        return MMSYSERR_NOERROR;
    default:
        return MMSYSERR_NOTSUPPORTED;
    }
}

// Plays one short message on the input, as a keyboard would: nothing
// happens unless it is open and started. Returns whether it was delivered.
DRIVER_EXPORT BOOL WINAPI TestDriverPlayInput(DWORD word) {
    MIDIOPENDESC desc;
    DWORD flags;
    {
        const std::lock_guard<std::mutex> lock(inputLock);
        if (!input.open || !input.started) return FALSE;
        desc = input.desc;
        flags = input.flags;
    }
    return DriverCallback(desc.dwCallback, HIWORD(flags), reinterpret_cast<HDRVR>(desc.hMidi), MIM_DATA,
                          desc.dwInstance, word, GetTickCount());
}

DRIVER_EXPORT LRESULT CALLBACK DriverProc(DWORD_PTR, HDRVR, UINT message, LPARAM, LPARAM) {
    switch (message) {
    case DRV_QUERYCONFIGURE:
        return 0;
    case DRV_INSTALL:
    case DRV_REMOVE:
        return DRVCNF_OK;
    default:
        return 1;
    }
}

DRIVER_EXPORT DWORD WINAPI modMessage(UINT id, UINT message, DWORD_PTR user, DWORD_PTR param1, DWORD_PTR param2) {
    if (message == DRVM_INIT || message == DRVM_EXIT || message == DRVM_ENABLE || message == DRVM_DISABLE)
        return MMSYSERR_NOERROR;
    if (message == MODM_GETNUMDEVS) return static_cast<DWORD>(devices.size());
    if (id >= devices.size()) return MMSYSERR_BADDEVICEID;
    Device& device = devices[id];

    switch (message) {
    case MODM_GETDEVCAPS:
        return GetCaps(id, reinterpret_cast<MIDIOUTCAPSW*>(param1), param2);
    case MODM_OPEN:
        if (device.open) {
            Log("open %u allocated", id);
            return MMSYSERR_ALLOCATED;
        }
        device.open = true;
        *reinterpret_cast<DWORD_PTR*>(user) = id;
        Log("open %u", id);
        return MMSYSERR_NOERROR;
    case MODM_CLOSE:
        device.open = false;
        Log("close %u", id);
        return MMSYSERR_NOERROR;
    case MODM_DATA:
        Stamp(static_cast<DWORD>(param1));
        Log("data %u %06x", id, static_cast<DWORD>(param1));
        return MMSYSERR_NOERROR;
    case MODM_RESET:
        Log("reset %u", id);
        return MMSYSERR_NOERROR;
    default:
        return MMSYSERR_NOTSUPPORTED;
    }
}

// Copies the log, one event a line, into `buffer` (NUL-terminated, cut to
// fit) and starts a new one. Returns the log's full length.
DRIVER_EXPORT UINT WINAPI TestDriverTakeLog(char* buffer, UINT size) {
    const std::lock_guard<std::mutex> lock(logLock);
    const UINT length = static_cast<UINT>(driverLog.size());
    if (size > 0) {
        const UINT copied = length < size - 1 ? length : size - 1;
        std::memcpy(buffer, driverLog.data(), copied);
        buffer[copied] = '\0';
    }
    driverLog.clear();
    return length;
}

// mmdevapi's entry points. With no endpoints, the last two are never called.
DRIVER_EXPORT int WINAPI GetPriority() { return PriorityNeutral; }

DRIVER_EXPORT HRESULT WINAPI GetEndpointIDs(int, WCHAR*** ids, GUID** guids, UINT* count, UINT* defaultIndex) {
    *ids = nullptr;
    *guids = nullptr;
    *count = 0;
    *defaultIndex = 0;
    return S_OK;
}

DRIVER_EXPORT HRESULT WINAPI GetAudioEndpoint(void*, void*, void**) { return E_NOTIMPL; }

DRIVER_EXPORT HRESULT WINAPI GetAudioSessionManager(void*, void**) { return E_NOTIMPL; }
