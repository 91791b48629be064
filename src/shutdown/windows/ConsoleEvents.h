#pragma once

// Windows only: the console's handler as Windows calls it, on a thread of
// its own, for each console event. True when the event is the program's to
// handle (it then ends itself); for close, log-off and shut-down it returns
// only once the device is released (Done) or a few seconds have passed.
namespace shutdown_requests {
bool HandleConsoleEvent(unsigned long event);
}
