/*
 * Saves a file whole by writing a synced temporary beside the target and renaming it over the
 * target. A random tag in the temporary's name avoids clashes, and a clash is retried with a new
 * name.
 */
#include "WholeFile.h"

#include "SyncedFile.h"

#include <chrono>
#include <random>
#include <system_error>

namespace {

// A name no other writer uses: two copies of the program, or two saves to
// one name, never share a temporary file.
std::filesystem::path TemporaryBeside(const std::filesystem::path& path) {
    // Seeded once per process from random_device mixed with the steady clock; being static, later
    // calls continue one sequence.
    static std::mt19937_64 random(std::random_device{}() ^
                                  static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    static constexpr char Digits[] = "0123456789abcdef";
    std::string tag;
    // Takes the low 12 hex digits of one 64-bit draw, lowest first.
    for (std::uint64_t bits = random(); tag.size() < 12; bits >>= 4) tag.push_back(Digits[bits & 0xF]);
    std::filesystem::path temporary = path;
    // For example, "take.mid" becomes "take.mid.<tag>.part".
    temporary += "." + tag + ".part";
    return temporary;
}

} // namespace

std::optional<std::string> WriteWholeFile(const std::filesystem::path& path, std::string_view content) {
    std::optional<std::string> failure;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::filesystem::path temporary = TemporaryBeside(path);
        bool exists = false;
        failure = CreateSyncedFile(temporary, content, exists);
        // The name was taken, so another is tried; after eight clashes the last failure text is
        // returned.
        if (exists) continue;
        if (!failure) failure = ReplaceDurably(temporary, path);
        // When writing or renaming fails, the temporary is removed and the target stays as it was.
        if (failure) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
        }
        return failure;
    }
    return failure;
}
