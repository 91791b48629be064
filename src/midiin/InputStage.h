#pragma once

#include "InputRouter.h"

#include <functional>

// Where inputs play: runs a step with the output and the transposition under
// the striking lock, as one step among the keyboard's, the song's and the
// file player's. Failures of the step are shown once the lock is let go, on
// the window's thread, never in the way of the step.
class InputStage {
public:
    virtual ~InputStage() = default;
    using Step = std::function<void(int transpose, InputSink& out)>;
    virtual void Act(const Step& step) = 0;
};
