#pragma once

#include "SharedPerformance.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

constexpr int KeyMapSize = 25;
using KeyMap = std::array<std::int16_t, KeyMapSize>;

// Texts of the layout list (Combo2) and the range list (Combo1), UTF-8.
extern const std::array<std::string, 2> LayoutTexts;
extern const std::array<std::string, 6> RangeTexts;

// Slot 0 to 16 of a typed character code, or none.
std::optional<int> SlotForChar(int code);

// Reads "tdhao.txt" in `applicationDirectory` into `keyMap` (which is first
// cleared to 0). Returns the problems found, one readable text each (naming
// the file); an empty result means the file loaded cleanly.
std::vector<std::string> LoadKeyMap(KeyMap& keyMap, const std::filesystem::path& applicationDirectory);

// The key a typed character strikes on the keyboard's slot: 0 for silence.
std::int16_t TypedKey(const KeyMap& keyMap, int code, int layout, int range);

void HandleTypedChar(SharedPerformance& performance, const KeyMap& keyMap, int code, int layout, int range);
