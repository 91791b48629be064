#include "ProgramEnd.h"

#include "ShutdownNotifier.h"
#include "ShutdownRequests.h"

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <cstdlib>

namespace {

std::atomic<ProgramEnd*> armed{nullptr};

// Past this, an end asked from outside no longer waits for anything (a
// library that hangs while it shuts down): the process goes as it is.
constexpr std::chrono::seconds LastWait{3};

void EndAnywayAfterLastWait(int exitCode) {
    std::thread([exitCode] {
        std::this_thread::sleep_for(LastWait);
        std::_Exit(exitCode);
    }).detach();
}

} // namespace

ProgramEnd::ProgramEnd(std::function<void()> releaseQuietly, std::unique_ptr<MidiPlatform>& platform)
    : releaseQuietly(std::move(releaseQuietly)), platform(platform) {
    const std::intptr_t handle = shutdown_requests::Install();
    if (handle != -1) WatchShutdownRequests(handle, [this] { OnRequest(); }, this);

    // Also after the window has closed: releasing twice does nothing.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { this->releaseQuietly(); });
}

ProgramEnd::~ProgramEnd() {
    ProgramEnd* self = this;
    armed.compare_exchange_strong(self, nullptr);
}

void ProgramEnd::ArmExitHook() {
    static const bool hookInstalled = std::atexit([] {
        if (ProgramEnd* end = armed.exchange(nullptr)) end->AtExit();
    }) == 0;
    (void)hookInstalled;
    armed = this;
}

// Not Power's path: that one shows a box for a release that fails, and a box
// here would hold the end of the session for ever. exit() also ends the
// event loop of a box already up.
void ProgramEnd::OnRequest() {
    const int request = shutdown_requests::Take();
    if (request == 0 || ending) return;
    ending = true;
    const int exitCode = shutdown_requests::ExitCode(request);
    EndAnywayAfterLastWait(exitCode);
    releaseQuietly();
    QCoreApplication::exit(exitCode);
    shutdown_requests::Done();
}

// Runs inside exit(), with main's objects still in place and every other
// thread still running: the platform's opener, the audio and JACK threads.
// Only from the window's thread, which owns MidiOut (a library exiting from
// another thread leaves it alone). No box, no Qt call: the display may be
// gone. Destroying the platform waits until the releases have left (a JACK
// port hands them over in its next cycles) and shuts the devices down,
// before the libraries' own exit handlers run.
void ProgramEnd::AtExit() {
    if (std::this_thread::get_id() != windowThread) return;
    EndAnywayAfterLastWait(EXIT_FAILURE); // as the toolkit's own exit(1)
    releaseQuietly();
    platform.reset();
}
