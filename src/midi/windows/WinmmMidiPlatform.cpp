#include "WinmmMidiPlatform.h"
#include "Verbatim.h"
#include "Utf16.h"

#include <windows.h>

#include <mmsystem.h>

#include <cstdint>

namespace {

// Device ids are 16-bit and widened with their sign, so the mapper (-1)
// reaches winmm as 0xFFFFFFFF, which is MIDI_MAPPER.
UINT WinmmDeviceId(int id) { return static_cast<UINT>(static_cast<std::int32_t>(static_cast<std::int16_t>(id))); }

HMIDIOUT WinmmHandle(MidiHandle handle) { return reinterpret_cast<HMIDIOUT>(handle); }

} // namespace

int WinmmMidiPlatform::DeviceCount() { return static_cast<int>(midiOutGetNumDevs()); }

MidiResult WinmmMidiPlatform::DeviceName(int id, std::string& name) {
    MIDIOUTCAPSW caps{};
    const MMRESULT result = midiOutGetDevCapsW(WinmmDeviceId(id), &caps, sizeof caps);
    if (result == MMSYSERR_NOERROR) name = Utf8FromUtf16(std::wstring_view(caps.szPname, MAXPNAMELEN));
    return result;
}

MidiResult WinmmMidiPlatform::Open(int id, MidiHandle& handle) {
    HMIDIOUT opened = nullptr;
    const MMRESULT result = midiOutOpen(&opened, WinmmDeviceId(id), 0, 0, CALLBACK_NULL);
    if (result == MMSYSERR_NOERROR) handle = reinterpret_cast<MidiHandle>(opened);
    return result;
}

MidiResult WinmmMidiPlatform::ShortMessage(MidiHandle handle, std::uint32_t word) {
    return midiOutShortMsg(WinmmHandle(handle), word);
}

MidiResult WinmmMidiPlatform::Close(MidiHandle handle) { return midiOutClose(WinmmHandle(handle)); }

std::string WinmmMidiPlatform::ErrorText(MidiResult code) {
    wchar_t text[MAXERRORLENGTH] = {};
    // Some systems have no text for a code (Wine for 70 and 71) and say so
    // with an error or an empty text.
    if (midiOutGetErrorTextW(code, text, MAXERRORLENGTH) != MMSYSERR_NOERROR) return FallbackErrorText(code);
    std::string utf8 = Utf8FromUtf16(std::wstring_view(text, MAXERRORLENGTH));
    return utf8.empty() ? FallbackErrorText(code) : Verbatim(utf8);
}

std::string WinmmMidiPlatform::FallbackErrorText(MidiResult code) {
    return "MIDI 错误，代码 " + std::to_string(code) + "。系统没有此代码的说明。";
}
