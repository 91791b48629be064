/*
 * The Windows side of durable writing. CreateSyncedFile creates the file exclusively, writes it in
 * chunks, flushes it to the disk and closes it. ReplaceDurably moves it over the target with
 * write-through. Failures come back as the system's message text in the local ANSI code page.
 */
#include "SyncedFile.h"

#include <windows.h>

#include <algorithm>
#include <string>

namespace {

// Asks the system for the code's message in a buffer it allocates, trims trailing line breaks and
// spaces, and falls back to "error N" when there is no text.
std::string Text(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring wide(buffer ? buffer : L"", length);
    if (buffer) LocalFree(buffer);
    while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L' ')) wide.pop_back();
    if (wide.empty()) return "error " + std::to_string(code);
    // The box shows local 8-bit text (QString::fromLocal8Bit).
    const int size = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size, nullptr, nullptr);
    return text;
}

} // namespace

std::optional<std::string> CreateSyncedFile(const std::filesystem::path& path, std::string_view content, bool& exists) {
    exists = false;
    // CREATE_NEW fails when the file exists; share mode 0 keeps others from opening it while it is
    // written.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        // Both codes are taken to mean the name is already in use.
        exists = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
        return Text(code);
    }
    DWORD failure = 0;
    for (std::size_t done = 0; done < content.size() && failure == 0;) {
        // Each chunk is at most 2^30 bytes so its size fits a DWORD; 3 GiB goes out in three
        // writes.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size() - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, content.data() + done, chunk, &written, nullptr)) failure = GetLastError();
        // Adds whatever a write reported, even a failing one; the loop stops once `failure` is
        // set.
        done += written;
    }
    // Puts the data on the disk before the rename can expose it.
    if (failure == 0 && !FlushFileBuffers(file)) failure = GetLastError();
    // A close failure is reported only when nothing failed before it.
    if (!CloseHandle(file) && failure == 0) failure = GetLastError();
    if (failure != 0) return Text(failure);
    return std::nullopt;
}

std::optional<std::string> ReplaceDurably(const std::filesystem::path& from, const std::filesystem::path& to) {
    // Write-through: the move is on the disk when the call returns.
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return Text(GetLastError());
    return std::nullopt;
}
