/*
 * Routes FluidSynth, JACK and ALSA error messages into one process-wide log that keeps the latest
 * lines, each numbered in rising order, and passes every line to each live ErrorSubscription.
 * Install sets the handlers once. A caller takes Mark before a library call and ErrorsSince after
 * it, to get only the lines logged in between. FluidSynth warnings, info and debug output, and
 * JACK info, are dropped.
 */
#include "LibraryLog.h"

#include "AudioClientName.h"
#include "WithoutCancellation.h"

#include <alsa/asoundlib.h>
#include <fluidsynth.h>
#include <jack/jack.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <deque>
#include <mutex>
#include <vector>

namespace library_log {
namespace {

// Only the two newest lines survive, so an old mark can miss errors that were logged and then
// pushed out.
constexpr std::size_t KeptLines = 2;

struct Line {
    std::uint64_t sequence;
    std::string text;
};

std::mutex linesMutex;
std::deque<Line> lines;                  // guarded by linesMutex
// Sequences start at 1, so a mark of 0 covers every kept line.
std::atomic<std::uint64_t> lastSequence{0};

// Held while a line is handed out, so a subscription never ends mid-call.
std::mutex subscribersMutex;
std::vector<ErrorSubscription*> subscribers; // guarded by subscribersMutex

void Record(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    if (text.empty()) return;
    {
        std::lock_guard lock(linesMutex);
        lines.push_back({++lastSequence, text});
        if (lines.size() > KeptLines) lines.pop_front();
    }
    // Delivery runs after linesMutex is released, on whichever thread the library logged from.
    std::lock_guard lock(subscribersMutex);
    for (ErrorSubscription* subscriber : subscribers) subscriber->Deliver(text);
}

void FluidError(int, const char* message, void*) {
    if (message) Record(message);
}

void FluidQuiet(int, const char*, void*) {}

// Also called on libjack's notification thread, as the server goes.
void JackError(const char* message) {
    if (message) WithoutCancellation([&] { Record(std::string("JACK: ") + message); });
}

void JackQuiet(const char*) {}

void AlsaError(const char*, int, const char*, int err, const char* format, ...) {
    // vsnprintf cuts a message longer than 511 bytes.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::string line = std::string("ALSA: ") + text;
    if (err != 0) line += std::string(": ") + snd_strerror(err);
    Record(std::move(line));
}

} // namespace

void Install() {
    static std::once_flag once;
    std::call_once(once, [] {
        PrepareAudioEnvironment();
        fluid_set_log_function(FLUID_PANIC, FluidError, nullptr);
        fluid_set_log_function(FLUID_ERR, FluidError, nullptr);
        fluid_set_log_function(FLUID_WARN, FluidQuiet, nullptr);
        fluid_set_log_function(FLUID_INFO, FluidQuiet, nullptr);
        fluid_set_log_function(FLUID_DBG, FluidQuiet, nullptr);
        jack_set_error_function(JackError);
        jack_set_info_function(JackQuiet);
        snd_lib_error_set_handler(AlsaError);
    });
}

std::uint64_t Mark() { return lastSequence.load(std::memory_order_relaxed); }

ErrorSubscription::ErrorSubscription(std::function<void(const std::string& line)> onError)
    : onError(std::move(onError)) {
    std::lock_guard lock(subscribersMutex);
    subscribers.push_back(this);
}

ErrorSubscription::~ErrorSubscription() {
    std::lock_guard lock(subscribersMutex);
    subscribers.erase(std::remove(subscribers.begin(), subscribers.end(), this), subscribers.end());
}

std::string ErrorsSince(std::uint64_t mark) {
    std::lock_guard lock(linesMutex);
    std::string joined;
    for (const Line& line : lines) {
        if (line.sequence <= mark) continue;
        if (!joined.empty()) joined += "; ";
        joined += line.text;
    }
    return joined;
}

} // namespace library_log
