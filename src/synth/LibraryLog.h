#pragma once

#include <cstdint>
#include <functional>
#include <string>

// FluidSynth, libjack and ALSA report problems by printing to the console.
// LibraryLog routes their messages here instead: nothing is printed, and the
// latest error lines stay available so that a failure can tell the user why.
namespace library_log {

// Installs the handlers and prepares the environment (PrepareAudioEnvironment)
// unless the program already has. Idempotent; call it before any library use.
void Install();

// A position in the message stream; ErrorsSince(mark) gives what came after.
std::uint64_t Mark();

// The last error lines (at most two, oldest first, joined by "; ") recorded
// after `mark`, or "" when there were none.
std::string ErrorsSince(std::uint64_t mark);

// Hands every error line recorded while it exists to `onError`, on the
// thread that logged it (often a library's own audio thread). Keep the
// handler short; it must not log.
class ErrorSubscription {
public:
    explicit ErrorSubscription(std::function<void(const std::string& line)> onError);
    ~ErrorSubscription();
    ErrorSubscription(const ErrorSubscription&) = delete;
    ErrorSubscription& operator=(const ErrorSubscription&) = delete;

    // Called by the log for each line.
    void Deliver(const std::string& line) const { onError(line); }

private:
    std::function<void(const std::string& line)> onError;
};

} // namespace library_log
