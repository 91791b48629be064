/*
 * Ends the MIDI platform on a helper thread and waits at most `bound` for it. If the platform ends
 * in time, the helper thread is joined and `exitCode` is returned.
 */
#include "BoundedEnd.h"

#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

int EndPlatformWithin(std::unique_ptr<MidiPlatform> platform, std::chrono::milliseconds bound, int exitCode) {
    std::promise<void> ended;
    std::future<void> done = ended.get_future();
    std::thread ending([&platform, &ended] {
        platform.reset();
        ended.set_value();
    });
    if (done.wait_for(bound) == std::future_status::ready) {
        ending.join();
        return exitCode;
    }
    std::fputs("tonwick: the MIDI devices did not close in time\n", stderr);
    std::fflush(nullptr);
    // Returning here would destroy the still joinable `ending` thread, and that calls
    // std::terminate. _Exit runs neither destructors nor exit handlers.
    std::_Exit(exitCode);
}
