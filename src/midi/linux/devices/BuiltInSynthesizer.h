#pragma once

// The name of device -1 in the device list.
inline constexpr const char* BuiltInSynthesizerName = "内置 GM 合成器";
