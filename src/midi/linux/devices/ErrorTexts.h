#pragma once

#include "MidiResult.h"

#include <map>
#include <string>

// The texts ErrorText shows: a Simplified Chinese sentence for each result
// code, followed by what the underlying library said the last time an
// operation failed with that code.
class ErrorTexts {
public:
    // Keeps `detail` for `code` (an empty detail forgets the previous one).
    void Remember(MidiResult code, std::string detail);

    std::string Text(MidiResult code) const;

    // The sentence for `code` alone.
    static std::string BaseText(MidiResult code);

private:
    std::map<MidiResult, std::string> details;
};
