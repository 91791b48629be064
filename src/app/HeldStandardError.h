#pragma once

// While the toolkit starts, what its libraries write straight to the standard
// error (past Qt's message handler, as libwayland-client does when
// XDG_RUNTIME_DIR is unusable) is held back: dropped when the program ends
// having explained itself, passed on once the toolkit has started.
class HeldStandardError {
public:
    HeldStandardError();
    ~HeldStandardError(); // Release(), unless done
    HeldStandardError(const HeldStandardError&) = delete;
    HeldStandardError& operator=(const HeldStandardError&) = delete;

    // The standard error back, with what was held written to it.
    void Release();
    // The standard error back, and what was held forgotten.
    void Drop();

private:
    int saved = -1; // the standard error while it is held
    int held = -1;  // what was written meanwhile
};
