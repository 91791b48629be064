#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The system's part of writing a file that survives a power cut. Each
// returns the system's text of a failure.

// Creates `path`, which must not exist yet (`exists` tells that case apart),
// writes `content`, flushes it to the disk and closes it, close errors
// included.
std::optional<std::string> CreateSyncedFile(const std::filesystem::path& path, std::string_view content, bool& exists);
// Puts `from` in the place of `to` in one step, replacing it, durably: the
// folder's entry too is on the disk when it returns.
std::optional<std::string> ReplaceDurably(const std::filesystem::path& from, const std::filesystem::path& to);
