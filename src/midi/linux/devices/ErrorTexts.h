#pragma once

#include "MidiResult.h"

#include <string>

// The sentence ErrorText shows for each result code, in Simplified Chinese;
// what the library said when it failed follows it (LateFailures keeps that).
class ErrorTexts {
public:
    static std::string BaseText(MidiResult code);
};
