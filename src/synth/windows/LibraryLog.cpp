// FluidSynth's complaints, kept for the failure's text instead of printed.

#include "LibraryLog.h"

#include <fluidsynth.h>

#include <deque>
#include <mutex>
#include <vector>

namespace library_log {
namespace {

// `count` numbers every error ever recorded, so a mark stays comparable after old entries leave
// `errors`.
struct Log {
    std::mutex mutex;
    std::uint64_t count = 0;
    std::deque<std::pair<std::uint64_t, std::string>> errors; // the latest few
    std::vector<ErrorSubscription*> subscribers;
};

// A function-local static: built on first use, with thread-safe initialization.
Log& TheLog() {
    static Log log;
    return log;
}

void Record(const std::string& line) {
    Log& log = TheLog();
    std::lock_guard lock(log.mutex);
    log.errors.emplace_back(++log.count, line);
    // At most eight entries are kept. After ten errors, `count` is 10 and `errors` holds numbers 3
    // through 10.
    if (log.errors.size() > 8) log.errors.pop_front();
    // Subscribers are called with the log's lock held, so a Deliver must not call Mark,
    // ErrorsSince or create or destroy a subscription.
    for (ErrorSubscription* subscriber : log.subscribers) subscriber->Deliver(line);
}

// A null message is recorded as an empty line.
void FluidError(int, const char* message, void*) { Record(message ? message : ""); }
void FluidQuiet(int, const char*, void*) {}

} // namespace

// Only panics and errors are recorded; warnings, info and debug messages are dropped. call_once
// makes repeated calls harmless.
void Install() {
    static std::once_flag once;
    std::call_once(once, [] {
        fluid_set_log_function(FLUID_PANIC, FluidError, nullptr);
        fluid_set_log_function(FLUID_ERR, FluidError, nullptr);
        fluid_set_log_function(FLUID_WARN, FluidQuiet, nullptr);
        fluid_set_log_function(FLUID_INFO, FluidQuiet, nullptr);
        fluid_set_log_function(FLUID_DBG, FluidQuiet, nullptr);
    });
}

std::uint64_t Mark() {
    Log& log = TheLog();
    std::lock_guard lock(log.mutex);
    return log.count;
}

std::string ErrorsSince(std::uint64_t mark) {
    Log& log = TheLog();
    std::lock_guard lock(log.mutex);
    std::vector<std::string> lines;
    for (const auto& [number, line] : log.errors) {
        if (number > mark) lines.push_back(line);
    }
    if (lines.size() > 2) lines.erase(lines.begin(), lines.end() - 2);
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "; ") + line;
    return text;
}

// `onError` is set before the subscription is registered under the lock, so Record sees the
// subscription complete or not at all.
ErrorSubscription::ErrorSubscription(std::function<void(const std::string&)> onError) : onError(std::move(onError)) {
    Log& log = TheLog();
    std::lock_guard lock(log.mutex);
    log.subscribers.push_back(this);
}

// Removal takes the same lock, so once this returns Record can no longer deliver to this object.
ErrorSubscription::~ErrorSubscription() {
    Log& log = TheLog();
    std::lock_guard lock(log.mutex);
    std::erase(log.subscribers, this);
}

} // namespace library_log
