#pragma once

#include "InputRouter.h"

#include <string>

// One input the user turned on, as its messages are played. Its fields
// change only under the striking lock.
struct OpenInput {
    explicit OpenInput(std::string name) : name(std::move(name)) {}
    const std::string name;
    InputRouter router;
    // Turned off or gone: messages still on their way are not played.
    bool closed = false;
};
