#pragma once

#include <windows.h>

#include <mmsystem.h>

#include <string>

// Wine loads the sound driver named by HKCU\Software\Wine\Drivers "Audio" once
// per process, when winmm first lists its devices. This starts winmm in this
// process with `driver` ("" for none) and puts the prefix's own setting back
// at once, so the prefix itself keeps no driver.
inline void StartWinmmWithSoundDriver(const std::wstring& driver) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\Drivers", 0, nullptr, 0,
                        KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    wchar_t previous[256] = {};
    DWORD size = sizeof previous;
    const bool hadValue = RegGetValueW(key, nullptr, L"Audio", RRF_RT_REG_SZ, nullptr, previous, &size) == ERROR_SUCCESS;

    const auto set = [key](const wchar_t* value) {
        RegSetValueExW(key, L"Audio", 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                       static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t)));
    };
    set(driver.c_str());
    midiOutGetNumDevs();
    if (hadValue)
        set(previous);
    else
        RegDeleteValueW(key, L"Audio");
    RegCloseKey(key);
}
