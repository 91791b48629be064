#include "ProgramEnd.h"

#include "Form1.h"
#include "ShutdownNotifier.h"
#include "ShutdownRequests.h"

#include <QCoreApplication>

#include <atomic>
#include <cstdlib>
#include <string>

namespace {

std::atomic<ProgramEnd*> armed{nullptr};

} // namespace

ProgramEnd::ProgramEnd(Form1& window, std::unique_ptr<MidiPlatform>& platform) : window(window), platform(platform) {
    const std::intptr_t handle = shutdown_requests::Install();
    if (handle != -1) WatchShutdownRequests(handle, [this] { OnRequest(); }, this);

    // Also after the window has closed: releasing twice does nothing.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { this->window.ReleaseDeviceQuietly(); });

    // exit() runs its handlers in the reverse order of their registration:
    // the hook is registered once the MIDI platform's libraries are loaded
    // (the window's start-up loads them; this loads them if it has not yet),
    // so that it runs before their own handlers tear them down.
    QMetaObject::invokeMethod(
        this,
        [this] {
            std::string name;
            if (this->platform) this->platform->DeviceName(MidiMapperId, name);
            static const bool hookInstalled = std::atexit([] {
                if (ProgramEnd* end = armed.exchange(nullptr)) end->AtExit();
            }) == 0;
            (void)hookInstalled;
            armed = this;
        },
        Qt::QueuedConnection);
}

ProgramEnd::~ProgramEnd() {
    ProgramEnd* self = this;
    armed.compare_exchange_strong(self, nullptr);
}

void ProgramEnd::OnRequest() {
    const int request = shutdown_requests::Take();
    if (request == 0) return;
    window.close(); // Power's path: the notes are released, the device closed
    QCoreApplication::exit(shutdown_requests::ExitCode(request));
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
    window.ReleaseDeviceQuietly();
    platform.reset();
}
