#include "ShutdownRequests.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

namespace shutdown_requests {
namespace {

// The self-pipe: the handler writes the signal's number, the event loop
// reads it. Both ends stay open for the life of the process, so a signal
// that comes late (while the program is already ending) is harmless.
int pipeEnds[2] = {-1, -1};

void OnSignal(int signal) {
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    (void)!write(pipeEnds[1], &byte, 1); // full pipe: a request is pending anyway
    errno = saved;
}

} // namespace

std::intptr_t Install() {
    if (pipeEnds[0] >= 0) return pipeEnds[0];
    if (pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction before {};
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        // Calls the signal interrupts (in any thread) go on as if nothing happened.
        action.sa_flags = SA_RESTART;
        sigaction(signal, &action, nullptr);
    }
    return pipeEnds[0];
}

int Take() {
    if (pipeEnds[0] < 0) return 0;
    int first = 0;
    unsigned char byte = 0;
    while (read(pipeEnds[0], &byte, 1) == 1) {
        if (first == 0) first = byte;
    }
    return first;
}

int ExitCode(int request) { return request == 0 ? 0 : 128 + request; }

void Done() {}

} // namespace shutdown_requests
