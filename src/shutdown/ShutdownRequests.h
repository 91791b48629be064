#pragma once

#include <cstdint>

// Requests from outside to end the program: SIGTERM (the session ends),
// SIGINT (Ctrl+C in the terminal) and SIGHUP (the terminal goes) on POSIX
// systems; the console's Ctrl+C, Ctrl+Break, close, log-off and shut-down
// events on Windows. They arrive at any moment, on any thread; here they
// become a handle that the window's event loop watches, so that the program
// ends through its own path, on its own thread.
namespace shutdown_requests {

// Starts catching the requests; later calls return the same handle. The
// handle fires while a request is pending: on POSIX systems a file
// descriptor that turns readable, on Windows an event HANDLE that is set.
// A signal that was ignored when the program started (nohup) stays ignored.
std::intptr_t Install();

// The pending request (a signal number, or a console event + 1) and clears
// the handle; 0 when there is none.
int Take();

// The exit status for a program ended by `request`: 128 + the signal number
// on POSIX systems, as a shell reports it.
int ExitCode(int request);

// Tells a console event that is waiting for it that the device is released:
// Windows ends the process as soon as the event's handler returns. Nothing
// to do on POSIX systems.
void Done();

} // namespace shutdown_requests
