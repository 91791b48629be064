#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Writes `content` to `path` whole or not at all: into a temporary file beside
// it, flushed, then renamed over the target. Returns the system's text of a
// failure; the target is then as it was.
std::optional<std::string> WriteWholeFile(const std::filesystem::path& path, std::string_view content);
