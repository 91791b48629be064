#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Writes `content` to `path` whole or not at all: into a temporary file of a
// name of its own beside it, on the disk before it is renamed over the
// target, the folder on the disk after. Returns the system's text of a
// failure; the target is then as it was.
std::optional<std::string> WriteWholeFile(const std::filesystem::path& path, std::string_view content);
