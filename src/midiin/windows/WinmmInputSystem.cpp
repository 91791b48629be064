/*
 * Lists winmm's MIDI inputs by device name and opens one by name, with a callback that hands its
 * messages to the receiver. Open lists again to turn the name into a device id, then WinmmInput
 * opens and starts that device. Its callback runs on winmm's thread, unpacks the message word and
 * forwards channel messages only. A failure comes back as winmm's own error text, or as a fallback
 * that names the code.
 */
#include "WinmmInputSystem.h"

#include "Utf16.h"

#include <windows.h>

#include <mmsystem.h>

namespace {

std::string InputErrorText(MMRESULT code) {
    wchar_t text[MAXERRORLENGTH] = {};
    if (midiInGetErrorTextW(code, text, MAXERRORLENGTH) == MMSYSERR_NOERROR) {
        std::string utf8 = Utf8FromUtf16(std::wstring_view(text, MAXERRORLENGTH));
        // An empty conversion also falls through to the fallback text.
        if (!utf8.empty()) return utf8;
    }
    return "MIDI 错误，代码 " + std::to_string(code) + "。系统没有此代码的说明。";
}

// Channel messages only: 0xC5 gives kind 0xC0 and length 2, 0x93 gives 3; data bytes and every
// system byte, real-time included, give 0 and are dropped.
std::size_t LengthOf(unsigned char status) {
    if (status < 0x80 || status >= 0xF0) return 0;
    const unsigned char kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 2 : 3;
}

class WinmmInput : public MidiInputConnection {
public:
    explicit WinmmInput(InputReceiver receiver) : receiver(std::move(receiver)) {}
    ~WinmmInput() override {
        // A handle left null by a failed open is never touched.
        if (!handle) return;
        midiInStop(handle);
        midiInReset(handle);
        midiInClose(handle);
    }

    MMRESULT Open(UINT id) {
        // The object's own address is the instance value, so it must outlive the handle, which the
        // destructor closes.
        const MMRESULT result = midiInOpen(&handle, id, reinterpret_cast<DWORD_PTR>(&WinmmInput::Callback),
                                           reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION);
        if (result != MMSYSERR_NOERROR) {
            handle = nullptr;
            return result;
        }
        // If starting fails, the handle stays set and the destructor still closes it.
        return midiInStart(handle);
    }

private:
    // winmm's thread: only short messages are taken (no buffers are given
    // for System Exclusive), and no winmm function is called here.
    static void CALLBACK Callback(HMIDIIN, UINT message, DWORD_PTR instance, DWORD_PTR word, DWORD_PTR) {
        if (message != MIM_DATA) return;
        // For example, word 0x7F3C90 unpacks to 0x90, 0x3C, 0x7F: a note-on of length 3.
        const unsigned char bytes[3] = {static_cast<unsigned char>(word & 0xFF),
                                        static_cast<unsigned char>((word >> 8) & 0xFF),
                                        static_cast<unsigned char>((word >> 16) & 0xFF)};
        const std::size_t length = LengthOf(bytes[0]);
        if (length == 0) return;
        reinterpret_cast<WinmmInput*>(instance)->receiver(bytes, length);
    }

    InputReceiver receiver;
    HMIDIIN handle = nullptr;
};

} // namespace

std::vector<std::string> WinmmInputSystem::ListInputs() {
    std::vector<std::string> names;
    const UINT count = midiInGetNumDevs();
    for (UINT id = 0; id < count; ++id) {
        MIDIINCAPSW caps{};
        if (midiInGetDevCapsW(id, &caps, sizeof caps) != MMSYSERR_NOERROR) continue;
        names.push_back(Utf8FromUtf16(std::wstring_view(caps.szPname, MAXPNAMELEN)));
    }
    return names;
}

std::unique_ptr<MidiInputConnection> WinmmInputSystem::Open(const std::string& name, InputReceiver receiver,
                                                            std::string& error) {
    const std::vector<std::string> names = ListInputs();
    // Ids shift when a device comes or goes: the name decides.
    UINT id = 0;
    while (id < names.size() && names[id] != name) ++id;
    // With duplicate names, the first match is opened.
    if (id == names.size()) {
        error = "端口已不存在：" + name;
        return nullptr;
    }
    auto input = std::make_unique<WinmmInput>(std::move(receiver));
    // On failure the input is destroyed here, closing a device that was opened but not started.
    if (const MMRESULT result = input->Open(id); result != MMSYSERR_NOERROR) {
        error = InputErrorText(result);
        return nullptr;
    }
    return input;
}
